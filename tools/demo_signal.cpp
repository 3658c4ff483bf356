#include "tools/demo_signal.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace ostrel::tool {

namespace {

constexpr double kTempo = 120.0;  // beats per minute: a beat is 0.5 s
constexpr int kBeatsPerChord = 3;
constexpr int kChords = 4;
constexpr double kBeatSeconds = 60.0 / kTempo;
constexpr double kSeconds = kBeatSeconds * kBeatsPerChord * kChords;
constexpr double kTwoPi = 2.0 * std::numbers::pi;
constexpr double kPeak = 0.89;  // about -1 dBFS

// A minor, F major, C major, G major, as MIDI note numbers with a bass note an octave down.
constexpr std::array<std::array<int, 4>, kChords> kProgression{{
    {45, 57, 60, 64},
    {41, 57, 60, 65},
    {48, 55, 60, 64},
    {43, 55, 59, 62},
}};

double noteFrequency(int note) { return 440.0 * std::pow(2.0, (note - 69) / 12.0); }

const auto kFrequencies = [] {
  std::array<std::array<double, 4>, kChords> frequencies{};
  for (int chord = 0; chord < kChords; ++chord)
    for (std::size_t voice = 0; voice < 4; ++voice)
      frequencies[chord][voice] = noteFrequency(kProgression[chord][voice]);
  return frequencies;
}();

constexpr int kHarmonics = 12;
constexpr auto kHarmonicLevel = [] {
  std::array<double, kHarmonics + 1> level{};
  for (int k = 1; k <= kHarmonics; ++k) level[k] = 1.0 / k;
  return level;
}();

// Band-limited sawtooth from its first harmonics: bright enough for the rate reduction to bite.
// sin(kx) comes from the recurrence sin(kx) = 2 cos(x) sin((k-1)x) - sin((k-2)x), which
// costs one sine and one cosine per sample instead of one sine per harmonic.
double sawtooth(double phase, double frequency) {
  const double twoCos = 2.0 * std::cos(phase);
  double previous = 0.0;
  double current = std::sin(phase);
  double sum = 0.0;
  for (int k = 1; k <= kHarmonics && k * frequency < 18000.0; ++k) {
    sum += current * kHarmonicLevel[k];
    const double next = twoCos * current - previous;
    previous = current;
    current = next;
  }
  return sum * (2.0 / std::numbers::pi);
}

// Its own xorshift, so that the demo never touches the C library's rand sequence.
class NoiseSource {
 public:
  double next() {
    word_ ^= word_ << 13;
    word_ ^= word_ >> 17;
    word_ ^= word_ << 5;
    return static_cast<double>(word_) / 2147483648.0 - 1.0;
  }

 private:
  std::uint32_t word_ = 0x9E3779B9u;
};

struct StereoSample {
  double left = 0.0;
  double right = 0.0;
};

StereoSample chordAt(double t) {
  const int chord = std::min(static_cast<int>(t / (kBeatSeconds * kBeatsPerChord)), kChords - 1);
  const double sinceChord = t - chord * kBeatSeconds * kBeatsPerChord;
  const double envelope = std::min(1.0, sinceChord / 0.01) * (0.55 + 0.45 * std::exp(-sinceChord * 2.5));
  StereoSample out;
  for (std::size_t voice = 0; voice < kProgression[chord].size(); ++voice) {
    const double frequency = kFrequencies[chord][voice];
    // A slight detune between the sides gives the chord some width.
    const double left = sawtooth(kTwoPi * frequency * 0.998 * t, frequency);
    const double right = sawtooth(kTwoPi * frequency * 1.002 * t, frequency);
    const double level = voice == 0 ? 0.16 : 0.08;
    out.left += level * envelope * left;
    out.right += level * envelope * right;
  }
  return out;
}

double kickAt(double sinceBeat) {
  // A sine that falls from 150 Hz towards 45 Hz: phase is the integral of the frequency.
  const double sweep = 0.04;
  const double phase = kTwoPi * (45.0 * sinceBeat + 105.0 * sweep * (1.0 - std::exp(-sinceBeat / sweep)));
  return 0.7 * std::exp(-sinceBeat / 0.12) * std::sin(phase);
}

}  // namespace

std::vector<double> makeDemoSignal() {
  const auto frames = static_cast<std::size_t>(kSeconds * kDemoSampleRate);
  std::vector<double> samples(frames * kDemoChannels);
  NoiseSource noise;
  double previousNoise = 0.0;
  for (std::size_t i = 0; i < frames; ++i) {
    const double t = static_cast<double>(i) / kDemoSampleRate;
    const int beat = static_cast<int>(t / kBeatSeconds);
    const double sinceBeat = t - beat * kBeatSeconds;
    const double sinceOffbeat = sinceBeat - kBeatSeconds / 2.0;

    const StereoSample chord = chordAt(t);
    const double kick = kickAt(sinceBeat);
    // Differenced white noise: a hi-hat's hiss without its low end.
    const double whiteNoise = noise.next();
    const double hiss = whiteNoise - previousNoise;
    previousNoise = whiteNoise;
    const double hat = sinceOffbeat >= 0.0 ? 0.18 * std::exp(-sinceOffbeat / 0.03) * hiss : 0.0;
    const double snare = beat % kBeatsPerChord == 1
                             ? std::exp(-sinceBeat / 0.09) *
                                   (0.3 * whiteNoise + 0.25 * std::sin(kTwoPi * 185.0 * sinceBeat))
                             : 0.0;
    const double fadeOut = std::min(1.0, (kSeconds - t) / 0.05);

    samples[2 * i] = fadeOut * (chord.left + kick + snare + 0.7 * hat);
    samples[2 * i + 1] = fadeOut * (chord.right + kick + snare + 1.0 * hat);
  }
  const double peak = std::abs(*std::max_element(samples.begin(), samples.end(), [](double a, double b) {
    return std::abs(a) < std::abs(b);
  }));
  for (double& s : samples) s *= kPeak / peak;
  return samples;
}

DemoSource::DemoSource() : samples_(makeDemoSignal()) {}

std::optional<std::int64_t> DemoSource::frames() const {
  return static_cast<std::int64_t>(samples_.size() / kDemoChannels);
}

std::int64_t DemoSource::read(float* interleaved, std::int64_t frames) {
  return copyOut(interleaved, frames);
}

std::int64_t DemoSource::read(double* interleaved, std::int64_t frames) {
  return copyOut(interleaved, frames);
}

template <class Sample>
std::int64_t DemoSource::copyOut(Sample* interleaved, std::int64_t frames) {
  const std::size_t wanted = static_cast<std::size_t>(frames) * kDemoChannels;
  const std::size_t count = std::min(wanted, samples_.size() - position_);
  for (std::size_t i = 0; i < count; ++i) interleaved[i] = static_cast<Sample>(samples_[position_ + i]);
  position_ += count;
  return static_cast<std::int64_t>(count / kDemoChannels);
}

}  // namespace ostrel::tool
