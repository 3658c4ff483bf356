#pragma once
// Test signals, audio files written and read with libsndfile, and the effect core run directly
// on the same samples: the reference that the renderer's output must match.

#include <cstdint>
#include <filesystem>
#include <vector>

#include "core/parameters.h"

namespace ostrel::test {

template <class Sample>
using Planar = std::vector<std::vector<Sample>>;  // [channel][frame]

// Each channel its own mixture of tones and noise, with stretches of digital silence (where the
// near-zero guard makes the output depend on the noise words) and a few samples near full
// scale; peaks stay below 1.
Planar<double> makeTestSignal(int channels, std::int64_t frames);

template <class To, class From>
Planar<To> convert(const Planar<From>& signal) {
  Planar<To> result;
  for (const std::vector<From>& channel : signal) result.emplace_back(channel.begin(), channel.end());
  return result;
}

// Writes or reads a file; `format` is a full SF_FORMAT_* value.
void writeAudio(const std::filesystem::path& path, const Planar<double>& signal, int sampleRate, int format);
struct AudioFileContents {
  int sampleRate = 0;
  int format = 0;
  Planar<double> samples;  // as libsndfile reads them, exact for float and integer files
};
AudioFileContents readAudio(const std::filesystem::path& path);
Planar<std::int32_t> readIntegerSteps(const std::filesystem::path& path, int bits);

// The noise words of the first `count` seedings from a fresh rand sequence: what a fresh
// renderer process gives its one instance.
std::vector<std::uint32_t> freshNoiseSeeds(int count);

// From `frame` on, the stereo processor runs with `values`.
struct ParameterSegment {
  std::int64_t frame;
  ParameterValues values;
};

// The core's stereo processor on the two channels, seeded with the first two fresh seeds,
// with processing calls split where the parameters change.
template <class Sample>
Planar<Sample> processStereoReference(const Planar<Sample>& input, double sampleRate,
                                      const std::vector<ParameterSegment>& segments);

// One channel through the stereo processor's left side with the given noise word: what an
// Audio Unit kernel gives, except at rare samples where its extended-precision dither rounds
// the other way.
std::vector<float> processChannelReference(const std::vector<float>& input, double sampleRate,
                                           const ParameterValues& values, std::uint32_t noiseWord);

}  // namespace ostrel::test
