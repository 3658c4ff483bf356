/*
 * Makes repeatable test signals, moves audio to and from files through libsndfile, and computes
 * reference results by calling the core processor directly. Signals are planar, one vector per
 * channel, while the libsndfile calls used here take interleaved frames, so writing and reading
 * convert between the layouts. The stereo reference reseeds rand() before drawing its noise words,
 * then carries one state through all parameter segments. The channel reference takes its noise
 * word from the caller instead.
 */
#include "tests/tools/test_audio_files.h"

#include <sndfile.h>

#include <cmath>
#include <cstdlib>
#include <numbers>
#include <stdexcept>
#include <string>

#include "core/block_coefficients.h"
#include "core/noise.h"
#include "core/stereo_processor.h"

namespace ostrel::test {

Planar<double> makeTestSignal(int channels, std::int64_t frames) {
  Planar<double> signal(static_cast<std::size_t>(channels), std::vector<double>(static_cast<std::size_t>(frames)));
  // The fixed start makes equal arguments give equal signals. The word runs on from one channel to
  // the next, so a later channel's noise also depends on `frames`.
  std::uint32_t noise = 0x12345678u;
  for (int c = 0; c < channels; ++c) {
    // Gives each channel its own pitch: 110 Hz, then 220 + 37 = 257 Hz, then 330 + 148 = 478 Hz.
    const double frequency = 110.0 * (c + 1) + 37.0 * c * c;
    for (std::int64_t i = 0; i < frames; ++i) {
      noise = advanceNoise(noise);
      const double t = static_cast<double>(i) / 44100.0;
      // The noise term stays within 0.05 of zero, so the sum never exceeds 0.75 and the spikes
      // below stand out.
      double x = 0.5 * std::sin(2.0 * std::numbers::pi * frequency * t) +
                 0.2 * std::sin(2.0 * std::numbers::pi * 3.1 * frequency * t) +
                 0.1 * (static_cast<double>(noise) / 4294967296.0 - 0.5);
      // Digital silence, where the output comes from the noise words alone: at the start, with
      // every history empty, and again in the middle.
      if (i < 1500 || (i > frames / 3 && i < frames / 3 + 700)) x = 0.0;
      // Set after the silence, so spikes fall inside it too: frames 5, 1002, 1999 and so on,
      // positive on even channels and negative on odd ones.
      if (i % 997 == 5) x = 0.98 * (c % 2 == 0 ? 1.0 : -1.0);
      signal[c][i] = x;
    }
  }
  return signal;
}

void writeAudio(const std::filesystem::path& path, const Planar<double>& signal, int sampleRate, int format) {
  SF_INFO info{};
  info.samplerate = sampleRate;
  info.channels = static_cast<int>(signal.size());
  info.format = format;
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  if (file == nullptr) throw std::runtime_error("cannot write " + path.string());
  // Test signals reach full scale; integer files must clip, not wrap.
  sf_command(file, SFC_SET_CLIPPING, nullptr, SF_TRUE);
  const std::size_t frames = signal[0].size();
  // Needs at least one channel, and all channels as long as the first. In stereo, frame 3 of the
  // second channel lands at index 3 * 2 + 1 = 7.
  std::vector<double> interleaved(frames * signal.size());
  for (std::size_t i = 0; i < frames; ++i)
    for (std::size_t c = 0; c < signal.size(); ++c) interleaved[i * signal.size() + c] = signal[c][i];
  sf_writef_double(file, interleaved.data(), static_cast<sf_count_t>(frames));
  sf_close(file);
}

namespace {

// `read` is the libsndfile function whose sample type matches Sample. sf_open fills `info`, which
// callers pass in zeroed and may use afterwards.
template <class Sample, class Read>
Planar<Sample> readPlanar(const std::filesystem::path& path, SF_INFO& info, Read read) {
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  if (file == nullptr) throw std::runtime_error("cannot read " + path.string());
  const auto channels = static_cast<std::size_t>(info.channels);
  std::vector<Sample> interleaved(static_cast<std::size_t>(info.frames) * channels);
  read(file, interleaved.data(), info.frames);
  sf_close(file);
  Planar<Sample> result(channels, std::vector<Sample>(static_cast<std::size_t>(info.frames)));
  for (std::size_t i = 0; i < result[0].size(); ++i)
    for (std::size_t c = 0; c < channels; ++c) result[c][i] = interleaved[i * channels + c];
  return result;
}

}  // namespace

AudioFileContents readAudio(const std::filesystem::path& path) {
  SF_INFO info{};
  AudioFileContents contents;
  contents.samples = readPlanar<double>(path, info, sf_readf_double);
  // Valid only after readPlanar has opened the file and filled `info`.
  contents.sampleRate = info.samplerate;
  contents.format = info.format;
  return contents;
}

Planar<std::int32_t> readIntegerSteps(const std::filesystem::path& path, int bits) {
  SF_INFO info{};
  Planar<std::int32_t> steps = readPlanar<std::int32_t>(path, info, sf_readf_int);
  // libsndfile scales integer reads to the full 32 bits. With bits = 16, a stored -3 arrives as
  // -196608, and shifting by 16 gives -3 again.
  for (std::vector<std::int32_t>& channel : steps)
    for (std::int32_t& s : channel) s >>= 32 - bits;  // arithmetic: keeps the sign
  return steps;
}

std::vector<std::uint32_t> freshNoiseSeeds(int count) {
  // This resets rand() for the whole process, so each call starts the sequence afresh.
  std::srand(1);  // the sequence a process starts with
  std::vector<std::uint32_t> seeds;
  for (int i = 0; i < count; ++i) seeds.push_back(seedNoiseWord());
  return seeds;
}

template <class Sample>
Planar<Sample> processStereoReference(const Planar<Sample>& input, double sampleRate,
                                      const std::vector<ParameterSegment>& segments) {
  const std::vector<std::uint32_t> seeds = freshNoiseSeeds(2);
  // Created once, outside the loop: histories and noise carry on across segment borders, and only
  // the coefficients change.
  StereoState state = makeStereoState(seeds[0], seeds[1]);
  const auto frames = static_cast<std::int64_t>(input[0].size());
  Planar<Sample> output(2, std::vector<Sample>(input[0].size()));
  for (std::size_t s = 0; s < segments.size(); ++s) {
    // A segment lasts until the next one's frame, the last until the end. With 1000 frames and
    // segments at 0, 400 and 1200, the ranges are 0 to 400, 400 to 1000 and an empty one at 1000.
    // Segments must be in ascending order, and frames before the first stay zero.
    const std::int64_t begin = std::min(segments[s].frame, frames);
    const std::int64_t end = s + 1 < segments.size() ? std::min(segments[s + 1].frame, frames) : frames;
    const BlockCoefficients c = computeBlockCoefficients(sampleRate, segments[s].values);
    const Sample* in[2] = {input[0].data() + begin, input[1].data() + begin};
    Sample* out[2] = {output[0].data() + begin, output[1].data() + begin};
    processStereo(state, c, in, out, static_cast<std::int32_t>(end - begin));
  }
  return output;
}
// The template's body is in this source file, so other files can link only to the sample types
// instantiated here.
template Planar<float> processStereoReference<float>(const Planar<float>&, double,
                                                     const std::vector<ParameterSegment>&);
template Planar<double> processStereoReference<double>(const Planar<double>&, double,
                                                       const std::vector<ParameterSegment>&);

std::vector<float> processChannelReference(const std::vector<float>& input, double sampleRate,
                                           const ParameterValues& values, std::uint32_t noiseWord) {
  // The right side gets a copy of the left and some word of its own; it never feeds back.
  StereoState state = makeStereoState(noiseWord, 0x9E3779B9u);
  std::vector<float> left(input.size());
  std::vector<float> right(input.size());
  // Both sides read the same buffer but need separate outputs; the right one is discarded.
  const float* in[2] = {input.data(), input.data()};
  float* out[2] = {left.data(), right.data()};
  // One call covers the whole input, so `values` hold from the first frame to the last.
  processStereo(state, computeBlockCoefficients(sampleRate, values), in, out,
                static_cast<std::int32_t>(input.size()));
  return left;
}

}  // namespace ostrel::test
