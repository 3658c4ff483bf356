#pragma once
// Splits a command's arguments into options and operands, as POSIX tools do: "--name VALUE",
// "--name=VALUE", short flags such as "-q", "--" ending the options, and "-" alone an operand
// (standard input or output). An option that takes a value takes the next argument whatever it
// looks like, so "--output -0.1" reaches the value check.

#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel::tool {

struct OptionSpec {
  std::string name;       // "--block"
  std::string shortName;  // "-q", or empty
  std::string valueName;  // "N"; empty for a flag
  std::string help;
};

struct ParsedArguments {
  std::map<std::string, std::string, std::less<>> options;  // by long name; flags map to ""
  std::vector<std::string> operands;

  bool has(std::string_view name) const { return options.find(name) != options.end(); }
  const std::string& value(std::string_view name) const { return options.find(name)->second; }
};

// Throws a UsageError for an unknown option (naming the closest known one when the spelling is
// near), and for an option whose value is missing. A repeated option keeps its last value.
ParsedArguments parseArguments(std::span<const std::string> arguments, std::span<const OptionSpec> options,
                               std::string_view helpCommand);

// The options as an aligned list for --help, one per line.
std::string optionHelp(std::span<const OptionSpec> options);

}  // namespace ostrel::tool
