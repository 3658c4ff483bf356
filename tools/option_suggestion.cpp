/*
 * Builds the tail of an error message for a mistyped name. unknownOptionMessage cuts off any value
 * and passes the bare name to suggestionOr, which appends either the winner of closestName or the
 * caller's fallback text.
 */
#include "tools/option_suggestion.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "tools/letter_case.h"

namespace ostrel::tool {

namespace {

// Insertions, deletions and substitutions that turn one spelling into the other.
std::size_t editDistance(std::string_view a, std::string_view b) {
  // One row of the edit table is enough: after pass i, row[j] is the distance from the first i
  // characters of a to the first j of b.
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      // Saved before it is overwritten, since the next column needs the previous row's value as
      // its diagonal.
      const std::size_t above = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

}  // namespace

std::optional<std::string> closestName(std::string_view typed, std::span<const std::string> known) {
  const std::string lower = lowerCase(typed);
  constexpr std::size_t kFarthest = 2;
  std::optional<std::string> best;
  std::size_t bestDistance = kFarthest + 1;
  bool tie = false;
  for (const std::string& option : known) {
    const std::size_t distance = editDistance(lower, lowerCase(option));
    if (distance < bestDistance) {
      best = option;
      bestDistance = distance;
      tie = false;
    } else if (distance == bestDistance) {
      // Two names equally near give no suggestion, unless a later one is nearer still.
      tie = true;
    }
  }
  // Fewer than half the typed characters may be wrong: "rendr" is 1 from "render" and 2 < 5
  // passes, while a two-letter word with one error is refused.
  if (tie || bestDistance * 2 >= typed.size()) return std::nullopt;
  return best;
}

std::string suggestionOr(std::string_view typed, std::span<const std::string> known, std::string_view otherwise) {
  if (const std::optional<std::string> meant = closestName(typed, known)) return "; did you mean '" + *meant + "'?";
  return std::string(otherwise);
}

std::string unknownOptionMessage(std::string_view typed, std::span<const std::string> knownOptions,
                                 std::string_view helpCommand) {
  // Without '=' find gives npos, and substr then keeps the whole text.
  const std::string_view name = typed.substr(0, typed.find('='));
  std::string message = "unknown option '" + std::string(name) + "'";
  return message + suggestionOr(name, knownOptions, " (" + std::string(helpCommand) + " lists the options)");
}

}  // namespace ostrel::tool
