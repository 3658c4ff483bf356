/*
 * Sorts arguments into operands and options by a table of OptionSpec entries, and lays out such a
 * table as help text. An option is cut at its first '=' and looked up, then stored under its long
 * name, whichever spelling was typed. An unknown name is compared with the long names to suggest
 * one in the UsageError. Values are kept as text, unchecked.
 */
#include "tools/command_line.h"

#include <algorithm>
#include <cctype>
#include <optional>

#include "tools/tool_error.h"

namespace ostrel::tool {

namespace {

std::string lowerCase(std::string_view text) {
  std::string lower(text);
  // tolower is undefined for most negative values, which a plain char can hold, hence the unsigned
  // char.
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lower;
}

// Insertions, deletions and substitutions that turn one spelling into the other.
std::size_t editDistance(std::string_view a, std::string_view b) {
  // One row of the usual table is enough: after pass i, row[j] is the distance from the first i
  // characters of `a` to the first j of `b`. `diagonal` keeps the previous row's entry at j - 1,
  // which has been overwritten by the time it is needed.
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t above = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

// The one known option nearest to a mistyped one, if it is near enough to be what was meant:
// a different case, a doubled or dropped letter, a single dash.
std::optional<std::string_view> closestOption(std::string_view typed, std::span<const OptionSpec> options) {
  const std::string lower = lowerCase(typed);
  constexpr std::size_t kFarthest = 2;
  std::optional<std::string_view> best;
  std::size_t bestDistance = kFarthest + 1;
  bool tie = false;
  for (const OptionSpec& option : options) {
    const std::size_t distance = editDistance(lower, option.name);
    if (distance < bestDistance) {
      best = option.name;
      bestDistance = distance;
      tie = false;
    } else if (distance == bestDistance) {
      tie = true;
    }
  }
  // The distance must be under half the typed length, dashes included: '--blok' is 1 away from
  // '--block' and 2 < 6, so that is suggested, while a two-character '-x' would need an exact
  // match. When nothing is within 2, `best` is still empty.
  if (tie || bestDistance * 2 >= typed.size()) return std::nullopt;
  return best;
}

const OptionSpec* findOption(std::string_view name, std::span<const OptionSpec> options) {
  for (const OptionSpec& option : options)
    if (option.name == name || (!option.shortName.empty() && option.shortName == name)) return &option;
  return nullptr;
}

}  // namespace

ParsedArguments parseArguments(std::span<const std::string> arguments, std::span<const OptionSpec> options,
                               std::string_view helpCommand) {
  ParsedArguments parsed;
  bool optionsEnded = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    // The empty test must come before front(), which is undefined on an empty string. A second
    // '--' also lands here, as an operand.
    if (optionsEnded || argument == "-" || argument.empty() || argument.front() != '-') {
      parsed.operands.push_back(argument);
      continue;
    }
    if (argument == "--") {
      optionsEnded = true;
      continue;
    }
    const std::size_t equals = argument.find('=');
    const std::string name = argument.substr(0, equals);
    const OptionSpec* option = findOption(name, options);
    if (option == nullptr) {
      std::string message = "unknown option '" + name + "'";
      if (const std::optional<std::string_view> meant = closestOption(name, options))
        message += "; did you mean '" + std::string(*meant) + "'?";
      else
        message += " (" + std::string(helpCommand) + " lists the options)";
      throw UsageError(message);
    }
    if (option->valueName.empty()) {
      if (equals != std::string::npos) throw UsageError(std::string(option->name) + " takes no value");
      parsed.options[std::string(option->name)] = "";
    } else if (equals != std::string::npos) {
      // '--name=' gives an empty value, which does not count as a missing one.
      parsed.options[std::string(option->name)] = argument.substr(equals + 1);
    } else if (i + 1 < arguments.size()) {
      // Stepping i keeps the value from being parsed again as an argument of its own.
      parsed.options[std::string(option->name)] = arguments[++i];
    } else {
      throw UsageError(std::string(option->name) + " needs a value (" + std::string(option->name) + " " +
                       std::string(option->valueName) + ")");
    }
  }
  return parsed;
}

std::string optionHelp(std::span<const OptionSpec> options) {
  const auto spelling = [](const OptionSpec& option) {
    // Four blanks stand in for '-q, ', so that the long names line up.
    std::string text = option.shortName.empty() ? std::string(4, ' ') : option.shortName;
    if (!option.shortName.empty()) text += ", ";
    text += option.name;
    if (!option.valueName.empty()) {
      text += ' ';
      text += option.valueName;
    }
    return text;
  };
  std::size_t width = 0;
  for (const OptionSpec& option : options) width = std::max(width, spelling(option).size());
  std::string text;
  for (const OptionSpec& option : options) {
    const std::string left = spelling(option);
    // Padded to the widest spelling plus 2: with a width of 15, '    --block N' (13 characters)
    // gets 4 blanks.
    text += "  " + left + std::string(width - left.size() + 2, ' ') + std::string(option.help) + "\n";
  }
  return text;
}

}  // namespace ostrel::tool
