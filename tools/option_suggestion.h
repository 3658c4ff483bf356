#pragma once
// The error for an option a command does not know: it names what was typed and, when the
// spelling is close to a known option (another case, a doubled or dropped letter, a single
// dash), suggests that one.

#include <span>
#include <string>
#include <string_view>

namespace ostrel::tool {

// typed: "--downrezz", or "--downrezz=0.2" (the value is left out of the message);
// knownOptions: the command's long options, "--downrez" and so on.
std::string unknownOptionMessage(std::string_view typed, std::span<const std::string> knownOptions,
                                 std::string_view helpCommand);

}  // namespace ostrel::tool
