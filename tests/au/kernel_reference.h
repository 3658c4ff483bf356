#pragma once
// What a kernel must write, built from other parts of the core than the kernel uses: the
// stereo processor's double-precision path gives the chain's working value y of every frame
// (its left word advances exactly as a kernel's), and the emulated extended dither gives the
// stored sample from y and the advanced word.

#include <cstdint>
#include <cstdlib>
#include <random>
#include <vector>

#include "core/block_coefficients.h"
#include "core/extended_dither.h"
#include "core/noise.h"
#include "core/stereo_processor.h"

namespace ostrel_au_test {

// One channel's stream through a kernel that was reset to `seed`.
class KernelReference {
 public:
  explicit KernelReference(std::uint32_t seed)
      : state_(ostrel::makeStereoState(seed, 0x9E3779B9u)), word_(seed) {}

  std::vector<float> process(const std::vector<float>& input, double sampleRate,
                             const ostrel::ParameterValues& p) {
    const ostrel::BlockCoefficients c = ostrel::computeBlockCoefficients(sampleRate, p);
    std::vector<double> in(input.begin(), input.end());
    std::vector<double> y(in.size()), right(in.size());
    const double* inputs[2] = {in.data(), in.data()};
    double* outputs[2] = {y.data(), right.data()};
    ostrel::processStereo(state_, c, inputs, outputs, static_cast<std::int32_t>(in.size()));
    std::vector<float> out(in.size());
    for (std::size_t k = 0; k < in.size(); ++k) {
      word_ = ostrel::advanceNoise(word_);
      out[k] = static_cast<float>(
          ostrel::emulatedExtendedDitherSum(y[k], ostrel::ditherExponent(y[k]), word_));
    }
    return out;
  }

 private:
  ostrel::StereoState state_;
  std::uint32_t word_;
};

// The seeds the kernels of `channels` channels draw when reset right after srand(seed).
inline std::vector<std::uint32_t> seedsAfter(unsigned seed, std::size_t channels) {
  std::srand(seed);
  std::vector<std::uint32_t> words;
  for (std::size_t i = 0; i < channels; ++i) words.push_back(ostrel::seedNoiseWord());
  std::srand(seed);
  return words;
}

// Noise in -1..1 with a stretch of digital silence, so the near-zero guard is reached too.
inline std::vector<float> testSignal(std::size_t frames, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  std::vector<float> x(frames);
  for (std::size_t k = 0; k < frames; ++k) x[k] = (k % 200 < 20) ? 0.0f : u(rng);
  return x;
}

}  // namespace ostrel_au_test
