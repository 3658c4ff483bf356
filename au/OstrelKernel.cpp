#include <cstdint>
#include <cstring>
#include <functional>

#include "au/Ostrel.h"
#include "core/channel_pair_processor.h"
#include "core/channel_processor.h"
#include "core/noise.h"

// Clears the whole state and draws a new seed from the process's rand sequence; the component
// resets its kernels in channel order, so channel 0 draws first.
void Ostrel::OstrelKernel::Reset() {
  state = ostrel::ChannelState{};
  phases = ostrel::StagePhases{};
  state.noiseWord = ostrel::seedNoiseWord();
}

// Each read once, in this order; a change made during the call counts from the next one.
const ostrel::BlockCoefficients& Ostrel::OstrelKernel::readCoefficients() AUSDK_RTSAFE {
  const Float64 sampleRate = GetSampleRate();
  return coefficients.get(sampleRate, parameterValues(*this));
}

// The silence flag is left as it came: the output counts as silent exactly when the input did.
void Ostrel::OstrelKernel::Process(const Float32* inSourceP, Float32* inDestP,
                                   UInt32 inFramesToProcess, bool&) AUSDK_RTSAFE {
  const ostrel::BlockCoefficients& c = readCoefficients();
  // The SDK hands every kernel a buffer of its own channel (it refuses interleaved formats of
  // more than one channel), so frames lie one sample apart. Each frame is read before it is
  // written, so in place is safe.
  constexpr std::uint32_t kStride = 1;
  ostrel::processChannel(state, phases, c, inSourceP, inDestP, inFramesToProcess, kStride,
                         vectorPath);
}

namespace {

// Whether n floats from a and n floats from b share any address.
bool overlap(const Float32* a, const Float32* b, UInt32 n) {
  const std::less<const Float32*> before;
  return before(a, b + n) && before(b, a + n);
}

}  // namespace

// Kernels are reset together and handed the same frames, so their phases move in step; the
// pair shares one set of phases on that ground alone, and checks it, bit for bit. The next kernel's own
// reading of the parameters would be this one's, made a moment later; one reading serves both.
// Kernel by kernel, the first channel's output is written before the second channel is read,
// so buffers shared across the two channels would give other output in one pass.
bool Ostrel::OstrelKernel::ProcessPair(OstrelKernel& next, const Float32* inSourceP,
                                       const Float32* inNextSourceP, Float32* inDestP,
                                       Float32* inNextDestP,
                                       UInt32 inFramesToProcess) AUSDK_RTSAFE {
  const UInt32 n = inFramesToProcess;
  if (std::memcmp(&phases, &next.phases, sizeof phases) != 0 || overlap(inDestP, inNextSourceP, n) ||
      overlap(inDestP, inNextDestP, n) || overlap(inSourceP, inNextDestP, n))
    return false;
  const ostrel::BlockCoefficients& c = readCoefficients();
  ostrel::processChannelPair(state, next.state, phases, c, {inSourceP, inNextSourceP},
                             {inDestP, inNextDestP}, n, vectorPath);
  next.phases = phases;
  return true;
}
