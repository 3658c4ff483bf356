#pragma once
// What the LV2 tests share: port indices found by symbol, a test signal, the core as the
// plug-in should drive it, and a host with its buffers and control values.

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <limits>
#include <ostream>
#include <vector>

#include <gtest/gtest.h>

#include "core/block_coefficients.h"
#include "core/parameters.h"
#include "core/stereo_processor.h"
#include "lv2_host.h"
#include "tests/test_signal.h"

namespace lv2host {

using ostrel::ParameterValues;
using Stereo = std::array<std::vector<float>, 2>;

inline constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
inline constexpr float kInf = std::numeric_limits<float>::infinity();
inline constexpr float kSentinel = 7.0f;

// Port indices as a host finds them: by symbol, from the Turtle.
struct Ports {
  std::uint32_t in[2];
  std::uint32_t out[2];
  std::uint32_t parameters[ostrel::kNumParameters];
  std::uint32_t enabled;
};

inline std::uint32_t portIndex(const char* symbolText) {
  LilvNode* symbol = lilv_new_string(world().get(), symbolText);
  const LilvPort* port = lilv_plugin_get_port_by_symbol(world().ostrel(), symbol);
  lilv_node_free(symbol);
  return port != nullptr ? lilv_port_get_index(world().ostrel(), port) : 1000u;
}

inline const Ports& ports() {
  static const Ports p{{portIndex("in_left"), portIndex("in_right")},
                       {portIndex("out_left"), portIndex("out_right")},
                       {portIndex("downrez"), portIndex("bright"), portIndex("bassis"),
                        portIndex("output")},
                       portIndex("enabled")};
  return p;
}

// The host tests' test signal, in stretches of 300 frames.
inline Stereo signal(std::uint32_t seed, std::size_t frames) {
  Stereo s{std::vector<float>(frames), std::vector<float>(frames)};
  testsignal::fill(s, seed, 300);
  return s;
}

// The core as the plug-in should drive it: one state, coefficients once per call.
struct CoreModel {
  ostrel::StereoState state;
  double rate;

  void process(const ParameterValues& v, const float* inL, const float* inR, float* outL,
               float* outR, std::uint32_t frames) {
    const float* in[] = {inL, inR};
    float* out[] = {outL, outR};
    ostrel::processStereo(state, ostrel::computeBlockCoefficients(rate, v), in, out,
                          static_cast<std::int32_t>(frames));
  }
};

// How the host lays out its buffers: apart, each output over its own input, or crossed
// (left in and right out share one buffer, right in and left out the other), which LV2 allows.
enum class Placement { kSeparate, kInPlace, kCrossed };

inline const char* nameOf(Placement p) {
  return p == Placement::kSeparate ? "Separate" : p == Placement::kInPlace ? "InPlace" : "Crossed";
}
inline void PrintTo(Placement p, std::ostream* os) { *os << nameOf(p); }

// One instance with its host-side buffers of one block and its control values.
class Host {
 public:
  Host(double rate, std::uint32_t blockFrames, Placement placement)
      : fx_(rate),
        outLeft_(placement == Placement::kSeparate  ? 2
                 : placement == Placement::kInPlace ? 0
                                                    : 1),
        outRight_(placement == Placement::kSeparate  ? 3
                  : placement == Placement::kInPlace ? 1
                                                     : 0) {
    for (auto& b : buffers_) b.assign(blockFrames, kSentinel);
    connectAll();
  }

  void connectAll() {
    const Ports& p = ports();
    fx_.connect(p.in[0], buffers_[0].data());
    fx_.connect(p.in[1], buffers_[1].data());
    fx_.connect(p.out[0], buffers_[outLeft_].data());
    fx_.connect(p.out[1], buffers_[outRight_].data());
    for (int i = 0; i < ostrel::kNumParameters; ++i) fx_.connect(p.parameters[i], &controls_[i]);
    fx_.connect(p.enabled, &enabled_);
  }

  // The host's output buffers as the last call left them.
  const std::vector<float>& output(int channel) const {
    return buffers_[channel == 0 ? outLeft_ : outRight_];
  }
  void fillOutputs(float value) {
    std::fill(buffers_[outLeft_].begin(), buffers_[outLeft_].end(), value);
    std::fill(buffers_[outRight_].begin(), buffers_[outRight_].end(), value);
  }

  bool valid() const { return fx_.valid(); }
  const Instance& instance() const { return fx_; }
  void set(const ParameterValues& v) { controls_ = {v.downRez, v.bright, v.bassis, v.output}; }
  void setEnabled(float value) { enabled_ = value; }

  // Copies `frames` input frames from `at` into the host's buffers, runs, and copies the
  // outputs back into `out` at the same place.
  void run(const Stereo& in, Stereo& out, std::size_t at, std::uint32_t frames) {
    std::copy_n(in[0].begin() + at, frames, buffers_[0].begin());
    std::copy_n(in[1].begin() + at, frames, buffers_[1].begin());
    fx_.run(frames);
    std::copy_n(buffers_[outLeft_].begin(), frames, out[0].begin() + at);
    std::copy_n(buffers_[outRight_].begin(), frames, out[1].begin() + at);
  }

 private:
  Instance fx_;
  std::size_t outLeft_;
  std::size_t outRight_;
  std::array<std::vector<float>, 4> buffers_;
  std::array<float, ostrel::kNumParameters> controls_{
      ostrel::kParameters[0].defaultValue(), ostrel::kParameters[1].defaultValue(),
      ostrel::kParameters[2].defaultValue(), ostrel::kParameters[3].defaultValue()};
  float enabled_ = 1.0f;
};

// Number of samples that differ in their bits; the first few are reported.
inline std::size_t countMismatches(const Stereo& expected, const Stereo& actual, std::size_t from = 0) {
  std::size_t mismatches = 0;
  for (std::size_t c = 0; c < 2; ++c)
    for (std::size_t i = from; i < expected[c].size(); ++i)
      if (std::bit_cast<std::uint32_t>(expected[c][i]) != std::bit_cast<std::uint32_t>(actual[c][i]) &&
          ++mismatches <= 3)
        ADD_FAILURE() << "channel " << c << " frame " << i << ": expected " << expected[c][i]
                      << ", got " << actual[c][i];
  return mismatches;
}

inline Stereo silence(std::size_t frames) {
  return {std::vector<float>(frames, kSentinel), std::vector<float>(frames, kSentinel)};
}

}  // namespace lv2host
