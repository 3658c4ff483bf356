#pragma once
// The renderer's view of the parameter table: option names and lookup by name, both derived
// from core/parameters.h so that no second list of names exists.

#include <optional>
#include <string>
#include <string_view>

#include "core/parameters.h"

namespace ostrel::tool {

// "DownRez" -> "downrez": the command-line option is "--" followed by this.
std::string optionName(const ParameterSpec& parameter);

// Case-insensitive: "bright", "Bright" and "BRIGHT" all name kParamB.
std::optional<ParameterIndex> findParameter(std::string_view name);

// "DownRez, Bright, Bassis, Output", for error messages.
std::string parameterNameList();

}  // namespace ostrel::tool
