#pragma once
// FNV-1a over the bits of values, for golden results that must be equal on every target.

#include <bit>
#include <cstdint>
#include <type_traits>

namespace ostrel::test {

class BitHash {
 public:
  template <class T>
  void add(T value) {
    using Bits = std::conditional_t<sizeof(T) == 8, std::uint64_t, std::uint32_t>;
    auto bits = static_cast<std::uint64_t>(std::bit_cast<Bits>(value));
    for (std::size_t i = 0; i < sizeof(T); ++i, bits >>= 8) {
      hash_ ^= bits & 0xFFu;
      hash_ *= 0x100000001B3u;
    }
  }
  std::uint64_t value() const { return hash_; }

 private:
  std::uint64_t hash_ = 0xCBF29CE484222325u;
};

}  // namespace ostrel::test
