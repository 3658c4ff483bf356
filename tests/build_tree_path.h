#pragma once
// A path in the build tree as the test program's own system spells it. The build tree's paths
// are Unix ones; the Windows test programs run under wine, which shows the Unix root as drive Z:.

#include <string>

namespace buildtree {

inline std::string systemPath(std::string path) {
#ifdef _WIN32
  if (!path.empty() && path.front() == '/') path = "Z:" + path;
  for (char& c : path)
    if (c == '/') c = '\\';
#endif
  return path;
}

}  // namespace buildtree
