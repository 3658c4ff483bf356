#pragma once
// The swh Decimator, the cost every result is compared against: its LADSPA library loaded at
// run time and run as two mono instances, one per channel, at its default settings (24 bits,
// the full sample rate).

#include <ladspa.h>

#include <cstdint>
#include <string>

#include "platform/loader/plugin_library.h"

namespace ostrel::bench {

class LadspaDecimator {
 public:
  static constexpr const char* kDefaultPath = "/usr/lib/ladspa/decimator_1202.so";

  // Loads nothing and reports !loaded() if the library or its descriptor is missing.
  LadspaDecimator(const std::string& path, double sampleRate);
  ~LadspaDecimator();
  LadspaDecimator(const LadspaDecimator&) = delete;
  LadspaDecimator& operator=(const LadspaDecimator&) = delete;

  bool loaded() const { return instance_[0] != nullptr && instance_[1] != nullptr; }

  // Both instances over one block: channel i reads input[i] and writes output[i].
  void run(const float* const* input, float* const* output, std::uint32_t frames);

 private:
  loader::PluginLibrary library_;
  const LADSPA_Descriptor* descriptor_ = nullptr;
  LADSPA_Handle instance_[2]{};
  LADSPA_Data bitDepth_ = 24.0f;
  LADSPA_Data rate_ = 0.0f;
};

}  // namespace ostrel::bench
