#pragma once
// Which libsndfile format an output file gets: the file type from --type or OUT's extension,
// the sample format from --format or else from the input, and for WAV the header that the
// samples and channels call for.

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <sndfile.h>

namespace ostrel::tool {

struct NamedFormat {
  std::string_view name;
  int code;  // an SF_FORMAT_* value
};

// The sample formats that --format accepts. 8-bit PCM is signed in some file types and
// unsigned in others (WAV): "pcm8" is whichever the file type holds.
inline constexpr std::array<NamedFormat, 8> kSampleFormats{{
    {"pcm8", SF_FORMAT_PCM_S8},
    {"pcm8", SF_FORMAT_PCM_U8},
    {"pcm16", SF_FORMAT_PCM_16},
    {"pcm24", SF_FORMAT_PCM_24},
    {"pcm32", SF_FORMAT_PCM_32},
    {"float", SF_FORMAT_FLOAT},
    {"double", SF_FORMAT_DOUBLE},
    {"vorbis", SF_FORMAT_VORBIS},
}};

// The file types an output name may end in; --type takes the same names without the dot.
inline constexpr std::array<NamedFormat, 10> kFileTypes{{
    {".wav", SF_FORMAT_WAV},
    {".aiff", SF_FORMAT_AIFF},
    {".aif", SF_FORMAT_AIFF},
    {".flac", SF_FORMAT_FLAC},
    {".ogg", SF_FORMAT_OGG},
    {".oga", SF_FORMAT_OGG},
    {".caf", SF_FORMAT_CAF},
    {".w64", SF_FORMAT_W64},
    {".rf64", SF_FORMAT_RF64},
    {".au", SF_FORMAT_AU},
}};

struct OutputFormatRequest {
  std::filesystem::path path;               // "-" for standard output
  std::optional<std::string> fileType;      // a --type name, if given
  std::optional<std::string> sampleFormat;  // a --format name, if given
  std::optional<int> inputFormat;           // the input file's SF_FORMAT_*, if there is one
  int channels;
  int sampleRate;
  bool channelMask = false;  // the input's channel layout is more than plain mono or stereo
};

// The full SF_FORMAT_* for the output. Without --format the input's sample format is kept when
// it is one --format names and the file type can hold it; otherwise, and for the built-in demo,
// the first of float, pcm24, vorbis and pcm16 that the file type can hold. A WAV file gets the
// extensible header (WAVE_FORMAT_EXTENSIBLE) where its readers expect one: more than two
// channels, a channel mask, samples other than 8- or 16-bit integers. Throws a ToolError for an
// unknown or missing file type, an unknown --format name, or a --format the type cannot hold.
int chooseOutputFormat(const OutputFormatRequest& request);

// Whether --format knows the name, and the names it knows ("pcm8, pcm16, ...").
bool isSampleFormatName(std::string_view name);
std::string sampleFormatNames();

// The same for --type ("wav, aiff, ...").
bool isFileTypeName(std::string_view name);
std::string fileTypeNames();

// "pcm16", "float", ... for a sample format; "other" for one --format cannot name.
std::string_view sampleFormatName(int format);

// Integer PCM of 8 to 32 bits: the renderer converts and clips these itself.
std::optional<int> integerPcmBits(int format);

}  // namespace ostrel::tool
