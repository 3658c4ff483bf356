#pragma once
// Failures that the renderer reports as one line on standard error, with a non-zero exit.

#include <stdexcept>

namespace ostrel::tool {

// The work failed: exit status 1.
class ToolError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The command line is wrong: exit status 2.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace ostrel::tool
