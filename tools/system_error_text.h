#pragma once
// System errors in the words a user would use: "the disk is full", not ENOSPC.

#include <string>

namespace ostrel::tool {

std::string systemErrorText(int error);

}  // namespace ostrel::tool
