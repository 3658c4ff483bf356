#include "core/portable_pow.h"

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

namespace ostrel {
namespace {

// A double-double: the unevaluated sum hi + lo with |lo| <= ulp(hi) / 2.
struct Dd {
  double hi;
  double lo;
};

constexpr Dd quickTwoSum(double a, double b) {  // |a| >= |b|
  const double s = a + b;
  return {s, b - (s - a)};
}

constexpr Dd twoSum(double a, double b) {
  const double s = a + b;
  const double bb = s - a;
  return {s, (a - (s - bb)) + (b - bb)};
}

// Dekker's split and product: exact without a fused multiply-add, which the build forbids.
constexpr Dd split(double a) {
  const double t = 134217729.0 * a;  // 2^27 + 1
  const double hi = t - (t - a);
  return {hi, a - hi};
}

constexpr Dd twoProd(double a, double b) {
  const double p = a * b;
  const Dd x = split(a);
  const Dd y = split(b);
  return {p, ((x.hi * y.hi - p) + x.hi * y.lo + x.lo * y.hi) + x.lo * y.lo};
}

constexpr Dd add(Dd a, Dd b) {
  Dd s = twoSum(a.hi, b.hi);
  const Dd t = twoSum(a.lo, b.lo);
  s.lo += t.hi;
  s = quickTwoSum(s.hi, s.lo);
  s.lo += t.lo;
  return quickTwoSum(s.hi, s.lo);
}

constexpr Dd mul(Dd a, Dd b) {
  Dd p = twoProd(a.hi, b.hi);
  p.lo += a.hi * b.lo + a.lo * b.hi;
  return quickTwoSum(p.hi, p.lo);
}

constexpr Dd mul(Dd a, double b) { return mul(a, Dd{b, 0.0}); }

constexpr Dd div(Dd a, Dd b) {
  const double q1 = a.hi / b.hi;
  Dd r = add(a, mul(b, -q1));
  const double q2 = r.hi / b.hi;
  r = add(r, mul(b, -q2));
  const double q3 = r.hi / b.hi;
  return add(quickTwoSum(q1, q2), Dd{q3, 0.0});
}

// 1/n and 1/(2n + 1) to 106 bits, the coefficients of the two series below. Formed at
// compile time by the same IEEE operations as at run time.
template <int N, int Step, int First>
constexpr std::array<Dd, N> reciprocals() {
  std::array<Dd, N> r{};
  for (int n = 0; n < N; ++n)
    r[n] = div(Dd{1.0, 0.0}, Dd{static_cast<double>(First + Step * n), 0.0});
  return r;
}

constexpr int kLogTerms = 23;  // s^44 / 45 < 2^-110 for |s| < 0.1716
constexpr int kExpTerms = 24;  // r^24 / 24! < 2^-113 for |r| < 0.35
constexpr auto kOddReciprocals = reciprocals<kLogTerms, 2, 1>();   // 1/1, 1/3, 1/5, ...
constexpr auto kReciprocals = reciprocals<kExpTerms + 1, 1, 1>();  // 1/1, 1/2, 1/3, ...

// ln 2 to 106 bits.
constexpr Dd kLn2{0.6931471805599453094, 2.319046813846299558e-17};

double powerOfTwo(int k) {  // 2^k for -1022 <= k <= 1023
  return std::bit_cast<double>(static_cast<std::uint64_t>(k + 1023) << 52);
}

// x * 2^k, exact whenever the result is representable; the factor is applied in steps so
// that no step overflows or underflows early.
double scaleByPowerOfTwo(double x, std::int64_t k) {
  while (k > 1000) {
    x *= powerOfTwo(1000);
    k -= 1000;
    if (std::isinf(x)) return x;
  }
  while (k < -1000) {
    x *= powerOfTwo(-1000);
    k += 1000;
  }
  return x * powerOfTwo(static_cast<int>(k));
}

// P * 2^e rounded once to double, half-way cases to even: the exact path.
double roundScaled(std::uint64_t p, std::int64_t e) {
  const int bits = std::bit_width(p);
  // Bits to drop: beyond 53 significant ones, and below the least subnormal, 2^-1074.
  std::int64_t drop = bits - 53;
  if (-1074 - e > drop) drop = -1074 - e;
  if (drop > 0) {
    if (drop > 64) return 0.0;
    const std::uint64_t kept = drop == 64 ? 0 : p >> drop;
    const std::uint64_t rest = drop == 64 ? p : p & ((std::uint64_t{1} << drop) - 1);
    const std::uint64_t half = std::uint64_t{1} << (drop - 1);
    p = (rest > half || (rest == half && (kept & 1u) != 0)) ? kept + 1 : kept;
    e += drop;
  }
  if (e + bits > 1100) return std::numeric_limits<double>::infinity();
  return scaleByPowerOfTwo(static_cast<double>(p), e);  // p <= 2^53: converted exactly
}

// |x| = m * 2^e with m odd; x finite and non-zero.
void oddMantissa(double x, std::uint64_t& m, std::int64_t& e) {
  const auto bits = std::bit_cast<std::uint64_t>(x);
  const auto biased = static_cast<std::int64_t>((bits >> 52) & 0x7FF);
  m = bits & ((std::uint64_t{1} << 52) - 1);
  e = biased == 0 ? -1074 : biased - 1075;
  if (biased != 0) m |= std::uint64_t{1} << 52;
  const int zeros = std::countr_zero(m);
  m >>= zeros;
  e += zeros;
}

// x^n for a positive integer n, exactly, when m^n fits in 64 bits; false otherwise. Only
// such powers can be exact or lie half-way between two doubles, so the rest are safe for
// the double-double path.
bool exactIntegerPower(double x, double n, double& result) {
  if (!(n >= 1.0 && n <= 4096.0) || std::floor(n) != n) return false;
  std::uint64_t m = 0;
  std::int64_t e = 0;
  oddMantissa(x, m, e);
  const auto count = static_cast<std::int64_t>(n);
  std::uint64_t p = 1;
  for (std::int64_t i = 0; i < count; ++i) {
    if (m != 1 && p > std::numeric_limits<std::uint64_t>::max() / m) return false;
    p *= m;
  }
  result = roundScaled(p, e * count);
  return true;
}

// ln x for finite x > 0, to about 2^-104 relative.
Dd logDd(double x) {
  std::uint64_t bits = std::bit_cast<std::uint64_t>(x);
  std::int64_t k = 0;
  if ((bits >> 52) == 0) {  // subnormal: bring it into the normal range first
    x *= powerOfTwo(54);
    bits = std::bit_cast<std::uint64_t>(x);
    k -= 54;
  }
  k += static_cast<std::int64_t>(bits >> 52) - 1023;
  // m in [sqrt(1/2), sqrt(2)), so that s below stays small.
  double m =
      std::bit_cast<double>((bits & ((std::uint64_t{1} << 52) - 1)) | (std::uint64_t{1023} << 52));
  if (m > 1.4142135623730951) {
    m *= 0.5;
    ++k;
  }
  // ln m = 2 atanh(s), s = (m - 1) / (m + 1), |s| < 0.1716; m - 1 is exact.
  const Dd s = div(Dd{m - 1.0, 0.0}, twoSum(m, 1.0));
  const Dd s2 = mul(s, s);
  Dd series = kOddReciprocals[kLogTerms - 1];
  for (int n = kLogTerms - 2; n >= 0; --n) series = add(kOddReciprocals[n], mul(s2, series));
  const Dd lnM = mul(mul(s, series), 2.0);
  return add(mul(kLn2, static_cast<double>(k)), lnM);
}

// e^t for |t| < 800, to about 2^-100 relative, rounded once; subnormal results included.
// Within that range kd below is at most about 1155 in magnitude, so its conversion is defined.
double expDd(Dd t) {
  const double kd = std::floor(t.hi / kLn2.hi + 0.5);
  const auto k = static_cast<std::int64_t>(kd);
  const Dd r = add(t, mul(kLn2, -kd));  // |r| <= ln2 / 2 and a little
  // Taylor series by Horner: 1 + r (1 + r/2 (1 + r/3 (...))).
  Dd e{1.0, 0.0};
  for (int n = kExpTerms; n >= 1; --n) e = add(Dd{1.0, 0.0}, mul(mul(r, e), kReciprocals[n - 1]));

  const std::int64_t toLeast = k + 1074;  // the result in units of the least subnormal
  if (toLeast < -8) return 0.0;
  if (toLeast <= 52) {
    // In units of the least subnormal an integer is one subnormal step; below 2^52 units
    // the result is subnormal and is rounded here, once.
    const double scale = scaleByPowerOfTwo(1.0, toLeast);
    const Dd v{e.hi * scale, e.lo * scale};
    if (v.hi < 4503599627370496.0) {  // below 2^52: the result is subnormal
      const double whole = std::floor(v.hi);
      const double fraction = (v.hi - whole) + v.lo;
      double n = whole;
      if (fraction > 0.5 || (fraction == 0.5 && std::fmod(whole, 2.0) != 0.0)) n = whole + 1.0;
      return n * std::numeric_limits<double>::denorm_min();
    }
  }
  return scaleByPowerOfTwo(e.hi, k);
}

bool isInteger(double y) { return std::floor(y) == y; }
bool isOddInteger(double y) {
  return isInteger(y) && std::fabs(y) < 9007199254740992.0 && std::fmod(y, 2.0) != 0.0;
}

}  // namespace

double portablePow(double base, double exponent) {
  // The special cases have exact answers, which every C library gives alike.
  if (exponent == 0.0 || base == 1.0) return 1.0;
  if (std::isnan(base) || std::isnan(exponent)) return base + exponent;
  if (base == 0.0 || std::isinf(base) || std::isinf(exponent)) return std::pow(base, exponent);

  bool negate = false;
  if (base < 0.0) {
    if (!isInteger(exponent)) return std::numeric_limits<double>::quiet_NaN();
    negate = isOddInteger(exponent);
    base = -base;
  }
  // Only now can the base be 1 (from -1): its logarithm is 0, and 0 times an exponent beyond
  // about 2^996 is not formed exactly (Dekker's split of the exponent overflows into NaN).
  if (base == 1.0) return negate ? -1.0 : 1.0;
  double result = 0.0;
  if (!exactIntegerPower(base, exponent, result)) {
    const Dd lnX = logDd(base);
    const double estimate = exponent * lnX.hi;
    if (estimate > 800.0)
      result = std::numeric_limits<double>::infinity();
    else if (estimate < -800.0)
      result = 0.0;
    else
      result = expDd(mul(lnX, exponent));
  }
  return negate ? -result : result;
}

}  // namespace ostrel
