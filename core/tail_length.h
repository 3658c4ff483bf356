#pragma once
// How long the output rings on after the input stops, for the hosts that ask (the Audio Unit's
// tail time, the VST 3 and CLAP tails), so a host that trusts the answer never cuts the decay.

#include "core/parameters.h"

namespace ostrel {

// Seconds that bound the decay for these values at this rate; finite for any input.
double tailSeconds(const ParameterValues& values, double sampleRate);

}  // namespace ostrel
