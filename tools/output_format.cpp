/*
 * Settles the libsndfile format code for an output and answers questions about such codes. The
 * file types come from libsndfile's own lists, merged with a small table of names and aliases, and
 * are read once and shared by the lookups. chooseOutputFormat finds the type, lets chooseFormat
 * pick the samples, then lets withWavHeader swap the header, and only the resulting code is
 * checked for rate and compression. Candidate codes are tried with canHold, so what a type can
 * store is asked of the library and not listed here.
 */
#include "tools/output_format.h"

#include <algorithm>

#include "tools/letter_case.h"
#include "tools/tool_error.h"

namespace ostrel::tool {

namespace {

// Asks libsndfile about the combination without opening a file; the remaining fields of info stay
// zero.
bool canHold(int format, int channels, int sampleRate) {
  SF_INFO info{};
  info.format = format;
  info.channels = channels;
  info.samplerate = sampleRate;
  return sf_format_check(&info) == SF_TRUE;
}

bool canHold(int format, const OutputFormatRequest& request) {
  return canHold(format, request.channels, request.sampleRate);
}

// Where libsndfile's extension is not the name a type is known by, or two types share it
// (three are ".wav"), and the aliases users type. `extensions` replaces libsndfile's.
struct KnownName {
  int code;
  // When empty, the sample format is left open; otherwise the name stands for this one only.
  std::optional<int> samples;
  std::string_view name;
  std::vector<std::string_view> extensions;
};

// Two rows may share a code: Ogg yields both "ogg" and "opus". A row with no extensions, such as
// "wavex", can be reached by name only, which leaves ".wav" to the plain WAV type.
const std::vector<KnownName>& knownNames() {
  static const std::vector<KnownName> names{
      {SF_FORMAT_AIFF, std::nullopt, "aiff", {".aiff", ".aif", ".aifc"}},
      {SF_FORMAT_OGG, std::nullopt, "ogg", {".ogg", ".oga"}},
      {SF_FORMAT_OGG, SF_FORMAT_OPUS, "opus", {".opus"}},
      {SF_FORMAT_MPEG, SF_FORMAT_MPEG_LAYER_III, "mp3", {".mp3"}},
      {SF_FORMAT_WAVEX, std::nullopt, "wavex", {}},
      {SF_FORMAT_NIST, std::nullopt, "nist", {".sph", ".nist"}},
      {SF_FORMAT_MAT4, std::nullopt, "mat4", {}},
      {SF_FORMAT_MAT5, std::nullopt, "mat5", {".mat"}},
  };
  return names;
}

std::vector<int> subtypeCodes() {
  int count = 0;
  // These queries concern the library and not an open file, hence the null handle.
  sf_command(nullptr, SFC_GET_FORMAT_SUBTYPE_COUNT, &count, sizeof count);
  std::vector<int> codes;
  for (int i = 0; i < count; ++i) {
    SF_FORMAT_INFO info{};
    info.format = i;
    // info.format goes in as a list index and comes back as the SF_FORMAT_* code.
    if (sf_command(nullptr, SFC_GET_FORMAT_SUBTYPE, &info, sizeof info) == 0) codes.push_back(info.format);
  }
  return codes;
}

// Some sample format in some common layout: HTK is mono only, Opus knows no 44100 Hz.
bool writable(int code, const std::optional<int>& samples, const std::vector<int>& subtypes) {
  // One success among the six pairs of layout and rate is enough; with samples set, only that
  // subtype is tried.
  for (const int subtype : subtypes) {
    if (samples && subtype != *samples) continue;
    for (const int channels : {1, 2})
      for (const int rate : {8000, 44100, 48000})
        if (canHold(code | subtype, channels, rate)) return true;
  }
  return false;
}

std::vector<FileType> readFileTypes() {
  const std::vector<int> subtypes = subtypeCodes();
  int count = 0;
  sf_command(nullptr, SFC_GET_FORMAT_MAJOR_COUNT, &count, sizeof count);
  std::vector<FileType> types;
  const auto add = [&](FileType type) {
    // An extension belongs to the first type that claims it.
    std::erase_if(type.extensions, [&](const std::string& extension) {
      // Only types already accepted count, so one that turned out not to be writable claims
      // nothing. A type that loses all its extensions still stays available by name.
      return std::any_of(types.begin(), types.end(), [&](const FileType& t) {
               return std::find(t.extensions.begin(), t.extensions.end(), extension) != t.extensions.end();
             });
    });
    if (writable(type.code, type.samples, subtypes)) types.push_back(std::move(type));
  };
  for (int i = 0; i < count; ++i) {
    SF_FORMAT_INFO info{};
    info.format = i;
    if (sf_command(nullptr, SFC_GET_FORMAT_MAJOR, &info, sizeof info) != 0) continue;
    const std::string description = info.name != nullptr ? info.name : "";
    bool named = false;
    for (const KnownName& known : knownNames()) {
      // The loop runs on after a match, because a later row may name the same code again.
      if (known.code != info.format) continue;
      named = true;
      add({std::string(known.name), {known.extensions.begin(), known.extensions.end()}, info.format, known.samples,
           description});
    }
    // A type missing from the table takes its extension as its name: "wav" becomes the name "wav"
    // with the extension ".wav".
    if (!named && info.extension != nullptr) {
      const std::string name = lowerCase(info.extension);
      std::string extension(1, '.');
      extension += name;
      add({name, {extension}, info.format, std::nullopt, description});
    }
  }
  return types;
}

// A code of 0 matches by name alone, so "pcm8" then finds its first entry, the signed one.
const SampleFormat* findSampleFormat(std::string_view name, int code) {
  for (const SampleFormat& sample : kSampleFormats)
    if (equalIgnoringCase(sample.name, name) && (code == 0 || sample.code == code)) return &sample;
  return nullptr;
}

std::string nameList() {
  std::string list;
  std::string_view previous;
  for (const SampleFormat& f : kSampleFormats) {
    // Comparing with the previous name is enough to list "pcm8" once, because its two entries are
    // adjacent in kSampleFormats.
    if (f.name != previous) list += (list.empty() ? "" : ", ") + std::string(f.name);
    previous = f.name;
  }
  return list;
}

std::string extensionList() {
  std::string list;
  for (const FileType& type : writableFileTypes())
    for (const std::string& extension : type.extensions) list += (list.empty() ? "" : ", ") + extension;
  return list;
}

std::string typeName(const FileType& type) {
  return type.extensions.empty() ? type.name : type.extensions.front();
}

// The header readers expect: WAVE_FORMAT_EXTENSIBLE for more than two channels, a channel mask
// or samples other than 8- and 16-bit integers (float included, whose plain header some readers
// warn about).
int withWavHeader(int format, const OutputFormatRequest& request) {
  // Only the plain WAV type is changed; a request for "wavex" already has its header.
  if ((format & SF_FORMAT_TYPEMASK) != SF_FORMAT_WAV) return format;
  const int sample = format & SF_FORMAT_SUBMASK;
  const bool plain = request.channels <= 2 && !request.channelMask &&
                     (sample == SF_FORMAT_PCM_U8 || sample == SF_FORMAT_PCM_16);
  if (plain) return format;
  // The sample bits are kept and only the type bits change: stereo pcm24 moves to WAVEX, while
  // stereo pcm16 without a mask has already returned above. If libsndfile refuses the combination,
  // the plain header stays.
  const int extensible = SF_FORMAT_WAVEX | sample;
  return canHold(extensible, request) ? extensible : format;
}

[[noreturn]] void cannotHold(const FileType& type, const std::string& samples, const OutputFormatRequest& request) {
  throw ToolError("--format: a " + typeName(type) + " file cannot hold " + samples + " samples with " +
                  std::to_string(request.channels) + " channels");
}

// Tries the sources in order of precedence: the requested format, the type's fixed one, the
// input's, then a preference list. The first two end in a return or a throw, while an unsuitable
// input format falls through to the list.
int chooseFormat(const OutputFormatRequest& request, const FileType& type) {
  if (request.sampleFormat) {
    if (!isSampleFormatName(*request.sampleFormat))
      throw ToolError("--format: unknown sample format '" + *request.sampleFormat + "' (choose one of " +
                      nameList() + ")");
    const std::string name = lowerCase(*request.sampleFormat);
    // Checked ahead of the search so that asking for pcm16 in an ".opus" file gets a message
    // naming the one format allowed.
    if (type.samples && sampleFormatName(*type.samples) != name)
      throw ToolError("--format: a " + typeName(type) + " file holds " + std::string(sampleFormatName(*type.samples)) +
                      " samples only");
    for (const SampleFormat& sample : kSampleFormats) {
      // Not stopping at the first name match matters for "pcm8": WAV refuses the signed code, and
      // the loop goes on to the unsigned one.
      if (sample.name != name || (type.samples && sample.code != *type.samples)) continue;
      if (canHold(type.code | sample.code, request)) return type.code | sample.code;
    }
    cannotHold(type, name, request);
  }
  if (type.samples) {
    if (!canHold(type.code | *type.samples, request))
      throw ToolError("a " + typeName(type) + " file cannot hold " + std::to_string(request.channels) + " channels");
    return type.code | *type.samples;
  }
  if (request.inputFormat) {
    const int sample = *request.inputFormat & SF_FORMAT_SUBMASK;
    const bool sameType = (*request.inputFormat & SF_FORMAT_TYPEMASK) == type.code;
    // A Vorbis input can stay Vorbis in an ".ogg" output but not in another type, whereas pcm16
    // may carry over to any type that holds it. Codes absent from kSampleFormats are not kept.
    const auto keepable = std::find_if(kSampleFormats.begin(), kSampleFormats.end(), [&](const SampleFormat& f) {
      return f.code == sample && (!f.lossy || sameType);
    });
    if (keepable != kSampleFormats.end() && canHold(type.code | sample, request)) return type.code | sample;
  }
  // Order is preference: WAV accepts float at once, while FLAC refuses it and gets 24-bit PCM.
  for (const int sample : {SF_FORMAT_FLOAT, SF_FORMAT_PCM_24, SF_FORMAT_VORBIS, SF_FORMAT_OPUS,
                           SF_FORMAT_MPEG_LAYER_III, SF_FORMAT_PCM_16}) {
    if (canHold(type.code | sample, request)) return type.code | sample;
  }
  throw ToolError("a " + typeName(type) + " file cannot hold " + std::to_string(request.channels) +
                  " channels at " + std::to_string(request.sampleRate) + " Hz");
}

// libsndfile's Opus encoder takes only the rates Opus itself runs at, and says so only once the
// file is opened.
void checkRate(int format, int sampleRate) {
  // Looks at the sample bits, so Opus reached through an "ogg" type is checked as well as "opus".
  if ((format & SF_FORMAT_SUBMASK) != SF_FORMAT_OPUS) return;
  constexpr std::array<int, 5> kOpusRates{8000, 12000, 16000, 24000, 48000};
  if (std::find(kOpusRates.begin(), kOpusRates.end(), sampleRate) == kOpusRates.end())
    throw ToolError("Opus runs at 8000, 12000, 16000, 24000 or 48000 Hz only, and the input is " +
                    std::to_string(sampleRate) + " Hz (resample it first, or choose another type)");
}

}  // namespace

const std::vector<FileType>& writableFileTypes() {
  // Built on the first call and unchanged afterwards, so the FileType pointers handed out by
  // findFileType stay valid.
  static const std::vector<FileType> types = readFileTypes();
  return types;
}

const FileType* findFileType(std::string_view spelling) {
  const std::string lower = lowerCase(spelling);
  // A leading dot selects the extension lookup; anything else is compared with the type names.
  const bool extension = lower.rfind('.', 0) == 0;
  for (const FileType& type : writableFileTypes()) {
    const std::vector<std::string>& extensions = type.extensions;
    if (extension ? std::find(extensions.begin(), extensions.end(), lower) != extensions.end() : type.name == lower)
      return &type;
  }
  return nullptr;
}

int chooseOutputFormat(const OutputFormatRequest& request) {
  const FileType* type = nullptr;
  if (request.fileType) {
    // The name test comes first because findFileType would also accept ".wav", which --type
    // refuses.
    type = isFileTypeName(*request.fileType) ? findFileType(*request.fileType) : nullptr;
    if (type == nullptr)
      throw ToolError("--type: unknown file type '" + *request.fileType + "' (choose one of " + fileTypeNames() + ")");
  } else if (request.path == "-") {
    throw ToolError("standard output has no name to tell its file type: give it with --type (one of " +
                    fileTypeNames() + ")");
  } else {
    // Only the part from the last dot counts, and a file called just ".wav" has no extension in
    // std::filesystem, so it ends in the error below.
    const std::string extension = request.path.extension().string();
    type = extension.empty() ? nullptr : findFileType(extension);
    if (type == nullptr)
      throw ToolError("cannot tell the output file type from the name '" + request.path.string() +
                      "' (it should end in one of " + extensionList() + ", or give the type with --type)");
  }
  // The header depends on the sample format, so it can be chosen only after chooseFormat has
  // returned.
  const int format = withWavHeader(chooseFormat(request, *type), request);
  checkRate(format, request.sampleRate);
  if (request.compression && !takesCompression(format))
    throw ToolError("--compression: a " + typeName(*type) + " file with " + std::string(sampleFormatName(format)) +
                    " samples has no compression level (FLAC, Ogg Vorbis, Opus and MP3 have)");
  return format;
}

bool isFileTypeName(std::string_view name) {
  return name.find('.') == std::string_view::npos && findFileType(name) != nullptr;
}

std::string fileTypeNames() {
  std::string list;
  for (const FileType& type : writableFileTypes()) list += (list.empty() ? "" : ", ") + type.name;
  return list;
}

bool isSampleFormatName(std::string_view name) { return findSampleFormat(name, 0) != nullptr; }

std::string sampleFormatNames() { return nameList(); }

std::string_view sampleFormatName(int format) {
  // Masking lets callers pass either a full format or a bare sample code; both 8-bit codes give
  // "pcm8".
  const int sample = format & SF_FORMAT_SUBMASK;
  for (const SampleFormat& f : kSampleFormats)
    if (f.code == sample) return f.name;
  return "other";
}

std::string fileTypeDescription(int format) {
  SF_FORMAT_INFO info{};
  // This query looks a type up by its code, not by list index, so the sample bits must be cleared
  // first. A failed lookup yields an empty string.
  info.format = format & SF_FORMAT_TYPEMASK;
  if (sf_command(nullptr, SFC_GET_FORMAT_INFO, &info, sizeof info) != 0 || info.name == nullptr) return "";
  return info.name;
}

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

bool takesCompression(int format) {
  // FLAC is recognised by file type because its samples carry ordinary PCM codes; the others are
  // told by their sample code, since an Ogg file may hold different encodings.
  if ((format & SF_FORMAT_TYPEMASK) == SF_FORMAT_FLAC) return true;
  const int sample = format & SF_FORMAT_SUBMASK;
  return sample == SF_FORMAT_VORBIS || sample == SF_FORMAT_OPUS || sample == SF_FORMAT_MPEG_LAYER_III;
}

}  // namespace ostrel::tool
