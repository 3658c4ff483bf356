#include "tools/output_format.h"

#include <algorithm>
#include <cctype>

#include "tools/tool_error.h"

namespace ostrel::tool {

namespace {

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

}  // namespace

int chooseOutputFormat(const OutputFormatRequest& request) {
  const std::string extension = lowerCase(request.path.extension().string());
  const auto type = std::find_if(kFileTypes.begin(), kFileTypes.end(),
                                 [&](const NamedFormat& f) { return f.name == extension; });
  if (type == kFileTypes.end())
    throw ToolError("cannot tell the output file type from the name '" + request.path.string() +
                    "' (it should end in one of " + nameList(kFileTypes) + ")");

  if (request.sampleFormat) {
    bool known = false;
    for (const NamedFormat& sample : kSampleFormats) {
      if (sample.name != *request.sampleFormat) continue;
      known = true;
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
    const int format = type->code | (*request.inputFormat & SF_FORMAT_SUBMASK);
    if (canHold(format, request)) return format;
  }
  for (const int sample : {SF_FORMAT_FLOAT, SF_FORMAT_PCM_24, SF_FORMAT_VORBIS, SF_FORMAT_PCM_16}) {
    if (canHold(type->code | sample, request)) return type->code | sample;
  }
  throw ToolError("a " + std::string(type->name) + " file cannot hold " +
                  std::to_string(request.channels) + " channels at " +
                  std::to_string(request.sampleRate) + " Hz");
}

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
