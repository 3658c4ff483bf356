#pragma once
// `ostrel render`: a file (or the demo signal) through one plug-in instance into a new file.

#include <ostream>

#include "tools/render_options.h"
#include "tools/render_report.h"

namespace ostrel::tool {

// Throws a ToolError on any failure, after which the output file is as it was before. Warnings
// (an automation line that has no effect or overrides an option) go to `warnings`. The caller
// holds an InterruptCleanup for the whole of it, so that a signal never leaves a temporary file.
RenderReport render(const RenderOptions& options, std::ostream& warnings);

}  // namespace ostrel::tool
