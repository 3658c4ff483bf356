#pragma once
// Did-you-mean for what a user mistypes: options, commands, automation parameter names. When
// the spelling is close to one known name (another case, a doubled or dropped letter, a single
// dash), that one is suggested.

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace ostrel::tool {

// The one name of `known` nearest to `typed`, ignoring case, if it is near enough to be what
// was meant; as `known` spells it.
std::optional<std::string> closestName(std::string_view typed, std::span<const std::string> known);

// " (the commands are render and info)" becomes "; did you mean 'render'?" where one is close.
std::string suggestionOr(std::string_view typed, std::span<const std::string> known, std::string_view otherwise);

// typed: "--downrezz", or "--downrezz=0.2" (the value is left out of the message);
// knownOptions: the command's long options, "--downrez" and so on.
std::string unknownOptionMessage(std::string_view typed, std::span<const std::string> knownOptions,
                                 std::string_view helpCommand);

}  // namespace ostrel::tool
