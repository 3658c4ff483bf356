#pragma once
// pow with the same bits on every target. C libraries differ in the last place for a few
// percent of arguments (MinGW's pow against glibc's, for one), and the DownRez period is the
// truncation of 1 / pow(...), so such a difference moves a period whenever the reciprocal
// lies within an ulp of a whole number. This one is built from IEEE additions,
// multiplications and divisions alone and rounds correctly: the value is carried to about
// 100 bits in double-double before the one final rounding, and exact and half-way results
// (integer powers of short mantissas) are formed in integers.

namespace ostrel {

// Special values as C's pow: NaN, infinities, zeros, negative bases (NaN unless the exponent
// is an integer, negative for odd integers), pow(x, 0) = pow(1, y) = 1.
double portablePow(double base, double exponent);

}  // namespace ostrel
