// Parameter values, names, display texts, identity strings, program name and capabilities,
// as the host reads them through the dispatcher.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "test_host.h"

namespace vsthost {
namespace {

// A text answer written by the copy rule with limit n: the text, zeros up to and including
// byte n, and the host's buffer untouched beyond.
void expectCopyRule(const std::vector<char>& buffer, const std::string& text, std::size_t n) {
  // The limit counts characters without the terminator, so a text of exactly n characters still
  // has its zero at byte n. "Ostrel" with limit 32 needs zeros in bytes 6 to 32 and the sentinel
  // from byte 33 on.
  ASSERT_LE(text.size(), n);
  EXPECT_EQ(text, std::string(buffer.data()));
  for (std::size_t i = text.size(); i <= n; ++i) EXPECT_EQ('\0', buffer[i]) << "byte " << i;
  for (std::size_t i = n + 1; i < buffer.size(); ++i)
    ASSERT_EQ(kSentinel, buffer[i]) << "written beyond the limit at byte " << i;
}

// For queries that must be refused: not even a terminator may be written.
void expectUntouched(const std::vector<char>& buffer) {
  for (std::size_t i = 0; i < buffer.size(); ++i) ASSERT_EQ(kSentinel, buffer[i]) << "byte " << i;
}

TEST(HostQueries, FreshInstanceAnswersTheDefaults) {
  Instance fx;
  // The defaults 0.618, 0.618, 0.382 and 1 as float bit patterns, so that even a neighbouring
  // float fails.
  const std::uint32_t bits[] = {0x3F1E353Fu, 0x3F1E353Fu, 0x3EC39581u, 0x3F800000u};
  const char* names[] = {"DownRez", "Bright", "Bassis", "Output"};
  // The float nearest 0.618 lies slightly below it, and the display cuts digits instead of
  // rounding, hence 0.617999. Each text fills the limit of 8 exactly.
  const char* displays[] = {"0.617999", "0.617999", "0.381999", "1.000000"};
  for (std::int32_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(bits[i], std::bit_cast<std::uint32_t>(fx.getParameter(i)));
    expectCopyRule(fx.textQuery(op::kGetParamName, i), names[i], 8);
    expectCopyRule(fx.textQuery(op::kGetParamLabel, i), "", 8);
    expectCopyRule(fx.textQuery(op::kGetParamDisplay, i), displays[i], 8);
    EXPECT_EQ(1, fx.dispatch(op::kCanBeAutomated, i));
  }
}

TEST(HostQueries, IdentityTextsFollowTheCopyRuleWithTheirLimits) {
  Instance fx;
  struct Case {
    std::int32_t opcode;
    const char* text;
    std::size_t limit;
    std::intptr_t answer;
  };
  // The program name is the one query here that answers 0 although it writes its text; the others
  // answer 1.
  for (const Case& c :
       {Case{op::kGetEffectName, "Ostrel", 32, 1}, Case{op::kGetVendorString, "tidewright", 64, 1},
        Case{op::kGetProductString, "tidewright Ostrel", 64, 1},
        Case{op::kGetProgramName, "Default", 24, 0}}) {
    SCOPED_TRACE(c.text);
    // A fresh sentinel-filled buffer for each case, so nothing left by an earlier text can hide a
    // missing write.
    std::vector<char> buffer(kTextBufferSize, kSentinel);
    EXPECT_EQ(c.answer, fx.dispatch(c.opcode, 0, 0, buffer.data()));
    expectCopyRule(buffer, c.text, c.limit);
  }
}

TEST(HostQueries, ParameterValuesAreStoredUnclampedAndOutOfRangeIndicesChangeNothing) {
  Instance fx;
  fx.setParameter(1, 0.25f);
  EXPECT_EQ(0.25f, fx.getParameter(1));
  fx.setParameter(1, 1.5f);
  EXPECT_EQ(1.5f, fx.getParameter(1));
  expectCopyRule(fx.textQuery(op::kGetParamDisplay, 1), "1.500000", 8);
  fx.setParameter(2, -3.0f);
  EXPECT_EQ(-3.0f, fx.getParameter(2));
  fx.setParameter(0, 0.0f);
  fx.setParameter(3, 1.0f);
  EXPECT_EQ(0.0f, fx.getParameter(0));
  EXPECT_EQ(1.0f, fx.getParameter(3));

  // At this point the values are 0, 1.5, -3 and 1. The 0.5 written below is none of them, so a
  // stray write to a real parameter would show at the end.
  const float before[] = {fx.getParameter(0), fx.getParameter(1), fx.getParameter(2),
                          fx.getParameter(3)};
  // 4 is the first index past the end; the negative ones catch a check that tests only the upper
  // bound.
  for (std::int32_t index : {4, 5, -1, 1000, std::numeric_limits<std::int32_t>::min(),
                             std::numeric_limits<std::int32_t>::max()}) {
    SCOPED_TRACE(index);
    fx.setParameter(index, 0.5f);
    EXPECT_EQ(0.0f, fx.getParameter(index));
    for (std::int32_t opcode : {op::kGetParamName, op::kGetParamLabel, op::kGetParamDisplay})
      expectUntouched(fx.textQuery(opcode, index));
  }
  for (std::int32_t i = 0; i < 4; ++i) EXPECT_EQ(before[i], fx.getParameter(i));
}

// The display is float2string with a limit of 8: plain decimal, cut rather than rounded, and
// a short defined text for what does not fit.
TEST(HostQueries, DisplayTextTable) {
  Instance fx;
  struct Case {
    float value;
    const char* text;
  };
  const float inf = std::numeric_limits<float>::infinity();
  // The limit of 8 counts the sign and the point. So -0.5 loses one decimal, 123456.75 keeps only
  // one, and 12345678 just fits, while its negative would need nine characters and becomes
  // "-Huge!". Negative zero shows no sign, and 0.99999994 must not turn into 1.
  for (const Case& c : {Case{0.0f, "0.000000"},
                        Case{0.5f, "0.500000"},
                        Case{1.0f, "1.000000"},
                        Case{0.618f, "0.617999"},
                        Case{0.382f, "0.381999"},
                        Case{0.99999994f, "0.999999"},
                        Case{1.5f, "1.500000"},
                        Case{1e-7f, "0.000000"},
                        Case{std::numeric_limits<float>::denorm_min(), "0.000000"},
                        Case{-0.0f, "0.000000"},
                        Case{-0.5f, "-0.50000"},
                        Case{12.5f, "12.50000"},
                        Case{123456.75f, "123456.7"},
                        Case{1234567.0f, "1234567"},
                        Case{12345678.0f, "12345678"},
                        Case{-1234567.0f, "-1234567"},
                        Case{1e8f, "Huge!"},
                        Case{-12345678.0f, "-Huge!"},
                        Case{std::numeric_limits<float>::max(), "Huge!"},
                        Case{inf, "Huge!"},
                        Case{-inf, "-Huge!"},
                        Case{std::numeric_limits<float>::quiet_NaN(), "NaN"}}) {
    SCOPED_TRACE(c.text);
    fx.setParameter(0, c.value);
    expectCopyRule(fx.textQuery(op::kGetParamDisplay, 0), c.text, 8);
  }
}

TEST(HostQueries, CanDoMatchesWholeCaseSensitiveTextsOnly) {
  Instance fx;
  struct Case {
    const char* text;
    std::intptr_t answer;
  };
  // The refused texts include a change of case, a prefix, an extra letter and a trailing space, so
  // neither a prefix comparison nor a case-insensitive one would pass. A refusal is -1, not 0.
  for (const Case& c : {Case{"plugAsChannelInsert", 1}, Case{"plugAsSend", 1}, Case{"x2in2out", 1},
                        Case{"PlugAsSend", -1}, Case{"plugAs", -1}, Case{"plugAsSendX", -1},
                        Case{"x2in2out ", -1}, Case{"", -1}, Case{"receiveVstMidiEvent", -1},
                        Case{"sendVstMidiEvent", -1}, Case{"bypass", -1}}) {
    // The dispatcher takes a pointer to non-const, so the literal is copied into a writable
    // string.
    std::string text = c.text;
    EXPECT_EQ(c.answer, fx.dispatch(op::kCanDo, 0, 0, text.data())) << '"' << c.text << '"';
  }
}

TEST(HostQueries, ResumeAsksTheHostForNoMidi) {
  Instance fx;
  // Drops the calls made during creation, leaving only those from switching on and off. An empty
  // log passes too.
  hostLog().calls.clear();
  fx.dispatch(op::kMainsChanged, 0, 1);
  fx.dispatch(op::kMainsChanged, 0, 0);
  for (const HostLog::Call& call : hostLog().calls) EXPECT_NE(host_op::kWantMidi, call.opcode);
}

TEST(HostQueries, ProgramNameIsCutTo24AndProgramChangesAreIgnored) {
  Instance fx;
  std::string longName = "abcdefghijklmnopqrstuvwxyz0123";  // 30 characters
  fx.dispatch(op::kSetProgramName, 0, 0, longName.data());
  // The name is cut to its first 24 characters, up to and including 'x', with the terminator at
  // byte 24.
  expectCopyRule(fx.textQuery(op::kGetProgramName), longName.substr(0, 24), 24);
  std::string shortName = "Mine";
  // Setting a short name after a long one shows that no tail of the old name remains.
  fx.dispatch(op::kSetProgramName, 0, 0, shortName.data());
  expectCopyRule(fx.textQuery(op::kGetProgramName), "Mine", 24);

  // The record reports no programs, so selecting number 3 must leave the current one at 0.
  fx.dispatch(op::kSetProgram, 0, 3);
  EXPECT_EQ(0, fx.dispatch(op::kGetProgram));
}

// A host that hands over no buffer gets a defined answer and nothing is written.
TEST(HostQueries, NullPointersGetADefinedAnswer) {
  Instance fx;
  // Index 0 is a valid parameter and 16 is the true size of a saved state, so the null pointer is
  // the only reason left to refuse.
  for (std::int32_t opcode :
       {op::kGetParamName, op::kGetParamLabel, op::kGetParamDisplay, op::kGetProgramName,
        op::kSetProgramName, op::kGetEffectName, op::kGetVendorString, op::kGetProductString,
        op::kGetChunk, op::kSetChunk, op::kGetProgramNameIndexed})
    EXPECT_EQ(0, fx.dispatch(opcode, 0, 16, nullptr)) << opcode;
  // A null question is answered like an unknown text.
  EXPECT_EQ(-1, fx.dispatch(op::kCanDo, 0, 0, nullptr));
  // The null kSetProgramName above must not have cleared or changed the name.
  expectCopyRule(fx.textQuery(op::kGetProgramName), "Default", 24);
}

}  // namespace
}  // namespace vsthost
