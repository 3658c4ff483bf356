#pragma once
// Keeps the last block coefficients and computes them anew only when the sample rate or one of
// the four values changes. The computation is pure, so reusing its result changes nothing; it
// saves three pow calls on every processing call, which shows at small block sizes.

#include <bit>
#include <cstdint>

#include "core/block_coefficients.h"
#include "core/parameters.h"

namespace ostrel {

class CoefficientCache {
 public:
  // Real-time safe: no allocation, no lock.
  const BlockCoefficients& get(double sampleRate, const ParameterValues& values) {
    const Key key = keyOf(sampleRate, values);
    if (!valid_ || key != key_) {
      coefficients_ = computeBlockCoefficients(sampleRate, values);
      key_ = key;
      valid_ = true;
    }
    return coefficients_;
  }

  // What the last get returned; zeros before the first.
  const BlockCoefficients& current() const { return coefficients_; }

 private:
  // Compared as bits: a NaN then matches itself, and 0 and -0 count as different inputs.
  struct Key {
    std::uint64_t sampleRate;
    std::uint32_t downRez, bright, bassis, output;
    friend bool operator==(const Key&, const Key&) = default;
  };

  static Key keyOf(double sampleRate, const ParameterValues& v) {
    return {std::bit_cast<std::uint64_t>(sampleRate), std::bit_cast<std::uint32_t>(v.downRez),
            std::bit_cast<std::uint32_t>(v.bright), std::bit_cast<std::uint32_t>(v.bassis),
            std::bit_cast<std::uint32_t>(v.output)};
  }

  Key key_{};
  bool valid_ = false;
  BlockCoefficients coefficients_{};
};

}  // namespace ostrel
