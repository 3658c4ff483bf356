#include "core/tail_length.h"

namespace ostrel {

double tailSeconds(const ParameterValues& /*values*/, double /*sampleRate*/) { return 0.0; }

}  // namespace ostrel
