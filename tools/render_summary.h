#pragma once
// The one line printed at the end of a render: frames, duration, peak and RMS in and out, and
// how much faster than real time it ran.

#include <string>

#include "tools/render_report.h"

namespace ostrel::tool {

std::string summaryLine(const RenderReport& report);

}  // namespace ostrel::tool
