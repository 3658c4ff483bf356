// Processing through the record's entry points, in both precisions, against the effect core
// built for the same target and seeded from the same rand sequence.

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <ostream>
#include <vector>

#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

#include "core/block_coefficients.h"
#include "core/parameters.h"
#include "core/stereo_processor.h"
#include "skewed_stack_call.h"
#include "test_host.h"
#include "tests/test_signal.h"

namespace vsthost {
namespace {

using ostrel::ParameterValues;

// The core as the plug-in should drive it: one state, coefficients once per call.
struct CoreModel {
  ostrel::StereoState state;
  double rate = 44100.0;
  ParameterValues values;

  template <class T>
  void process(const std::vector<std::vector<T>>& in, std::vector<std::vector<T>>& out,
               std::int32_t frames) {
    const T* inputs[] = {in[0].data(), in[1].data()};
    T* outputs[] = {out[0].data(), out[1].data()};
    ostrel::processStereo(state, ostrel::computeBlockCoefficients(rate, values), inputs, outputs,
                          frames);
  }
};

// The host tests' test signal, in stretches of 200 frames.
template <class T>
std::vector<std::vector<T>> signal(std::uint32_t seed, std::size_t frames) {
  std::vector<std::vector<T>> s(2, std::vector<T>(frames));
  testsignal::fill(s, seed, 200);
  return s;
}

template <class T>
void expectSameBits(const std::vector<std::vector<T>>& expected,
                    const std::vector<std::vector<T>>& actual, std::size_t frames,
                    const char* what) {
  using Bits = std::conditional_t<sizeof(T) == 8, std::uint64_t, std::uint32_t>;
  for (std::size_t c = 0; c < 2; ++c)
    for (std::size_t i = 0; i < frames; ++i)
      ASSERT_EQ(std::bit_cast<Bits>(expected[c][i]), std::bit_cast<Bits>(actual[c][i]))
          << what << ": channel " << c << " frame " << i;
}

void setAll(const Instance& fx, CoreModel& model, const ParameterValues& v) {
  fx.setParameter(0, v.downRez);
  fx.setParameter(1, v.bright);
  fx.setParameter(2, v.bassis);
  fx.setParameter(3, v.output);
  model.values = v;
}

enum class Precision { kSingle, kDouble, kAlternate };

struct Session {
  const char* name;
  std::optional<float> rate;  // none: the host never sets one
  ParameterValues first;
  ParameterValues second;  // set half-way through
  Precision precision;
  bool inPlace;
};

void PrintTo(const Session& s, std::ostream* os) { *os << s.name; }

// Runs blocks of changing sizes through the plug-in and the core side by side.
template <class T>
void runBlock(const Instance& fx, CoreModel& model, std::uint32_t seed, std::int32_t frames,
              bool inPlace) {
  const auto input = signal<T>(seed, static_cast<std::size_t>(frames));
  std::vector<std::vector<T>> expected(2, std::vector<T>(static_cast<std::size_t>(frames)));
  model.process(input, expected, frames);

  auto in = input;
  std::vector<std::vector<T>> separate(2, std::vector<T>(static_cast<std::size_t>(frames), T(7)));
  auto& out = inPlace ? in : separate;
  T* inputs[] = {in[0].data(), in[1].data()};
  T* outputs[] = {out[0].data(), out[1].data()};
  if constexpr (sizeof(T) == 4)
    fx.processReplacing(inputs, outputs, frames);
  else
    fx.processDoubleReplacing(inputs, outputs, frames);
  expectSameBits(expected, out, static_cast<std::size_t>(frames),
                 sizeof(T) == 4 ? "processReplacing" : "processDoubleReplacing");
}

class Processing : public testing::TestWithParam<Session> {};

TEST_P(Processing, MatchesTheCoreBitForBit) {
  const Session& s = GetParam();
  std::srand(1234u);
  Instance fx;
  CoreModel model;
  std::srand(1234u);
  model.state = ostrel::makeStereoState();
  if (s.rate) {
    fx.dispatch(op::kSetSampleRate, 0, 0, nullptr, *s.rate);
    model.rate = static_cast<double>(*s.rate);
  }
  setAll(fx, model, s.first);
  const std::int32_t sizes[] = {1, 7, 64, 512, 333, 4096, 2, 1000};
  for (std::size_t b = 0; b < 2 * std::size(sizes); ++b) {
    if (b == std::size(sizes)) setAll(fx, model, s.second);
    const std::int32_t frames = sizes[b % std::size(sizes)];
    const bool single =
        s.precision == Precision::kSingle || (s.precision == Precision::kAlternate && b % 2 == 0);
    if (single)
      runBlock<float>(fx, model, static_cast<std::uint32_t>(b + 1), frames, s.inPlace);
    else
      runBlock<double>(fx, model, static_cast<std::uint32_t>(b + 1), frames, s.inPlace);
    if (HasFatalFailure()) return;
  }
}

const ParameterValues kDefaults{};
const ParameterValues kBusy{0.35f, 0.2f, 0.7f, 0.5f};
const ParameterValues kOff{1.0f, 1.0f, 0.0f, 1.0f};
const ParameterValues kSilent{0.0f, 0.618f, 0.382f, 1.0f};
const ParameterValues kHostile{1.5f, -0.25f, 2.0f, -3.0f};

INSTANTIATE_TEST_SUITE_P(
    Sessions, Processing,
    testing::Values(
        Session{"DefaultRateSingle", std::nullopt, kDefaults, kBusy, Precision::kSingle, false},
        Session{"DefaultRateDouble", std::nullopt, kDefaults, kBusy, Precision::kDouble, false},
        Session{"InPlaceSingle", 48000.0f, kBusy, kOff, Precision::kSingle, true},
        Session{"InPlaceDouble", 96000.0f, kBusy, kSilent, Precision::kDouble, true},
        Session{"AlternatingPrecision", 44100.0f, kDefaults, kBusy, Precision::kAlternate, false},
        Session{"AlternatingInPlace", 192000.0f, kOff, kDefaults, Precision::kAlternate, true},
        Session{"LowRateHostileValues", 8000.0f, kHostile, kBusy, Precision::kAlternate, false},
        Session{"SilentThenBusy", 22050.0f, kSilent, kBusy, Precision::kSingle, false}),
    [](const testing::TestParamInfo<Session>& info) { return std::string(info.param.name); });

// Empty calls, missing buffers and the host's housekeeping leave the signal state alone: the
// next block continues exactly where the last real one ended.
TEST(ProcessingState, SurvivesEmptyCallsMissingBuffersAndHostHousekeeping) {
  std::srand(99u);
  Instance fx;
  CoreModel model;
  std::srand(99u);
  model.state = ostrel::makeStereoState();
  runBlock<float>(fx, model, 1, 300, false);

  std::vector<std::vector<float>> in(2, std::vector<float>(8, 0.5f));
  std::vector<std::vector<float>> out(2, std::vector<float>(8, 7.0f));
  float* inputs[] = {in[0].data(), in[1].data()};
  float* outputs[] = {out[0].data(), out[1].data()};
  fx.processReplacing(inputs, outputs, 0);
  fx.processReplacing(inputs, outputs, -8);
  fx.processDeprecated(inputs, outputs, 8);
  for (const auto& channel : out)
    for (float v : channel) ASSERT_EQ(7.0f, v);
  float* missing[] = {in[0].data(), nullptr};
  fx.processReplacing(missing, outputs, 8);
  fx.processReplacing(inputs, nullptr, 8);
  fx.processReplacing(nullptr, outputs, 8);
  double* none[] = {nullptr, nullptr};
  fx.processDoubleReplacing(none, none, 8);

  fx.dispatch(op::kMainsChanged, 0, 0);
  fx.dispatch(op::kSetBlockSize, 0, 64);
  fx.dispatch(op::kMainsChanged, 0, 1);
  fx.dispatch(op::kStartProcess);
  runBlock<double>(fx, model, 2, 300, false);
  fx.dispatch(op::kStopProcess);
  fx.dispatch(op::kSetSampleRate, 0, 0, nullptr, 88200.0f);
  model.rate = 88200.0;
  void* block = nullptr;
  fx.dispatch(op::kGetChunk, 0, 0, &block);
  std::vector<unsigned char> copy(static_cast<unsigned char*>(block),
                                  static_cast<unsigned char*>(block) + 16);
  fx.dispatch(op::kSetChunk, 0, 16, copy.data());
  runBlock<float>(fx, model, 3, 300, true);
}

// The plug-in reuses its coefficients until a setting changes: every way of changing one must
// reach the next call.
TEST(ProcessingState, EachSettingChangeReachesTheNextCall) {
  std::srand(7u);
  Instance fx;
  CoreModel model;
  std::srand(7u);
  model.state = ostrel::makeStereoState();
  runBlock<float>(fx, model, 1, 64, false);
  for (std::int32_t index = 0; index < 4; ++index) {
    fx.setParameter(index, 0.25f);
    float* field[] = {&model.values.downRez, &model.values.bright, &model.values.bassis,
                      &model.values.output};
    *field[index] = 0.25f;
    runBlock<double>(fx, model, 2 + static_cast<std::uint32_t>(index), 3, false);
    runBlock<float>(fx, model, 2 + static_cast<std::uint32_t>(index), 64, false);
  }
  fx.dispatch(op::kSetSampleRate, 0, 0, nullptr, 96000.0f);
  model.rate = 96000.0;
  runBlock<float>(fx, model, 10, 1, false);
  // A saved state of 0.75 everywhere, as four little-endian floats.
  std::array<unsigned char, 16> chunk{};
  for (std::size_t i = 0; i < 4; ++i)
    for (std::size_t b = 0; b < 4; ++b)
      chunk[i * 4 + b] = static_cast<unsigned char>(std::bit_cast<std::uint32_t>(0.75f) >> (8 * b));
  fx.dispatch(op::kSetChunk, 0, 16, chunk.data());
  model.values = ParameterValues{0.75f, 0.75f, 0.75f, 0.75f};
  runBlock<double>(fx, model, 11, 100, false);
}

// Instances share only the rand sequence: the second draws the next two seeds.
TEST(ProcessingState, ASecondInstanceTakesTheNextNoiseSeeds) {
  std::srand(5u);
  Instance first;
  Instance second;
  std::srand(5u);
  CoreModel firstModel;
  firstModel.state = ostrel::makeStereoState();
  CoreModel secondModel;
  secondModel.state = ostrel::makeStereoState();
  setAll(first, firstModel, kSilent);
  setAll(second, secondModel, kSilent);
  // DownRez 0 leaves only the dither, which is the noise words made audible.
  runBlock<float>(second, secondModel, 4, 64, false);
  runBlock<float>(first, firstModel, 4, 64, false);
}

#if defined(__SSE2__)
// A host may leave flush-to-zero, denormals-are-zero or another rounding mode in the SSE
// control register for its own code. The output must be the same as under the default, and
// the host must get its register back as it was.
TEST(ProcessingState, TheHostsSseModesNeitherChangeTheOutputNorAreLost) {
  constexpr unsigned kDefault = 0x1F80;
  constexpr unsigned kHostModes[] = {kDefault | 0x8040 | 0x6000,       // FTZ, DAZ, toward zero
                                     kDefault | 0x2000,                // toward -infinity
                                     (kDefault & ~0x0200u) | 0x4000};  // unmasked underflow, upward
  std::srand(11u);
  Instance fx;
  CoreModel model;
  std::srand(11u);
  model.state = ostrel::makeStereoState();
  setAll(fx, model, kBusy);
  for (unsigned mode : kHostModes) {
    SCOPED_TRACE(mode);
    constexpr std::int32_t kFrames = 700;
    const auto inputF = signal<float>(mode, kFrames);
    std::vector<std::vector<float>> expectedF(2, std::vector<float>(kFrames)), outF = expectedF;
    model.process(inputF, expectedF, kFrames);
    auto inF = inputF;
    float* inPtrF[] = {inF[0].data(), inF[1].data()};
    float* outPtrF[] = {outF[0].data(), outF[1].data()};
    _mm_setcsr(mode);
    fx.processReplacing(inPtrF, outPtrF, kFrames);
    const unsigned afterSingle = _mm_getcsr();
    _mm_setcsr(kDefault);
    EXPECT_EQ(mode, afterSingle);
    expectSameBits(expectedF, outF, kFrames, "processReplacing");

    const auto inputD = signal<double>(mode + 1, kFrames);
    std::vector<std::vector<double>> expectedD(2, std::vector<double>(kFrames)), outD = expectedD;
    model.process(inputD, expectedD, kFrames);
    auto inD = inputD;
    double* inPtrD[] = {inD[0].data(), inD[1].data()};
    double* outPtrD[] = {outD[0].data(), outD[1].data()};
    _mm_setcsr(mode);
    fx.processDoubleReplacing(inPtrD, outPtrD, kFrames);
    const unsigned afterDouble = _mm_getcsr();
    _mm_setcsr(kDefault);
    EXPECT_EQ(mode, afterDouble);
    expectSameBits(expectedD, outD, kFrames, "processDoubleReplacing");
  }
  // A host already in the default mode keeps it, with or without exception flags raised; the
  // flags processing raises may stay, as after any call.
  for (unsigned flags : {0x00u, 0x3Fu}) {
    float left = 0.25f, right = -0.25f;
    float* io[] = {&left, &right};
    _mm_setcsr(kDefault | flags);
    fx.processReplacing(io, io, 1);
    const unsigned after = _mm_getcsr();
    _mm_setcsr(kDefault);
    EXPECT_EQ(kDefault, after & ~0x3Fu) << flags;
    EXPECT_EQ(flags, after & flags) << "flags the host had raised were cleared";
  }
}
#endif

#if defined(__i386__)
// On 32-bit x86 the host also owns the x87 control word, which some hosts leave at 24-bit
// precision. The plug-in's arithmetic is SSE2; what the C library does on x87 for it (the
// dither's powers of two, frexp) must stay exact under any precision and rounding.
TEST(ProcessingState, TheHostsX87ControlWordDoesNotChangeTheOutput) {
  std::srand(13u);
  Instance fx;
  CoreModel model;
  std::srand(13u);
  model.state = ostrel::makeStereoState();
  setAll(fx, model, kBusy);
  for (std::uint16_t controlWord :
       {std::uint16_t{0x007F}, std::uint16_t{0x0C7F}, std::uint16_t{0x087F}}) {
    SCOPED_TRACE(controlWord);
    constexpr std::int32_t kFrames = 700;
    const auto input = signal<float>(controlWord, kFrames);
    std::vector<std::vector<float>> expected(2, std::vector<float>(kFrames)), out = expected;
    model.process(input, expected, kFrames);
    auto in = input;
    float* inPtr[] = {in[0].data(), in[1].data()};
    float* outPtr[] = {out[0].data(), out[1].data()};
    std::uint16_t hosts = 0;
    asm volatile("fnstcw %0" : "=m"(hosts));
    asm volatile("fldcw %0" : : "m"(controlWord));
    fx.processReplacing(inPtr, outPtr, kFrames);
    const float read = fx.getParameter(0);
    asm volatile("fldcw %0" : : "m"(hosts));
    EXPECT_EQ(kBusy.downRez, read);
    expectSameBits(expected, out, kFrames, "processReplacing");
  }
}
#endif

#ifdef OSTREL_TEST_SKEWED_STACK
std::uint32_t word(const void* p) {
  return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(p));
}

// Hosts built by other compilers keep the stack only 4-byte aligned; the plug-in's SSE2 code
// must not assume more. A misaligned 16-byte spill would fault here.
TEST(ProcessingState, ServesHostsThatKeepOnlyFourByteStackAlignment) {
  std::srand(7u);
  Instance fx;
  CoreModel model;
  std::srand(7u);
  model.state = ostrel::makeStereoState();
  const void* setParameter = fx.field<void*>(kLayout.setParameter);
  const void* dispatcher = fx.field<void*>(kLayout.dispatcher);
  for (std::uint32_t skew : {4u, 8u, 12u}) {
    SCOPED_TRACE(skew);
    callWithSkewedStack(setParameter, skew, word(fx.record()), 0,
                        std::bit_cast<std::uint32_t>(0.3f), 0, 0, 0);
    model.values.downRez = 0.3f;
    void* block = nullptr;
    EXPECT_EQ(16u, callWithSkewedStack(dispatcher, skew, word(fx.record()), op::kGetChunk, 0, 0,
                                       word(&block), 0));
    constexpr std::int32_t kFrames = 256;
    const auto inputF = signal<float>(skew, kFrames);
    std::vector<std::vector<float>> expectedF(2, std::vector<float>(kFrames)), outF = expectedF;
    model.process(inputF, expectedF, kFrames);
    const float* inF[] = {inputF[0].data(), inputF[1].data()};
    float* outPtrF[] = {outF[0].data(), outF[1].data()};
    callWithSkewedStack(fx.field<void*>(kLayout.processReplacing), skew, word(fx.record()),
                        word(inF), word(outPtrF), kFrames, 0, 0);
    expectSameBits(expectedF, outF, kFrames, "processReplacing");

    const auto inputD = signal<double>(skew + 1, kFrames);
    std::vector<std::vector<double>> expectedD(2, std::vector<double>(kFrames)), outD = expectedD;
    model.process(inputD, expectedD, kFrames);
    const double* inD[] = {inputD[0].data(), inputD[1].data()};
    double* outPtrD[] = {outD[0].data(), outD[1].data()};
    callWithSkewedStack(fx.field<void*>(kLayout.processDoubleReplacing), skew, word(fx.record()),
                        word(inD), word(outPtrD), kFrames, 0, 0);
    expectSameBits(expectedD, outD, kFrames, "processDoubleReplacing");
  }
}
#endif

}  // namespace
}  // namespace vsthost
