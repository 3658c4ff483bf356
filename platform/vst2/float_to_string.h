#pragma once
// float2string: a parameter value as plain decimal text for the host's display.

#include <cstdint>

namespace vst2 {

// Writes `value` into `text` by the copy rule with limit `maxLen` (maxLen + 1 bytes). The text
// fills the limit: sign, integer digits, a point and as many fractional digits as fit, cut
// rather than rounded, so 0.5 shows as "0.500000" and the float nearest 0.618 as "0.617999"
// at a limit of 8. A value whose integer part does not fit shows as "Huge!" ("-Huge!"),
// infinities included; a NaN as "NaN". A limit beyond 14 characters writes at most 14 and
// zero-fills the rest, which keeps every digit exact.
void float2string(float value, char* text, std::int32_t maxLen);

}  // namespace vst2
