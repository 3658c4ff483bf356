#pragma once
// What an output file keeps of its input besides the samples: the string tags (title, artist,
// comment, date, ...) and the channel layout.

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace ostrel::tool {

struct SoundMetadata {
  std::vector<std::pair<int, std::string>> tags;  // SF_STR_* and its text, in SF_STR_* order
  std::vector<int> channelMap;                     // SF_CHANNEL_MAP_* per channel; empty if none
  std::optional<int> ambisonic;                    // SF_AMBISONIC_B_FORMAT for a B-format WAV
};

}  // namespace ostrel::tool
