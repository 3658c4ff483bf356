#include "au/Ostrel.h"
#include "core/channel_processor.h"
#include "core/noise.h"

// Clears the whole state and draws a new seed from the process's rand sequence; the component
// resets its kernels in channel order, so channel 0 draws first.
void Ostrel::OstrelKernel::Reset() {
  state = ostrel::ChannelState{};
  phases = ostrel::StagePhases{};
  state.noiseWord = ostrel::seedNoiseWord();
}

// The silence flag is left as it came: the output counts as silent exactly when the input did.
void Ostrel::OstrelKernel::Process(const Float32* inSourceP, Float32* inDestP,
                                   UInt32 inFramesToProcess, bool&) AUSDK_RTSAFE {
  // Each read once, in this order; a change made during the call counts from the next one.
  const Float64 sampleRate = GetSampleRate();
  const ostrel::BlockCoefficients& c = coefficients.get(sampleRate, parameterValues(*this));

  // The SDK hands every kernel a buffer of its own channel (it refuses interleaved formats of
  // more than one channel), so frames lie one sample apart. Each frame is read before it is
  // written, so in place is safe.
  constexpr std::uint32_t kStride = 1;
  ostrel::processChannel(state, phases, c, inSourceP, inDestP, inFramesToProcess, kStride,
                         vectorPath);
}
