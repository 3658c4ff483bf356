/*
 * Checks the conversion between a parameter's value and its short text in both directions. Display
 * cuts the value to six decimals within a fixed width; parsing takes plain decimal numbers, limits
 * them to 0..1 and answers nullopt for other text. The last two tests chain the two and sweep the
 * range in even steps.
 */
#include "common/parameter_text.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <optional>
#include <string_view>

#include "core/parameters.h"

namespace ostrel {
namespace {

TEST(ParameterText, ShowsTheVst2DisplayForTheTableDefaults) {
  // The float nearest 0.618 lies slightly below it, and the digits after the sixth are cut, not
  // rounded, hence 0.617999.
  EXPECT_EQ(parameterDisplayText(kParameters[kParamA].defaultValue()).view(), "0.617999");
  EXPECT_EQ(parameterDisplayText(kParameters[kParamC].defaultValue()).view(), "0.381999");
  EXPECT_EQ(parameterDisplayText(1.0f).view(), "1.000000");
  EXPECT_EQ(parameterDisplayText(0.0f).view(), "0.000000");
}

TEST(ParameterText, NeverWritesMoreThanEightCharacters) {
  // Six decimals make even -1 nine characters long, "-1.000000", so the limit has to cut. The two
  // bit patterns are a quiet NaN and minus infinity.
  for (const float value : {-1.0f, 123456789.0f, -1e30f, std::bit_cast<float>(0x7FC00000u),
                            std::bit_cast<float>(0xFF800000u), 1e-30f})
    EXPECT_LE(parameterDisplayText(value).view().size(), kParameterTextLength) << value;
}

TEST(ParameterText, ReadsNumbersBackAndRefusesTheRest) {
  struct Case {
    std::string_view text;
    std::optional<float> value;
  };
  // A number too large for a float still counts as a number and ends at the nearer limit, so 1e999
  // gives 1, while the word inf is refused.
  constexpr Case kCases[] = {
      {"0.5", 0.5f},        {" 0.25\t", 0.25f},  {"+0.75", 0.75f}, {"1", 1.0f},
      {"2.5", 1.0f},        {"-3", 0.0f},        {"1e999", 1.0f},  {"-1e999", 0.0f},
      {"1e-999", 0.0f},     {"-1e-999", 0.0f},   {"0.617999", 0.617999f},
      {"", std::nullopt},   {"  ", std::nullopt}, {"nan", std::nullopt},
      {"inf", std::nullopt}, {"0.5 dB", std::nullopt}, {"half", std::nullopt},
      {"0x1p-1", std::nullopt}, {"+", std::nullopt},
  };
  for (const Case& c : kCases) EXPECT_EQ(parseParameterText(c.text), c.value) << c.text;
}

TEST(ParameterText, EveryDisplayedValueReadsBackWithinItsLastDigit) {
  for (std::uint32_t step = 0; step <= 1000; ++step) {
    const float value = static_cast<float>(step) / 1000.0f;
    const std::optional<float> back = parseParameterText(parameterDisplayText(value).view());
    ASSERT_TRUE(back.has_value()) << value;
    EXPECT_NEAR(*back, value, 1e-6 + 1e-7) << value;  // a cut digit and a float's rounding
  }
}

// A host that shows a value's text and reads the text back shows the same text again.
TEST(ParameterText, ADisplayedTextReadsBackToAValueShowingIt) {
  for (std::uint32_t step = 0; step <= 100000; ++step) {
    const float value = static_cast<float>(step) / 100000.0f;
    const ParameterText text = parameterDisplayText(value);
    const std::optional<float> back = parseParameterText(text.view());
    ASSERT_TRUE(back.has_value()) << value;
    // The float nearest a shown text can lie just under it, and cutting its digits would then show
    // one less in the last place. Comparing the texts catches that drift, which the tolerance in
    // the test above would let through.
    ASSERT_EQ(text.view(), parameterDisplayText(*back).view()) << value;
  }
}

}  // namespace
}  // namespace ostrel
