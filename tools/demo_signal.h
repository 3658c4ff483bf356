#pragma once
// The built-in demo: six seconds of chords and drums at 44100 Hz in stereo, generated in code
// so that the first render needs nothing downloaded. It is the same on every run and draws
// nothing from rand, which belongs to the plug-in's noise seeding.

#include <cstdint>
#include <vector>

#include "tools/audio_source.h"

namespace ostrel::tool {

inline constexpr int kDemoSampleRate = 44100;
inline constexpr int kDemoChannels = 2;

// Interleaved left/right samples, peaking at about -1 dBFS.
std::vector<double> makeDemoSignal();

class DemoSource final : public AudioSource {
 public:
  DemoSource();

  int channels() const override { return kDemoChannels; }
  int sampleRate() const override { return kDemoSampleRate; }
  std::optional<std::int64_t> frames() const override;
  std::optional<int> fileFormat() const override { return std::nullopt; }
  SoundMetadata metadata() const override { return {}; }

  std::int64_t read(float* interleaved, std::int64_t frames) override;
  std::int64_t read(double* interleaved, std::int64_t frames) override;
  void checkComplete(std::int64_t) const override {}

 private:
  template <class Sample>
  std::int64_t copyOut(Sample* interleaved, std::int64_t frames);

  std::vector<double> samples_;
  std::size_t position_ = 0;  // in samples, not frames
};

}  // namespace ostrel::tool
