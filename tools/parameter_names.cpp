/*
 * Derives option names, a lookup and a list for messages from kParameters, so a new table entry
 * needs no change here.
 */
#include "tools/parameter_names.h"

#include <algorithm>
#include <cctype>

namespace ostrel::tool {

namespace {

// std::tolower is undefined for negative values other than EOF, so a signed char goes through
// unsigned char first.
char lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

}  // namespace

std::string optionName(const ParameterSpec& parameter) {
  std::string name(parameter.name);
  std::transform(name.begin(), name.end(), name.begin(), lower);
  return name;
}

std::optional<ParameterIndex> findParameter(std::string_view name) {
  for (const ParameterSpec& parameter : kParameters) {
    // Giving both ends compares the lengths too: "bri" does not match "Bright".
    if (std::equal(name.begin(), name.end(), parameter.name.begin(), parameter.name.end(),
                   [](char a, char b) { return lower(a) == lower(b); }))
      return parameter.index;
  }
  return std::nullopt;
}

std::string parameterNameList() {
  std::string list;
  for (const ParameterSpec& parameter : kParameters) {
    if (!list.empty()) list += ", ";
    list += parameter.name;
  }
  return list;
}

}  // namespace ostrel::tool
