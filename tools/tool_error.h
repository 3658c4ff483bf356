#pragma once
// A failure that the renderer reports as one line on standard error, with a non-zero exit.

#include <stdexcept>

namespace ostrel::tool {

class ToolError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace ostrel::tool
