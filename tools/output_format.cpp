/*
 * Picks the libsndfile format code for an output file. The file type is settled first, from the
 * request or the path's extension; then the sample format, from the request, else the input's,
 * else a fixed order of preference; last, a WAV result may change to the extensible header.
 * Candidate codes are checked by libsndfile against the channel count and sample rate, and a
 * request that cannot be met ends in a ToolError. The name tests and lists draw on the same tables
 * as the choice.
 */
#include "tools/output_format.h"

#include <algorithm>
#include <cctype>

#include "tools/tool_error.h"

namespace ostrel::tool {

namespace {

// Asks libsndfile about the whole combination, since a type and a sample format that go together
// may still be refused for their channel count or rate.
bool canHold(int format, const OutputFormatRequest& request) {
  SF_INFO info{};
  info.format = format;
  info.channels = request.channels;
  info.samplerate = request.sampleRate;
  return sf_format_check(&info) == SF_TRUE;
}

std::string lowerCase(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// Skips a name equal to the one just before it, so entries sharing a name must be adjacent in the
// table to be listed once.
template <std::size_t N>
std::string nameList(const std::array<NamedFormat, N>& formats) {
  std::string list;
  std::string_view previous;
  for (const NamedFormat& f : formats) {
    if (f.name != previous) list += (list.empty() ? "" : ", ") + std::string(f.name);
    previous = f.name;
  }
  return list;
}

// By extension (".wav") or by --type name ("wav"), in any case.
const NamedFormat* findFileType(const std::string& spelling) {
  const std::string lower = lowerCase(spelling);
  const auto type = std::find_if(kFileTypes.begin(), kFileTypes.end(), [&](const NamedFormat& f) {
    // Table names begin with a dot: "WAV" becomes "wav" and matches ".wav" without its first
    // character.
    return f.name == lower || f.name.substr(1) == lower;
  });
  return type == kFileTypes.end() ? nullptr : &*type;
}

// The header readers expect: WAVE_FORMAT_EXTENSIBLE for more than two channels, a channel mask
// or samples other than 8- and 16-bit integers (float included, whose plain header some readers
// warn about).
int withWavHeader(int format, const OutputFormatRequest& request) {
  if ((format & SF_FORMAT_TYPEMASK) != SF_FORMAT_WAV) return format;
  const int sample = format & SF_FORMAT_SUBMASK;
  // 16-bit stereo without a mask keeps the plain header; 24-bit stereo, or 16-bit with six
  // channels, goes on to the extensible one.
  const bool plain = request.channels <= 2 && !request.channelMask &&
                     (sample == SF_FORMAT_PCM_U8 || sample == SF_FORMAT_PCM_16);
  if (plain) return format;
  const int extensible = SF_FORMAT_WAVEX | sample;
  // Falls back to the code already accepted if the extensible variant is refused.
  return canHold(extensible, request) ? extensible : format;
}

// The type must not be null; chooseOutputFormat throws before calling if none was found.
int chooseFormat(const OutputFormatRequest& request, const NamedFormat* type) {
  if (request.sampleFormat) {
    bool known = false;
    for (const NamedFormat& sample : kSampleFormats) {
      if (sample.name != *request.sampleFormat) continue;
      known = true;
      // The search goes on after a refusal, because a later entry may have the same name with
      // another code. The known flag then separates a misspelt name from one this type cannot
      // hold.
      if (canHold(type->code | sample.code, request)) return type->code | sample.code;
    }
    if (!known)
      throw ToolError("--format: unknown sample format '" + *request.sampleFormat +
                      "' (choose one of " + nameList(kSampleFormats) + ")");
    throw ToolError("--format: a " + std::string(type->name) + " file cannot hold " +
                    *request.sampleFormat + " samples with " + std::to_string(request.channels) +
                    " channels");
  }

  if (request.inputFormat) {
    // Only what --format could name: an MP3's or ADPCM's encoding is read, not written again.
    const int sample = *request.inputFormat & SF_FORMAT_SUBMASK;
    const bool nameable = std::any_of(kSampleFormats.begin(), kSampleFormats.end(),
                                      [&](const NamedFormat& f) { return f.code == sample; });
    // An input format the type cannot hold is no error, unlike one asked for by name: the
    // preferences below decide.
    if (nameable && canHold(type->code | sample, request)) return type->code | sample;
  }
  // Order matters, as the first format accepted wins: FLAC, for example, refuses float and gets
  // 24-bit.
  for (const int sample : {SF_FORMAT_FLOAT, SF_FORMAT_PCM_24, SF_FORMAT_VORBIS, SF_FORMAT_PCM_16}) {
    if (canHold(type->code | sample, request)) return type->code | sample;
  }
  throw ToolError("a " + std::string(type->name) + " file cannot hold " +
                  std::to_string(request.channels) + " channels at " +
                  std::to_string(request.sampleRate) + " Hz");
}

}  // namespace

int chooseOutputFormat(const OutputFormatRequest& request) {
  const NamedFormat* type = nullptr;
  if (request.fileType) {
    type = findFileType(*request.fileType);
    if (type == nullptr)
      throw ToolError("--type: unknown file type '" + *request.fileType + "' (choose one of " + fileTypeNames() + ")");
  } else if (request.path == "-") {
    throw ToolError("standard output has no name to tell its file type: give it with --type (one of " +
                    fileTypeNames() + ")");
  } else {
    // The extension includes its dot, and is empty for a name such as ".wav", which counts as
    // having no type.
    const std::string extension = request.path.extension().string();
    type = extension.empty() ? nullptr : findFileType(extension);
    if (type == nullptr)
      throw ToolError("cannot tell the output file type from the name '" + request.path.string() +
                      "' (it should end in one of " + nameList(kFileTypes) + ", or give the type with --type)");
  }
  return withWavHeader(chooseFormat(request, type), request);
}

// findFileType also accepts the dotted spelling, so dots are refused here first.
bool isFileTypeName(std::string_view name) { return name.find('.') == std::string_view::npos && findFileType(std::string(name)) != nullptr; }

std::string fileTypeNames() {
  std::string list;
  for (const NamedFormat& f : kFileTypes) list += (list.empty() ? "" : ", ") + std::string(f.name.substr(1));
  return list;
}

// Case matters here, unlike for file types: the name must match the table exactly.
bool isSampleFormatName(std::string_view name) {
  return std::any_of(kSampleFormats.begin(), kSampleFormats.end(),
                     [&](const NamedFormat& f) { return f.name == name; });
}

std::string sampleFormatNames() { return nameList(kSampleFormats); }

std::string_view sampleFormatName(int format) {
  const int sample = format & SF_FORMAT_SUBMASK;
  for (const NamedFormat& f : kSampleFormats)
    if (f.code == sample) return f.name;
  return "other";
}

// The container bits are masked off, so only the sample encoding counts; float and compressed
// encodings give nullopt.
std::optional<int> integerPcmBits(int format) {
  switch (format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8: return 8;
    case SF_FORMAT_PCM_16: return 16;
    case SF_FORMAT_PCM_24: return 24;
    case SF_FORMAT_PCM_32: return 32;
    default: return std::nullopt;
  }
}

}  // namespace ostrel::tool
