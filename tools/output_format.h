#pragma once
// Which libsndfile format an output file gets: the file type from --type or OUT's extension,
// the sample format from --format or else from the input, and for WAV the header that the
// samples and channels call for. The file types are the ones the installed libsndfile writes,
// read from its own list of formats.

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <sndfile.h>

namespace ostrel::tool {

struct SampleFormat {
  std::string_view name;
  int code;    // an SF_FORMAT_* sample format
  bool lossy;  // an encoder's: not carried over from the input into another file type
};

// The sample formats that --format accepts. 8-bit PCM is signed in some file types and
// unsigned in others (WAV): "pcm8" is whichever the file type holds.
inline constexpr std::array<SampleFormat, 10> kSampleFormats{{
    {"pcm8", SF_FORMAT_PCM_S8, false},
    {"pcm8", SF_FORMAT_PCM_U8, false},
    {"pcm16", SF_FORMAT_PCM_16, false},
    {"pcm24", SF_FORMAT_PCM_24, false},
    {"pcm32", SF_FORMAT_PCM_32, false},
    {"float", SF_FORMAT_FLOAT, false},
    {"double", SF_FORMAT_DOUBLE, false},
    {"vorbis", SF_FORMAT_VORBIS, true},
    {"opus", SF_FORMAT_OPUS, true},
    {"mp3", SF_FORMAT_MPEG_LAYER_III, true},
}};

struct FileType {
  std::string name;                     // what --type takes: "wav", "flac", "mp3"
  std::vector<std::string> extensions;  // ".wav"; the first is the one messages name
  int code;                             // the SF_FORMAT_* file type
  std::optional<int> samples;           // the one sample format the name stands for (.opus, .mp3)
  std::string description;              // libsndfile's name for it: "WAV (Microsoft)"
};

// The types the installed libsndfile can write, in the order of its list.
const std::vector<FileType>& writableFileTypes();

// By extension (".wav", with its dot) or by --type name ("wav"), in any case; nullptr for neither.
const FileType* findFileType(std::string_view spelling);

struct OutputFormatRequest {
  std::filesystem::path path;               // "-" for standard output
  std::optional<std::string> fileType;      // a --type name, if given
  std::optional<std::string> sampleFormat;  // a --format name, if given
  std::optional<int> inputFormat;           // the input file's SF_FORMAT_*, if there is one
  int channels;
  int sampleRate;
  bool channelMask = false;  // the input's channel layout is more than plain mono or stereo
  bool compression = false;  // --compression was given
};

// The full SF_FORMAT_* for the output. Without --format: the sample format the type's name
// stands for, if any; else the input's when it is one --format names and the file type can hold
// it (an encoder's only within its own file type); otherwise, and for the built-in demo, the
// first of float, pcm24, vorbis, opus, mp3 and pcm16 that the file type can hold. A WAV file
// gets the extensible header (WAVE_FORMAT_EXTENSIBLE) where its readers expect one: more than
// two channels, a channel mask, samples other than 8- or 16-bit integers. Throws a ToolError for
// an unknown or missing file type, an unknown --format name, a --format the type cannot hold,
// a rate the encoder does not take, or --compression for a type that is not compressed.
int chooseOutputFormat(const OutputFormatRequest& request);

// Whether --format knows the name (in any case), and the names it knows ("pcm8, pcm16, ...").
bool isSampleFormatName(std::string_view name);
std::string sampleFormatNames();

// The same for --type ("aiff, au, ...").
bool isFileTypeName(std::string_view name);
std::string fileTypeNames();

// "pcm16", "float", ... for a sample format; "other" for one --format cannot name.
std::string_view sampleFormatName(int format);

// "WAV (Microsoft)": libsndfile's name for the file type of a full SF_FORMAT_* value.
std::string fileTypeDescription(int format);

// Integer PCM of 8 to 32 bits: the renderer converts and clips these itself.
std::optional<int> integerPcmBits(int format);

// Whether the format has a compression level (FLAC, Ogg Vorbis, Opus, MP3).
bool takesCompression(int format);

}  // namespace ostrel::tool
