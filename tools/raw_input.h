#pragma once
// Headerless input (--in-type raw): what a header would otherwise say, as sox's -t raw -r -c -e -b.

namespace ostrel::tool {

struct RawInput {
  int sampleRate;
  int channels;
  int sampleFormat;  // SF_FORMAT_PCM_16, ... (little-endian, as libsndfile reads raw by default)
};

}  // namespace ostrel::tool
