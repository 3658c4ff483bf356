/*
 * Walks kParameters in table order for the lookup, where the first match wins and no match gives
 * nullopt, and for the comma-separated message list; option names are the table's names in lower
 * case.
 */
#include "tools/parameter_names.h"

#include "tools/letter_case.h"

namespace ostrel::tool {

std::string optionName(const ParameterSpec& parameter) {
  return lowerCase(parameter.name);
}

std::optional<ParameterIndex> findParameter(std::string_view name) {
  for (const ParameterSpec& parameter : kParameters) {
    if (equalIgnoringCase(name, parameter.name)) return parameter.index;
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
