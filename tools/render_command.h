#pragma once
// `ostrel render`: a file (or the demo signal) through one plug-in instance into a new file.

#include "tools/render_options.h"
#include "tools/render_report.h"

namespace ostrel::tool {

// Throws a ToolError on any failure, after which the output file is as it was before.
RenderReport render(const RenderOptions& options);

}  // namespace ostrel::tool
