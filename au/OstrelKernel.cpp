#include <cstddef>

#include "au/Ostrel.h"
#include "core/extended_dither.h"
#include "core/noise.h"
#include "core/parameters.h"
#include "core/processing_chain.h"

// Clears the whole state and draws a new seed from the process's rand sequence; the component
// resets its kernels in channel order, so channel 0 draws first.
void Ostrel::OstrelKernel::Reset() {
  state = ostrel::ChannelState{};
  phases = ostrel::StagePhases{};
  state.noiseWord = ostrel::seedNoiseWord();
}

// The silence flag is left as it came: the output counts as silent exactly when the input did.
void Ostrel::OstrelKernel::Process(const Float32* inSourceP, Float32* inDestP,
                                   UInt32 inFramesToProcess, UInt32 inNumChannels, bool&) {
  // Each read once, in this order; a change made during the call counts from the next one.
  const Float64 sampleRate = GetSampleRate();
  ostrel::ParameterValues values;
  values.downRez = GetParameter(ostrel::kParamA);
  values.bright = GetParameter(ostrel::kParamB);
  values.bassis = GetParameter(ostrel::kParamC);
  values.output = GetParameter(ostrel::kParamD);
  const ostrel::BlockCoefficients& c = coefficients.get(sampleRate, values);

  const ostrel::ExtendedPrecisionScope extendedPrecision;
  const ostrel::Channels<1> channel{&state};
  for (UInt32 k = 0; k < inFramesToProcess; ++k) {
    const std::size_t at = std::size_t{k} * inNumChannels;
    // The frame's input is read before its output is written: in place is safe.
    ostrel::Samples<1> x{static_cast<double>(inSourceP[at])};
    ostrel::runChain(x, channel, phases, c);
    inDestP[at] = ostrel::addExtendedOutputDither(x[0], state.noiseWord);
  }
}
