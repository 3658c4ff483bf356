#pragma once
// A small LADSPA host for the tests: it opens the built library as sox does and drives one
// instance through the descriptor only, with its own buffers and control values.

#include <ladspa.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/parameters.h"
#include "platform/loader/plugin_library.h"

namespace ladspahost {

using Stereo = std::array<std::vector<float>, 2>;

// The built library and its first descriptor (null if the library or the export is missing).
struct Library {
  loader::PluginLibrary library{OSTREL_LADSPA_PLUGIN};
  const LADSPA_Descriptor* descriptor = nullptr;

  Library() {
    const auto entry = library.function<LADSPA_Descriptor_Function>("ladspa_descriptor");
    if (entry != nullptr) descriptor = entry(0);
  }
};

Library& library();

// Where the host puts the outputs: in buffers of their own, or over their inputs.
enum class Placement { kSeparate, kInPlace };

// One instance, instantiated and activated; cleaned up when it goes.
class Instance {
 public:
  Instance(unsigned long rate, std::uint32_t blockFrames, Placement placement);
  ~Instance();
  Instance(const Instance&) = delete;
  Instance& operator=(const Instance&) = delete;

  bool valid() const { return handle_ != nullptr; }
  void set(const ostrel::ParameterValues& v) { controls_ = {v.downRez, v.bright, v.bassis, v.output}; }
  void activate() const;
  // Copies `frames` input frames from `at` into the host's buffers, runs, and copies the
  // outputs back into `out` at the same place.
  void run(const Stereo& in, Stereo& out, std::size_t at, std::uint32_t frames);
  void connect(unsigned long port, float* location) const;
  // Connects every port to the host's buffers and control values.
  void connectAll();
  const std::vector<float>& output(int channel) const { return buffers_[outputBuffer(channel)]; }
  void fillOutputs(float value) {
    std::fill(buffers_[outputBuffer(0)].begin(), buffers_[outputBuffer(0)].end(), value);
    std::fill(buffers_[outputBuffer(1)].begin(), buffers_[outputBuffer(1)].end(), value);
  }

 private:
  std::size_t outputBuffer(int channel) const {
    return placement_ == Placement::kInPlace ? channel : 2 + channel;
  }

  const LADSPA_Descriptor* descriptor_;
  Placement placement_;
  LADSPA_Handle handle_ = nullptr;
  std::array<std::vector<float>, 4> buffers_;
  std::array<float, ostrel::kNumParameters> controls_{};
};

}  // namespace ladspahost
