// The processors that ship against the plain chain (core/plain_chain.h): long random sessions
// whose outputs and states must match bit for bit, and the dither on its own. Each session changes the sample rate, the parameters, the
// block size, the precision and the kind of signal from one call to the next, as hosts do.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "core/block_coefficients.h"
#include "core/coefficient_cache.h"
#include "core/extended_dither.h"
#include "core/channel_pair_processor.h"
#include "core/channel_processor.h"
#include "core/double_pair.h"
#include "core/noise.h"
#include "core/pair_noise.h"
#include "core/plain_chain.h"
#include "core/stereo_processor.h"
#include "core/vector_path.h"
#include "tests/core/near_float_midpoints.h"

namespace ostrel {
namespace {

// The plain single-channel processor's extended sum: the long double form where long double has
// a 64-bit significand, else the emulation (checked against the long double form where both
// exist).
double plainExtendedDitherSum(double y, int exponent, std::uint32_t word) {
  if constexpr (kNativeExtendedPrecision)
    return plain::extendedDitherSum(y, exponent, word);
  else
    return emulatedExtendedDitherSum(y, exponent, word);
}

// Every test of a processor runs on both vector paths, chosen here, in one program: the
// baseline everywhere, AVX where this processor and system run it (and skipped elsewhere).
constexpr std::array<VectorPath, 2> kVectorPaths{VectorPath::kBaseline, VectorPath::kAvx};

const char* nameOf(VectorPath path) { return path == VectorPath::kAvx ? "avx" : "baseline"; }

bool runsHere(VectorPath path) {
  return path == VectorPath::kBaseline || fastestVectorPath() == VectorPath::kAvx;
}

template <class T>
auto bitsOf(T value) {
  if constexpr (sizeof(T) == 8)
    return std::bit_cast<std::uint64_t>(value);
  else
    return std::bit_cast<std::uint32_t>(value);
}

// The name of the first field whose bits differ, or an empty string.
std::string firstDifference(const ChannelState& a, const ChannelState& b) {
  const auto history = [](const SmoothingHistory& h) {
    return std::array{h.accumulator, h.newest, h.middle, h.oldest};
  };
  const std::array<std::pair<const char*, std::array<double, 4>>, 4> pa{
      {{"bright1", history(a.bright1)},
       {"bassis1", history(a.bassis1)},
       {"bright2", history(a.bright2)},
       {"bassis2", history(a.bassis2)}}};
  const std::array<std::array<double, 4>, 4> pb{history(b.bright1), history(b.bassis1),
                                                history(b.bright2), history(b.bassis2)};
  for (std::size_t i = 0; i < pa.size(); ++i)
    for (std::size_t j = 0; j < 4; ++j)
      if (bitsOf(pa[i].second[j]) != bitsOf(pb[i][j])) return pa[i].first;
  if (bitsOf(a.heldPrevious) != bitsOf(b.heldPrevious)) return "heldPrevious";
  if (bitsOf(a.heldCurrent) != bitsOf(b.heldCurrent)) return "heldCurrent";
  if (a.noiseWord != b.noiseWord) return "noiseWord";
  return {};
}

std::string firstDifference(const StagePhases& a, const StagePhases& b) {
  const std::array<std::pair<const char*, std::pair<double, double>>, 5> fields{{
      {"bright1Phase", {a.bright1Phase, b.bright1Phase}},
      {"bassis1Phase", {a.bassis1Phase, b.bassis1Phase}},
      {"downRezPhase", {a.downRezPhase, b.downRezPhase}},
      {"bright2Phase", {a.bright2Phase, b.bright2Phase}},
      {"bassis2Phase", {a.bassis2Phase, b.bassis2Phase}},
  }};
  for (const auto& [name, pair] : fields)
    if (bitsOf(pair.first) != bitsOf(pair.second)) return name;
  return {};
}

// Draws everything a session varies. Kept in one place so a failure can be replayed from the
// seed in its message.
class SessionRandom {
 public:
  explicit SessionRandom(std::uint64_t seed) : engine_(seed) {}

  double uniform(double low, double high) {
    return std::uniform_real_distribution<double>(low, high)(engine_);
  }
  std::uint32_t below(std::uint32_t n) {
    return std::uniform_int_distribution<std::uint32_t>(0, n - 1)(engine_);
  }
  std::uint32_t word() {
    return std::uniform_int_distribution<std::uint32_t>(1, 0xFFFFFFFFu)(engine_);
  }

  // Whole rates from 11025 to 192000 Hz, the common ones more often.
  double sampleRate() {
    static constexpr std::array<double, 8> kCommon{11025, 22050, 32000, 44100,
                                                   48000, 88200, 96000, 192000};
    if (below(2) == 0) return kCommon[below(kCommon.size())];
    return std::floor(uniform(11025.0, 192000.0));
  }

  // Mostly anywhere in 0..1, sometimes a value at which a stage switches or a period is at
  // its limit.
  float parameter() {
    static constexpr std::array<float, 7> kEdges{0.0f, 1.0f, 0.1f, 0.9f, 0.5f, 1e-3f, 0.999f};
    if (below(5) == 0) return kEdges[below(kEdges.size())];
    return static_cast<float>(uniform(0.0, 1.0));
  }

  ParameterValues parameters() {
    ParameterValues p{parameter(), parameter(), parameter(), parameter()};
    if (below(4) == 0) p = ParameterValues{};  // the defaults
    return p;
  }

  // 0 and negative counts too: they must change nothing.
  std::int32_t blockSize() {
    switch (below(8)) {
      case 0:
        return static_cast<std::int32_t>(below(3)) - 1;
      case 1:
        return 1;
      case 2:
        return static_cast<std::int32_t>(1 + below(8));
      default:
        return static_cast<std::int32_t>(std::exp2(uniform(0.0, 12.0)));
    }
  }

  // One block of one channel in one of several characters; `extreme` also draws values no
  // float can hold, for the double-precision path.
  void fillSignal(std::vector<double>& out, bool extreme) {
    const std::uint32_t kind = below(extreme ? 8 : 7);
    const double amplitude = std::exp2(uniform(-10.0, 1.0));
    const double omega = uniform(0.0, 3.0);
    for (std::size_t i = 0; i < out.size(); ++i) {
      switch (kind) {
        case 0:
          out[i] = uniform(-1.0, 1.0) * amplitude;
          break;
        case 1:
          out[i] = amplitude * std::sin(omega * static_cast<double>(i));
          break;
        case 2:
          out[i] = 0.0;
          break;
        case 3:
          out[i] = nearZero();
          break;
        case 4:
          out[i] = below(2) ? amplitude : -amplitude;
          break;
        case 5:
          out[i] = below(4) ? uniform(-1.0, 1.0) : nearZero();
          break;
        case 6:
          out[i] = hostile();
          break;
        default:
          out[i] = std::ldexp(uniform(-1.0, 1.0), static_cast<int>(below(2100)) - 1075);
      }
    }
  }

 private:
  // Zeroes, subnormals and values on both sides of the guard's threshold.
  double nearZero() {
    switch (below(6)) {
      case 0:
        return below(2) ? 0.0 : -0.0;
      case 1:
        return std::ldexp(uniform(-1.0, 1.0), -1074 + static_cast<int>(below(60)));
      case 2:
        return static_cast<double>(std::numeric_limits<float>::denorm_min()) * below(1000);
      case 3:
        return below(2) ? 1.18e-23 : -1.18e-23;
      case 4:
        return std::nextafter(1.18e-23, 0.0);
      default:
        return std::ldexp(uniform(-1.0, 1.0), -90 + static_cast<int>(below(20)));
    }
  }

  // What a misbehaving host may send: NaN, infinities and the largest floats, whose
  // processed values no longer fit a float.
  double hostile() {
    constexpr float kMax = std::numeric_limits<float>::max();
    switch (below(5)) {
      case 0:
        return std::numeric_limits<double>::quiet_NaN();
      case 1:
        return below(2) ? HUGE_VAL : -HUGE_VAL;
      case 2:
        return below(2) ? kMax : -kMax;
      case 3:
        return uniform(-1.0, 1.0) * kMax;
      default:
        return uniform(-1.0, 1.0);
    }
  }

  std::mt19937_64 engine_;
};

struct SessionPlan {
  std::uint64_t seed;
  std::int64_t frames;  // at least this many frames in total
  bool mixPrecisions;   // switch between the two precisions from call to call, as some hosts do
  VectorPath path = VectorPath::kBaseline;
};

// Without this, the test's name would show the plan's raw bytes, padding included.
void PrintTo(const SessionPlan& plan, std::ostream* os) {
  *os << "seed " << std::hex << plan.seed << std::dec << ", " << plan.frames << " frames"
      << (plan.mixPrecisions ? ", both precisions" : ", single precision") << ", "
      << nameOf(plan.path);
}

std::vector<SessionPlan> onBothVectorPaths(std::initializer_list<SessionPlan> plans) {
  std::vector<SessionPlan> all;
  for (VectorPath path : kVectorPaths)
    for (SessionPlan plan : plans) {
      plan.path = path;
      all.push_back(plan);
    }
  return all;
}

// One call of both implementations on the same block, in either precision; the output arrays
// are one longer than the block, and that last sample must stay untouched. `firstFrame`, if
// given, receives the first frame's output.
template <class Sample>
void expectSameCall(StereoState& optimised, plain::StereoState& plainState,
                    const BlockCoefficients& c, const std::vector<double>& left,
                    const std::vector<double>& right, std::int32_t frames, VectorPath path,
                    std::array<Sample, 2>* firstFrame = nullptr) {
  const std::vector<Sample> inL(left.begin(), left.end()), inR(right.begin(), right.end());
  std::vector<Sample> outL(left.size(), -7), outR(left.size(), -7);
  std::vector<Sample> plainL(left.size(), -7), plainR(left.size(), -7);
  const Sample* in[2]{inL.data(), inR.data()};
  Sample* out[2]{outL.data(), outR.data()};
  Sample* plainOut[2]{plainL.data(), plainR.data()};
  processStereo(optimised, c, in, out, frames, path);
  plain::processStereo(plainState, c, in, plainOut, frames);
  for (std::size_t i = 0; i < left.size(); ++i) {
    ASSERT_EQ(bitsOf(outL[i]), bitsOf(plainL[i])) << "left, frame " << i;
    ASSERT_EQ(bitsOf(outR[i]), bitsOf(plainR[i])) << "right, frame " << i;
  }
  ASSERT_EQ(firstDifference(optimised.left, plainState.left), "") << "left state";
  ASSERT_EQ(firstDifference(optimised.right, plainState.right), "") << "right state";
  ASSERT_EQ(firstDifference(optimised.phases, plainState.phases), "") << "phases";
  if (firstFrame != nullptr) *firstFrame = {outL[0], outR[0]};
}

class StereoEquivalence : public testing::TestWithParam<SessionPlan> {};

TEST_P(StereoEquivalence, LongRandomSessionMatchesThePlainChainBitForBit) {
  const SessionPlan plan = GetParam();
  if (!runsHere(plan.path)) GTEST_SKIP() << "no AVX here";
  SessionRandom random(plan.seed);
  const std::uint32_t wordL = random.word(), wordR = random.word();
  StereoState optimised = makeStereoState(wordL, wordR);
  plain::StereoState plainState{};
  plainState.left.noiseWord = wordL;
  plainState.right.noiseWord = wordR;
  CoefficientCache cache;

  std::vector<double> left, right;
  double rate = random.sampleRate();
  ParameterValues values;
  for (std::int64_t call = 0, done = 0; done < plan.frames; ++call) {
    if (random.below(3) == 0) values = random.parameters();
    if (random.below(16) == 0) rate = random.sampleRate();
    const std::int32_t frames = random.blockSize();
    const bool doublePath = plan.mixPrecisions && random.below(2) == 0;

    const BlockCoefficients& c = cache.get(rate, values);
    ASSERT_EQ(c, computeBlockCoefficients(rate, values)) << "call " << call;
    left.resize(static_cast<std::size_t>(std::max(frames, 0)) + 1);
    random.fillSignal(left, doublePath);
    right = left;  // identical channels now and then
    if (random.below(8) != 0) random.fillSignal(right, doublePath);

    if (doublePath)
      expectSameCall<double>(optimised, plainState, c, left, right, frames, plan.path);
    else
      expectSameCall<float>(optimised, plainState, c, left, right, frames, plan.path);
    ASSERT_FALSE(HasFatalFailure()) << "call " << call << " of session " << plan.seed;
    done += std::max(frames, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Sessions, StereoEquivalence,
                         testing::ValuesIn(onBothVectorPaths({{0x5eed0001, 1'500'000, false},
                                                              {0x5eed0002, 1'500'000, true},
                                                              {0x5eed0003, 1'000'000, true}})));

std::string vectorPathName(const testing::TestParamInfo<VectorPath>& info) {
  return nameOf(info.param);
}

class StereoInPlace : public testing::TestWithParam<VectorPath> {};

// In place, as most hosts call: input and output are the same arrays.
TEST_P(StereoInPlace, MatchesSeparateBuffers) {
  const VectorPath path = GetParam();
  if (!runsHere(path)) GTEST_SKIP() << "no AVX here";
  SessionRandom random(0x5eed0010);
  StereoState inPlace = makeStereoState(12345u, 67890u);
  StereoState apart = inPlace;
  for (int call = 0; call < 200; ++call) {
    const BlockCoefficients c = computeBlockCoefficients(random.sampleRate(), random.parameters());
    const std::int32_t frames = random.blockSize();
    std::vector<double> signal(static_cast<std::size_t>(std::max(frames, 0)) + 1);
    random.fillSignal(signal, false);
    std::vector<float> left(signal.begin(), signal.end()), right(left.rbegin(), left.rend());
    std::vector<float> outL(left.size()), outR(left.size());
    const float* in[2]{left.data(), right.data()};
    float* out[2]{outL.data(), outR.data()};
    processStereo(apart, c, in, out, frames, path);
    float* same[2]{left.data(), right.data()};
    processStereo(inPlace, c, same, same, frames, path);
    for (std::int32_t i = 0; i < frames; ++i) {
      ASSERT_EQ(bitsOf(left[i]), bitsOf(outL[i])) << "frame " << i << ", call " << call;
      ASSERT_EQ(bitsOf(right[i]), bitsOf(outR[i])) << "frame " << i << ", call " << call;
    }
  }
  EXPECT_EQ(firstDifference(inPlace.left, apart.left), "");
  EXPECT_EQ(firstDifference(inPlace.right, apart.right), "");
}

// The single-channel processor, as the kernel runs it with its extended-precision dither and an
// interleaving stride, against the plain chain frame by frame with the same dither sum (itself
// checked against its plain form below).
class ChannelEquivalence : public testing::TestWithParam<VectorPath> {};

TEST_P(ChannelEquivalence, LongRandomSessionMatchesThePlainChainBitForBit) {
  const VectorPath path = GetParam();
  if (!runsHere(path)) GTEST_SKIP() << "no AVX here";
  SessionRandom random(0x5eed0020);
  ChannelState channel{};
  channel.noiseWord = random.word();
  StagePhases phases{};
  ChannelState plainChannel = channel;
  StagePhases plainPhases{};
  double rate = random.sampleRate();
  ParameterValues values;
  std::vector<double> signal;
  std::vector<float> in, out, plainOut;
  for (std::int64_t done = 0, call = 0; done < 1'000'000; ++call) {
    if (random.below(3) == 0) values = random.parameters();
    if (random.below(16) == 0) rate = random.sampleRate();
    const BlockCoefficients c = computeBlockCoefficients(rate, values);
    const auto frames = static_cast<std::uint32_t>(std::max(random.blockSize(), 0));
    const std::uint32_t stride = 1 + random.below(2);
    signal.resize(std::size_t{frames} * stride + 1);
    random.fillSignal(signal, false);
    in.assign(signal.begin(), signal.end());
    out.assign(in.size(), -7.0f);
    plainOut.assign(in.size(), -7.0f);

    processChannel(channel, phases, c, in.data(), out.data(), frames, stride, path);
    {
      const ExtendedPrecisionScope extendedPrecision;
      plain::processChannel(plainChannel, plainPhases, c, in.data(), plainOut.data(), frames,
                            stride, plainExtendedDitherSum);
    }
    for (std::size_t i = 0; i < out.size(); ++i)
      ASSERT_EQ(bitsOf(out[i]), bitsOf(plainOut[i])) << "sample " << i << ", call " << call;
    ASSERT_EQ(firstDifference(channel, plainChannel), "") << "call " << call;
    ASSERT_EQ(firstDifference(phases, plainPhases), "") << "call " << call;
    done += frames;
  }
}

// Samples near a midpoint between two floats, where the dither decides which float is stored
// (the cases below), through the stereo processor's chunks on each path. With Bright and
// Bassis off and a DownRez period of 1, the chain is a one-frame delay divided by the
// normaliser and scaled by the level: a call in double precision leaves the chosen sample held,
// and the next call, in single precision, begins with it, where it meets the dither.
class StereoBoundaryDither : public testing::TestWithParam<VectorPath> {};

TEST_P(StereoBoundaryDither, StoredFloatsMatchThePlainChain) {
  const VectorPath path = GetParam();
  if (!runsHere(path)) GTEST_SKIP() << "no AVX here";
  constexpr float kTinyLevel = 0x1p-100f;  // brings the smallest floats within the guard's reach
  const BlockCoefficients full = computeBlockCoefficients(48000.0, 1.0f, 1.0f, 0.0f, 1.0f);
  const BlockCoefficients tiny = computeBlockCoefficients(48000.0, 1.0f, 1.0f, 0.0f, kTinyLevel);
  ASSERT_EQ(full.downRezPeriod, 1);
  ASSERT_FALSE(full.brightStep < 1.0 || full.bassisStep > 0.0);
  StereoState optimised = makeStereoState(0x1234567u, 0x89abcdefu);
  plain::StereoState plainState{};
  plainState.left.noiseWord = 0x1234567u;
  plainState.right.noiseWord = 0x89abcdefu;
  std::mt19937_64 rng(0x5eed0060);
  std::vector<double> targets;
  std::int64_t visited = 0, moved = 0;
  test::forEachSampleNearAFloatMidpoint(rng, [&](double near, std::int64_t distance) {
    // A spread of binades and distances; and every sample within a few units of the midpoint
    // just below a power of two, where the nearer float can be that power and the sample's
    // own binade, not the rounded value's, gives the margin.
    constexpr std::uint64_t kFloatSignificand = 0x000FFFFFE0000000u;
    const bool belowAPower = (std::bit_cast<std::uint64_t>(near) & kFloatSignificand) == kFloatSignificand;
    if (visited++ % 13 == 0 || (belowAPower && distance <= 8)) targets.push_back(near);
  });
  constexpr std::int32_t kFrames = 4;  // the fewest that the chunks take
  for (std::size_t k = 0; k + 1 < targets.size(); k += 2) {
    const double yL = targets[k], yR = targets[k + 1];
    const bool small = std::min(std::fabs(yL), std::fabs(yR)) < 1e-20;
    const BlockCoefficients& c = small ? tiny : full;
    const double level = small ? double{kTinyLevel} : 1.0;
    const std::vector<double> heldL(kFrames, yL / level * c.downRezNorm);
    const std::vector<double> heldR(kFrames, yR / level * c.downRezNorm);
    expectSameCall<double>(optimised, plainState, c, heldL, heldR, kFrames, path);
    const std::vector<double> next(kFrames, 0.25);
    std::array<float, 2> stored{};
    expectSameCall<float>(optimised, plainState, c, next, next, kFrames, path, &stored);
    ASSERT_FALSE(HasFatalFailure()) << std::hexfloat << "targets " << yL << ", " << yR;
    // What the chain gives before the dither: the held sample, divided, then leveled.
    for (std::size_t j = 0; j < 2; ++j) {
      const double y = (j == 0 ? heldL : heldR)[0] / c.downRezNorm;
      if (stored[j] != static_cast<float>(small ? y * level : y)) ++moved;
    }
  }
  EXPECT_GT(moved, 500) << "of " << targets.size();  // the dither really decides here
}

// Two channels in one pass, as the Audio Unit runs a pair of kernels, against the
// single-channel processor (checked against the plain chain above) run on each channel alone,
// each with its own copy of the phases. Each call is made in place or apart at random.
class ChannelPairEquivalence : public testing::TestWithParam<VectorPath> {
 protected:
  // One call of both forms on the same input; the outputs, records and phases must agree.
  void expectSameCall(const BlockCoefficients& c, const std::array<std::vector<float>, 2>& in,
                      std::uint32_t frames, bool inPlace, std::array<float, 2>* first = nullptr) {
    std::array<std::vector<float>, 2> out, single;
    for (std::size_t j = 0; j < 2; ++j) {
      out[j] = inPlace ? in[j] : std::vector<float>(in[j].size(), -7.0f);
      single[j].assign(in[j].size(), -7.0f);
    }
    processChannelPair(pair[0], pair[1], phases, c, {inPlace ? out[0].data() : in[0].data(),
                                                     inPlace ? out[1].data() : in[1].data()},
                       {out[0].data(), out[1].data()}, frames, GetParam());
    const StagePhases started = singlePhases[0];
    for (std::size_t j = 0; j < 2; ++j) {
      singlePhases[j] = started;
      processChannel(alone[j], singlePhases[j], c, in[j].data(), single[j].data(), frames, 1);
    }
    for (std::size_t j = 0; j < 2; ++j) {
      for (std::size_t i = 0; i < frames; ++i)
        ASSERT_EQ(bitsOf(out[j][i]), bitsOf(single[j][i])) << "channel " << j << ", frame " << i;
      ASSERT_EQ(firstDifference(pair[j], alone[j]), "") << "channel " << j;
      ASSERT_EQ(firstDifference(phases, singlePhases[j]), "") << "channel " << j;
      if (first != nullptr && frames > 0) (*first)[j] = out[j][0];
    }
  }

  void seed(std::uint32_t firstWord, std::uint32_t secondWord) {
    pair[0].noiseWord = alone[0].noiseWord = firstWord;
    pair[1].noiseWord = alone[1].noiseWord = secondWord;
  }

  std::array<ChannelState, 2> pair{}, alone{};
  StagePhases phases{};
  std::array<StagePhases, 2> singlePhases{};
};

TEST_P(ChannelPairEquivalence, LongRandomSessionMatchesEachChannelAlone) {
  if (!runsHere(GetParam())) GTEST_SKIP() << "no AVX here";
  SessionRandom random(0x5eed0070);
  seed(random.word(), random.word());
  double rate = random.sampleRate();
  ParameterValues values;
  std::vector<double> signal;
  std::array<std::vector<float>, 2> in;
  for (std::int64_t done = 0, call = 0; done < 600'000; ++call) {
    SCOPED_TRACE(testing::Message() << "call " << call);
    if (random.below(3) == 0) values = random.parameters();
    if (random.below(16) == 0) rate = random.sampleRate();
    const BlockCoefficients c = computeBlockCoefficients(rate, values);
    const auto frames = static_cast<std::uint32_t>(std::max(random.blockSize(), 0));
    for (auto& channel : in) {
      signal.resize(frames);
      random.fillSignal(signal, false);
      channel.assign(signal.begin(), signal.end());
    }
    if (random.below(6) == 0) in[1] = in[0];  // the same input: only the words tell them apart
    expectSameCall(c, in, frames, random.below(2) == 0);
    if (HasFatalFailure()) return;
    done += frames;
  }
}

// Outputs near a midpoint between two floats, where the extended dither decides which float is
// stored, in both lanes and on the group tails. With Bright and Bassis off and a DownRez period
// of 1, a frame's output is the value held from the frame before, divided by the normaliser and
// leveled: each call begins with the held values set to bring a chosen output.
TEST_P(ChannelPairEquivalence, OutputsNearFloatMidpointsMatchEachChannelAlone) {
  if (!runsHere(GetParam())) GTEST_SKIP() << "no AVX here";
  constexpr float kTinyLevel = 0x1p-100f;  // brings the smallest floats within reach
  const BlockCoefficients full = computeBlockCoefficients(48000.0, 1.0f, 1.0f, 0.0f, 1.0f);
  const BlockCoefficients tiny = computeBlockCoefficients(48000.0, 1.0f, 1.0f, 0.0f, kTinyLevel);
  ASSERT_EQ(full.downRezPeriod, 1);
  seed(0x1234567u, 0x89abcdefu);
  std::mt19937_64 rng(0x5eed0080);
  std::vector<double> targets;
  std::int64_t visited = 0, moved = 0;
  test::forEachSampleNearAFloatMidpoint(rng, [&](double near, std::int64_t) {
    if (visited++ % 13 == 0) targets.push_back(near);
  });
  for (std::size_t k = 0; k + 1 < targets.size(); k += 2) {
    const std::array<double, 2> y{targets[k], targets[k + 1]};
    const bool small = std::min(std::fabs(y[0]), std::fabs(y[1])) < 1e-20;
    const BlockCoefficients& c = small ? tiny : full;
    const double level = small ? double{kTinyLevel} : 1.0;
    std::array<double, 2> undithered{};  // frame 0's output before the dither
    for (std::size_t j = 0; j < 2; ++j) {
      pair[j].heldCurrent = alone[j].heldCurrent = y[j] / level * c.downRezNorm;
      undithered[j] = pair[j].heldCurrent / c.downRezNorm * level;
    }
    const auto frames = static_cast<std::uint32_t>(1 + k % 6);  // frame by frame, and chunks
    const std::array<std::vector<float>, 2> in{std::vector<float>(frames, 0.25f),
                                               std::vector<float>(frames, 0.25f)};
    std::array<float, 2> first{};
    expectSameCall(c, in, frames, k % 4 == 0, &first);
    ASSERT_FALSE(HasFatalFailure()) << std::hexfloat << "targets " << y[0] << ", " << y[1];
    for (std::size_t j = 0; j < 2; ++j) moved += first[j] != static_cast<float>(undithered[j]);
  }
  EXPECT_GT(moved, 500) << "of " << targets.size();  // the dither really decides here
}

INSTANTIATE_TEST_SUITE_P(Paths, StereoInPlace, testing::ValuesIn(kVectorPaths), vectorPathName);
INSTANTIATE_TEST_SUITE_P(Paths, ChannelPairEquivalence, testing::ValuesIn(kVectorPaths),
                         vectorPathName);
INSTANTIATE_TEST_SUITE_P(Paths, ChannelEquivalence, testing::ValuesIn(kVectorPaths),
                         vectorPathName);
INSTANTIATE_TEST_SUITE_P(Paths, StereoBoundaryDither, testing::ValuesIn(kVectorPaths),
                         vectorPathName);

// The dither alone over the whole range of doubles, NaN and infinities included, and around
// every rounding boundary of floats, where the exponent of the rounded value is one more than
// that of the sample.
TEST(DitherEquivalence, MatchesFrexpAndPowForEveryKindOfSample) {
  SessionRandom random(0x5eed0030);
  std::vector<double> samples{0.0,
                              -0.0,
                              1.0,
                              -1.0,
                              0.5,
                              HUGE_VAL,
                              -HUGE_VAL,
                              std::numeric_limits<double>::quiet_NaN(),
                              std::numeric_limits<double>::denorm_min(),
                              static_cast<double>(std::numeric_limits<float>::max()),
                              static_cast<double>(std::numeric_limits<float>::denorm_min()),
                              std::nextafter(1.0, 0.0)};
  for (int e = -160; e <= 130; ++e) {
    const double boundary = std::ldexp(1.0, e);
    for (double d :
         {boundary, std::nextafter(boundary, 0.0), std::nextafter(boundary, 2 * boundary),
          boundary * (1.0 - 0x1p-25), boundary * (1.0 - 0x1p-24)})
      samples.insert(samples.end(), {d, -d});
  }
  for (int i = 0; i < 200'000; ++i)
    samples.push_back(std::bit_cast<double>((std::uint64_t{random.word()} << 32) | random.word()));

  // Each sample on the left with another on the right, then the other way round: the stereo
  // path's dither as it ships, on a pair, with the words its head advanced.
  for (std::size_t i = 0; i < samples.size(); ++i) {
    const double other = samples[(i * 7919 + 1) % samples.size()];
    for (const auto& [left, right] : {std::pair{samples[i], other}, std::pair{other, samples[i]}}) {
      std::uint32_t plainL = random.word(), plainR = random.word();
      const std::uint32_t wordL = advanceNoise(plainL);
      const std::uint32_t wordR = advanceRightNoise(plainR, wordL);
      const double expectedL = plain::addOutputDither(left, plainL);
      const double expectedR = plain::addOutputDither(right, plainR, plainL);
      ASSERT_EQ(wordL, plainL);
      ASSERT_EQ(wordR, plainR);
      const SamplePair y = addOutputDither(SamplePair{left, right}, wordL, wordR);
      ASSERT_EQ(bitsOf(y.left()), bitsOf(expectedL)) << "left, sample " << left;
      ASSERT_EQ(bitsOf(y.right()), bitsOf(expectedR)) << "right, sample " << right;
      float storedL = 0, storedR = 0;
      storeDithered(SamplePair{left, right}, wordL, wordR, storedL, storedR);
      ASSERT_EQ(bitsOf(storedL), bitsOf(static_cast<float>(expectedL))) << "left, " << left;
      ASSERT_EQ(bitsOf(storedR), bitsOf(static_cast<float>(expectedR))) << "right, " << right;
    }
  }
}

// Every sample near a midpoint between two floats, where the dither decides which float is
// stored, in every binade and of both signs: what the stereo path stores, and what the
// single-channel processor stores in each extended arithmetic this machine has, against the
// plain forms. A wrong scale, exponent or rounding in either moves floats here.
TEST(DitherEquivalence, StoredFloatsNearEveryRoundingBoundaryMatchThePlainForms) {
  std::mt19937_64 rng(0x5eed0050);
  std::int64_t moved = 0;
  const ExtendedPrecisionScope extendedPrecision;
  test::forEachSampleNearAFloatMidpoint(rng, [&](double near, std::int64_t) {
    if (testing::Test::HasFatalFailure()) return;  // one report is enough
    const double other = std::ldexp(static_cast<double>(rng() >> 11), -53);
    const auto seedL = static_cast<std::uint32_t>(rng()) | 1u;
    const auto seedR = static_cast<std::uint32_t>(rng()) | 1u;
    for (const auto& [left, right] : {std::pair{near, other}, std::pair{other, near}}) {
      std::uint32_t plainL = seedL, plainR = seedR;
      const float expectedL = static_cast<float>(plain::addOutputDither(left, plainL));
      const float expectedR = static_cast<float>(plain::addOutputDither(right, plainR, plainL));
      float storedL = 0, storedR = 0;
      storeDithered(SamplePair{left, right}, plainL, plainR, storedL, storedR);
      ASSERT_EQ(bitsOf(storedL), bitsOf(expectedL)) << std::hexfloat << left;
      ASSERT_EQ(bitsOf(storedR), bitsOf(expectedR)) << std::hexfloat << right;
    }
    std::uint32_t word = seedL;
    const float expected = static_cast<float>(plain::addOutputDither(near, word));
    if (expected != static_cast<float>(near)) ++moved;

    const int exponent = plain::ditherExponent(near);
    const float emulated = storeWithExtendedDither<ExtendedArithmetic::kEmulated>(near, word);
    if (kNativeExtendedPrecision) {
      const float plainSum = static_cast<float>(plain::extendedDitherSum(near, exponent, word));
      ASSERT_EQ(bitsOf(storeWithExtendedDither<ExtendedArithmetic::kNative>(near, word)),
                bitsOf(plainSum))
          << std::hexfloat << near << " word " << std::dec << word;
      ASSERT_EQ(bitsOf(emulated), bitsOf(plainSum))
          << std::hexfloat << near << " word " << std::dec << word;
    } else {
      // The emulation is the plain form here; this checks the exponent and the shortcut.
      ASSERT_EQ(bitsOf(emulated),
                bitsOf(static_cast<float>(emulatedExtendedDitherSum(near, exponent, word))))
          << std::hexfloat << near << " word " << std::dec << word;
    }
  });
  EXPECT_GT(moved, 1000);  // the samples really reach where the dither moves floats
}

// The kernel's extended sum with the power of two built from bits, against pow. Both run under
// the same x87 settings, whatever they are, so they must agree bit for bit.
TEST(DitherEquivalence, ExtendedSumMatchesPow) {
  if (!kNativeExtendedPrecision) GTEST_SKIP() << "long double has no 64-bit significand here";
  SessionRandom random(0x5eed0040);
  for (int i = 0; i < 200'000; ++i) {
    const double y =
        std::ldexp(random.uniform(-1.0, 1.0), static_cast<int>(random.below(300)) - 150);
    const int exponent = ditherExponent(y);
    const std::uint32_t word = random.word();
    ASSERT_EQ(bitsOf(nativeExtendedDitherSum(y, exponent, word)),
              bitsOf(plain::extendedDitherSum(y, exponent, word)))
        << y << ", word " << word;
  }
}

// The cache hands back what a fresh computation gives, however the inputs change, and notices
// a change in any one of them, down to a sign or a NaN's payload.
TEST(CoefficientCache, AlwaysEqualsAFreshComputation) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float otherNan = std::bit_cast<float>(0x7FC00001u);
  const std::array<std::pair<double, ParameterValues>, 12> sequence{{
      {44100.0, {}},
      {44100.0, {}},
      {48000.0, {}},
      {48000.0, {0.5f, 0.618f, 0.382f, 1.0f}},
      {48000.0, {0.5f, 0.0f, 0.382f, 1.0f}},
      {48000.0, {0.5f, 0.0f, 1.0f, 1.0f}},
      {48000.0, {0.5f, 0.0f, 1.0f, 0.5f}},
      {48000.0, {-0.0f, 0.0f, 1.0f, 0.5f}},
      {48000.0, {0.0f, 0.0f, 1.0f, 0.5f}},
      {48000.0, {nan, 0.0f, 1.0f, 0.5f}},
      {48000.0, {otherNan, 0.0f, 1.0f, 0.5f}},
      {std::numeric_limits<double>::quiet_NaN(), {}},
  }};
  CoefficientCache cache;
  for (const auto& [rate, values] : sequence)
    EXPECT_EQ(cache.get(rate, values), computeBlockCoefficients(rate, values)) << rate;
}

}  // namespace
}  // namespace ostrel
