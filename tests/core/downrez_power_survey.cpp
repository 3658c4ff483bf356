// Survey, not a test: for one sample rate, every float DownRez in 0.001..1 through
// portablePow and through this platform's pow. Prints a hash of portablePow's bits (equal on
// every target), how many raw steps and periods the platform's pow would change, and each
// float whose 1 / raw lies within 4 ulps of a whole number below 1e6 (or raw within 4 ulps
// of 1e-6). About a minute per rate:  downrez_power_survey 44100

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "tests/core/bit_hash.h"
#include "core/portable_pow.h"

namespace {

std::int32_t plainPeriod(double raw) {
  return raw > 1e-6 ? static_cast<std::int32_t>(1.0 / raw) : 999999;
}

double ulpAbove(double x) { return std::nextafter(x, INFINITY) - x; }

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: downrez_power_survey RATE\n");
    return 2;
  }
  const double rate = std::atof(argv[1]);
  const double y = rate * 2.2675736961451248e-05 + 2.0;
  ostrel::test::BitHash hash;
  long long total = 0, rawDiffer = 0, periodDiffer = 0;
  for (auto bits = std::bit_cast<std::uint32_t>(0.001f); bits <= std::bit_cast<std::uint32_t>(1.0f);
       ++bits) {
    const double a = std::bit_cast<float>(bits);
    const double ours = ostrel::portablePow(a, y);
    const double platform = std::pow(a, y);
    hash.add(ours);
    ++total;
    if (ours != platform) ++rawDiffer;
    if (plainPeriod(ours) != plainPeriod(platform)) ++periodDiffer;
    const double q = 1.0 / ours;
    const double whole = std::floor(q);
    const bool nearWhole =
        q < 1e6 && (q - whole <= 4 * ulpAbove(q) || whole + 1 - q <= 4 * ulpAbove(q));
    if (nearWhole || std::fabs(ours - 1e-6) <= 4 * ulpAbove(ours))
      std::printf("near a boundary: DownRez %a period %d (platform %d)\n", a, plainPeriod(ours),
                  plainPeriod(platform));
  }
  std::printf(
      "rate %g: %lld floats, hash %016llx, %lld raw steps and %lld periods differ from "
      "the platform's pow\n",
      rate, total, static_cast<unsigned long long>(hash.value()), rawDiffer, periodDiffer);
}
