// A hostile VST 2 host, driven by a seeded random generator: it opens the built plug-in through
// VSTPluginMain and sends random opcodes, indexes, values, pointers (null, or buffers of the size
// the interface implies), chunks of random sizes, parameters and sample rates from the whole float
// range, block sizes, and processing calls of 0, 1, odd and over-declared frame counts in both
// precisions, in place and not. After every call it checks what a host may rely on:
// - text answers stay within their limits, and calls that answer no text write nothing;
// - processing writes nothing past the frame count and leaves the input alone when out of place;
// - the output is finite: always on the double path, and on the single-precision path for an
//   instance that has only had input within -1..1 and an Output of at most 1e30;
// - no output is subnormal unless the level alone put it there: an Output value so small (below
//   about 1e-30 for a full-scale signal) that it scales the chain's normal output into the
//   subnormal range, which is the design;
// - a save holds exactly the four values, and a restore stores them clamped to 0..1.
// A crash or a sanitizer report ends the run. On failure it prints how to repeat the run.
//
//   vst2_fuzz [--seed N] [--seconds S] [--calls N] [--plugin PATH | --plugin baseline-shell]
//
// Without --seed it draws one and prints it; --calls stops after that many calls instead.

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "baseline_shell.h"
#include "fuzz_session.h"
#include "sweep_plan.h"
#include "vst2_probe_host.h"

namespace probe {
namespace {

constexpr std::size_t kTextBuffer = 512;
constexpr unsigned char kSentinel = 0xA5;
constexpr std::size_t kGuardFrames = 16;
constexpr float kFloatGuard = -12345.5f;
constexpr double kDoubleGuard = -12345.25;

class Random : public FuzzRandom {
 public:
  using FuzzRandom::FuzzRandom;

  // A parameter value: mostly within 0..1, otherwise anything a float can hold.
  float parameter() {
    constexpr float inf = std::numeric_limits<float>::infinity();
    switch (below(12)) {
      case 0:
        return std::numeric_limits<float>::quiet_NaN();
      case 1:
        return chance(0.5) ? inf : -inf;
      case 2:
        return chance(0.5) ? std::numeric_limits<float>::max() : -std::numeric_limits<float>::max();
      case 3:
        return std::bit_cast<float>(static_cast<std::uint32_t>(bits()));
      case 4:
        return static_cast<float>(uniform(-2.0, 2.0));
      case 5:
        return static_cast<float>(below(2));
      case 6:
        return std::ldexp(1.0f, -static_cast<int>(below(150)));  // down to the subnormals
      default:
        return static_cast<float>(uniform(0.0, 1.0));
    }
  }

  float sampleRate() {
    switch (below(8)) {
      case 0:
        return std::bit_cast<float>(static_cast<std::uint32_t>(bits()));
      case 1:
        return static_cast<float>(uniform(-1e6, 1e6));
      case 2:
        return static_cast<float>(uniform(1.0, 11025.0));
      default: {
        const float common[] = {11025, 22050, 32000, 44100, 48000, 88200, 96000, 176400, 192000};
        return common[below(std::size(common))];
      }
    }
  }

  std::int32_t frames(std::int32_t declared) {
    switch (below(10)) {
      case 0:
        return 0;
      case 1:
        return 1;
      case 2:
        return -static_cast<std::int32_t>(below(1000));
      case 3:
        return declared + 1 + static_cast<std::int32_t>(below(4096));  // more than declared
      case 4:
        return static_cast<std::int32_t>(2 * below(2048) + 1);  // odd
      default:
        return 1 + static_cast<std::int32_t>(below(static_cast<std::uint64_t>(
                       std::clamp(declared, 1, 8192))));
    }
  }

  // An input sample: within -1..1 unless the instance takes hostile input.
  double sample(bool hostile) {
    if (hostile && chance(0.01)) {
      switch (below(6)) {
        case 0:
          return std::numeric_limits<double>::quiet_NaN();
        case 1:
          return chance(0.5) ? HUGE_VAL : -HUGE_VAL;
        case 2:
          return uniform(-1.0, 1.0) * std::numeric_limits<double>::max();
        case 3:
          return uniform(-1.0, 1.0) * std::numeric_limits<float>::max();
        case 4:
          return std::ldexp(uniform(-1.0, 1.0), -1074 + static_cast<int>(below(1100)));
        default:
          return uniform(-1e6, 1e6);
      }
    }
    switch (below(20)) {
      case 0:
        return 0.0;
      case 1:
        return std::ldexp(uniform(-1.0, 1.0), -static_cast<int>(below(160)));  // near zero
      default:
        return uniform(-1.0, 1.0);
    }
  }
};

struct Limits {
  std::int32_t opcode;
  std::size_t limit;  // the text's characters; N + 1 bytes may be written
};

// The text answers and their limits.
constexpr Limits kTextAnswers[] = {
    {vst2::effGetProgramName, 24}, {vst2::effGetParamLabel, 8},      {vst2::effGetParamDisplay, 8},
    {vst2::effGetParamName, 8},    {vst2::effGetProgramNameIndexed, 24}, {vst2::effGetEffectName, 32},
    {vst2::effGetVendorString, 64}, {vst2::effGetProductString, 64},
};

// Opcodes whose pointer is text the host gives, zero-terminated.
bool readsText(std::int32_t opcode) {
  return opcode == vst2::effSetProgramName || opcode == vst2::effCanDo ||
         opcode == vst2::effString2Parameter;
}

float clampToUnit(float v) {
  if (v < 0.0f) return 0.0f;
  return v > 1.0f ? 1.0f : v;
}

std::uint32_t bitsOf(float v) { return std::bit_cast<std::uint32_t>(v); }

class Fuzzer final : public FuzzSession {
 public:
  Fuzzer(const Vst2Library& library, std::uint64_t seed) : library_(library), random_(seed) {}

 private:
  // One instance from open to close, with a few thousand random calls.
  bool session() override {
    const std::unique_ptr<Vst2Instance> effect = std::make_unique<Vst2Instance>(library_);
    ++instances_;
    hostile_ = random_.chance(0.5);
    clean_ = true;
    declaredBlock_ = 1024;
    sampleRate_ = 44100.0f;
    note("open, " + std::string(hostile_ ? "hostile" : "in-range") + " input");
    if (random_.chance(0.8)) {  // the usual start; the rest begin processing without it
      declaredBlock_ = static_cast<std::int32_t>(1 + random_.below(4096));
      sampleRate_ = random_.sampleRate();
      effect->start(sampleRate_, declaredBlock_);
    }
    const std::uint64_t length = 1 + random_.below(3000);
    for (std::uint64_t i = 0; i < length && !done(); ++i) {
      ++calls_;
      if (!oneCall(*effect)) return false;
    }
    ++calls_;
    note("close");
    return true;
  }

  bool oneCall(const Vst2Instance& effect) {
    switch (random_.below(10)) {
      case 0:
      case 1:
        return parameterCall(effect);
      case 2:
        return chunkCall(effect);
      case 3:
      case 4:
        return dispatcherCall(effect);
      default:
        return processCall(effect);
    }
  }

  bool parameterCall(const Vst2Instance& effect) {
    const auto index = static_cast<std::int32_t>(random_.chance(0.9) ? random_.below(4)
                                                                      : random_.bits());
    if (random_.chance(0.7)) {
      const float value = random_.parameter();
      note("setParameter(" + std::to_string(index) + ", " + show(value) + ")");
      const auto before = parameters(effect);
      effect.setParameter(index, value);
      auto expected = before;
      if (index >= 0 && index < 4) expected[static_cast<std::size_t>(index)] = value;
      return expectParameters(effect, expected, "after setParameter");
    }
    note("getParameter(" + std::to_string(index) + ")");
    const float v = effect.getParameter(index);
    if (index < 0 || index >= 4) return check(v == 0.0f && !std::signbit(v), "getParameter of an unknown index is not 0");
    return true;
  }

  bool chunkCall(const Vst2Instance& effect) {
    const auto before = parameters(effect);
    if (random_.chance(0.5)) {
      void* block = nullptr;
      const bool nullSlot = random_.chance(0.05);
      note(std::string("effGetChunk") + (nullSlot ? " with a null slot" : ""));
      const auto size = effect.dispatch(vst2::effGetChunk, static_cast<std::int32_t>(random_.below(2)),
                                        0, nullSlot ? nullptr : &block);
      if (nullSlot) return check(size == 0, "effGetChunk with a null slot answered a size");
      if (!check(size == 16 && block != nullptr, "effGetChunk gave no 16-byte block")) return false;
      unsigned char bytes[16];
      std::memcpy(bytes, block, 16);
      for (std::size_t p = 0; p < 4; ++p) {
        std::uint32_t b = 0;
        for (std::size_t k = 0; k < 4; ++k) b |= static_cast<std::uint32_t>(bytes[p * 4 + k]) << (8 * k);
        if (!check(b == bitsOf(before[p]), "a save does not hold the value of parameter " + std::to_string(p)))
          return false;
      }
      return true;
    }
    // A restore of random bytes, of a random size; the value says at most what was handed over,
    // or for a large block anything from 16 up.
    const std::size_t size = random_.chance(0.7) ? 16 : random_.below(64);
    std::vector<unsigned char> bytes(std::max<std::size_t>(size, 1));
    for (auto& b : bytes) b = static_cast<unsigned char>(random_.bits());
    if (size >= 16 && random_.chance(0.5)) {  // mostly values a save could have held
      for (std::size_t p = 0; p < 4; ++p) {
        const auto b = bitsOf(random_.parameter());
        for (std::size_t k = 0; k < 4; ++k) bytes[p * 4 + k] = static_cast<unsigned char>(b >> (8 * k));
      }
    }
    std::intptr_t value = static_cast<std::intptr_t>(size);
    if (size >= 16 && random_.chance(0.1)) value = static_cast<std::intptr_t>(random_.bits() >> 2);
    const bool nullBlock = random_.chance(0.05);
    note("effSetChunk of " + std::to_string(size) + " bytes, value " + std::to_string(value) +
         (nullBlock ? ", null block" : ""));
    effect.dispatch(vst2::effSetChunk, static_cast<std::int32_t>(random_.below(2)), value,
                    nullBlock ? nullptr : bytes.data());
    auto expected = before;
    if (!nullBlock && size >= 16 && value >= 16) {
      for (std::size_t p = 0; p < 4; ++p) {
        std::uint32_t b = 0;
        for (std::size_t k = 0; k < 4; ++k) b |= static_cast<std::uint32_t>(bytes[p * 4 + k]) << (8 * k);
        expected[p] = clampToUnit(std::bit_cast<float>(b));
      }
    }
    return expectParameters(effect, expected, "after effSetChunk");
  }

  bool dispatcherCall(const Vst2Instance& effect) {
    // Mostly the opcodes an effect knows, sometimes anything; never effClose, which ends the
    // session, and effGetChunk/effSetChunk, which have their own calls.
    std::int32_t opcode = static_cast<std::int32_t>(random_.below(90));
    if (random_.chance(0.05)) opcode = static_cast<std::int32_t>(random_.bits());
    if (opcode == vst2::effClose || opcode == vst2::effGetChunk || opcode == vst2::effSetChunk)
      opcode = vst2::effGetVendorVersion;
    const auto index = static_cast<std::int32_t>(random_.chance(0.8) ? random_.below(6) - 1
                                                                      : random_.bits());
    std::intptr_t value = static_cast<std::intptr_t>(random_.chance(0.8) ? random_.below(8192)
                                                                          : random_.bits());
    float opt = random_.chance(0.5) ? random_.sampleRate() : random_.parameter();
    if (opcode == vst2::effSetBlockSize && random_.chance(0.7)) value = 1 + random_.below(4096);

    std::vector<unsigned char> buffer(kTextBuffer, kSentinel);
    const bool nullPointer = random_.chance(0.1);
    std::string text;
    if (readsText(opcode)) {
      const std::size_t length = random_.below(300);
      for (std::size_t i = 0; i < length; ++i) text += static_cast<char>(1 + random_.below(255));
      if (opcode == vst2::effCanDo && random_.chance(0.5)) {
        const char* known[] = {"plugAsSend", "plugAsChannelInsert", "x2in2out", "receiveVstMidiEvent", ""};
        text = known[random_.below(std::size(known))];
      }
      std::memcpy(buffer.data(), text.c_str(), text.size() + 1);
    }
    const std::vector<unsigned char> given = buffer;
    void* ptr = nullPointer ? nullptr : buffer.data();
    note("dispatcher(" + std::to_string(opcode) + ", " + std::to_string(index) + ", " +
         std::to_string(value) + ", " + (nullPointer ? "null" : "buffer") + ", " + show(opt) + ")");
    const auto before = parameters(effect);
    const auto answer = effect.dispatch(opcode, index, value, ptr, opt);
    if (opcode == vst2::effSetSampleRate) sampleRate_ = opt;
    if (opcode == vst2::effSetBlockSize) declaredBlock_ = static_cast<std::int32_t>(std::clamp<std::intptr_t>(value, 0, 1 << 20));
    if (!expectParameters(effect, before, "after a dispatcher call")) return false;
    if (opcode == vst2::effCanDo && !nullPointer && !check(answer == 1 || answer == -1, "effCanDo answered " + std::to_string(answer)))
      return false;
    if (nullPointer) return true;

    std::size_t writable = 0;  // bytes the call may write
    for (const Limits& l : kTextAnswers)
      if (l.opcode == opcode) writable = l.limit + 1;
    if (writable == 0)
      return check(buffer == given, "opcode " + std::to_string(opcode) + " wrote into the host's buffer");
    if (!check(std::equal(buffer.begin() + static_cast<std::ptrdiff_t>(writable), buffer.end(),
                          given.begin() + static_cast<std::ptrdiff_t>(writable)),
               "opcode " + std::to_string(opcode) + " wrote past its limit"))
      return false;
    const bool untouched = std::equal(buffer.begin(), buffer.end(), given.begin());
    const bool terminated =
        std::find(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(writable), 0) !=
        buffer.begin() + static_cast<std::ptrdiff_t>(writable);
    return check(untouched || terminated, "opcode " + std::to_string(opcode) + " left its text unterminated");
  }

  bool processCall(const Vst2Instance& effect) {
    const std::int32_t frames = random_.frames(declaredBlock_);
    const bool doublePath = random_.chance(0.5);
    const bool inPlace = random_.chance(0.3);
    const auto p = parameters(effect);
    note(std::string(doublePath ? "processDoubleReplacing(" : "processReplacing(") +
         std::to_string(frames) + (inPlace ? ", in place)" : ")") + " with " + show(p[0]) + ", " +
         show(p[1]) + ", " + show(p[2]) + ", " + show(p[3]) + " at " + show(sampleRate_) + " Hz");
    return doublePath ? process<double>(effect, frames, inPlace)
                      : process<float>(effect, frames, inPlace);
  }

  template <class Sample>
  bool process(const Vst2Instance& effect, std::int32_t frames, bool inPlace) {
    constexpr Sample guard = std::is_same_v<Sample, float> ? kFloatGuard : kDoubleGuard;
    const std::size_t n = static_cast<std::size_t>(std::max(frames, 0));
    std::array<std::vector<Sample>, 2> in, out;
    bool inRange = true;
    for (std::size_t c = 0; c < 2; ++c) {
      in[c].assign(n + kGuardFrames, guard);
      out[c].assign(n + kGuardFrames, guard);
      for (std::size_t i = 0; i < n; ++i) {
        in[c][i] = static_cast<Sample>(random_.sample(hostile_));
        if (!(std::fabs(in[c][i]) <= 1)) inRange = false;
      }
    }
    if (!inRange) clean_ = false;
    const std::array<std::vector<Sample>, 2> given = in;
    Sample* inputs[2] = {in[0].data(), in[1].data()};
    Sample* outputs[2] = {out[0].data(), out[1].data()};
    if (inPlace) outputs[0] = inputs[0], outputs[1] = inputs[1];
    const float level = effect.getParameter(3);
    if (std::is_same_v<Sample, float> && !inPlace && random_.chance(0.02)) {
      // The deprecated accumulating entry: this effect does not take it, so nothing is written.
      effect.record()->process(effect.record(), reinterpret_cast<float**>(inputs),
                               reinterpret_cast<float**>(outputs), frames);
      for (std::size_t c = 0; c < 2; ++c)
        if (!std::all_of(out[c].begin(), out[c].end(), [&](Sample s) { return s == guard; }))
          return check(false, "the deprecated process call wrote output");
      return true;
    }
    effect.process(inputs, outputs, frames);
    frames_ += n;

    const bool finiteExpected =
        std::is_same_v<Sample, double> || (clean_ && !(std::fabs(level) > 1e30f));
    for (std::size_t c = 0; c < 2; ++c) {
      const std::vector<Sample>& result = inPlace ? in[c] : out[c];
      if (std::memcmp(result.data() + n, given[c].data() + n, kGuardFrames * sizeof(Sample)) != 0)
        return check(false, "processing wrote past the frame count");
      if (!inPlace &&
          !check(std::memcmp(in[c].data(), given[c].data(), in[c].size() * sizeof(Sample)) == 0,
                 "processing out of place changed the input"))
        return false;
      if (frames <= 0 && !inPlace &&
          !check(std::all_of(out[c].begin(), out[c].end(), [&](Sample s) { return s == guard; }),
                 "an empty call wrote output"))
        return false;
      for (std::size_t i = 0; i < n; ++i) {
        if (finiteExpected && !std::isfinite(result[i]))
          return check(false, "output not finite at frame " + std::to_string(i) + ": " + show(result[i]));
        if (!sweep::subnormalOnlyFromTheLevel(result[i], level))
          return check(false, "subnormal output at frame " + std::to_string(i) + ": " + show(result[i]));
      }
    }
    return true;
  }

  std::array<float, 4> parameters(const Vst2Instance& effect) const {
    return {effect.getParameter(0), effect.getParameter(1), effect.getParameter(2),
            effect.getParameter(3)};
  }

  bool expectParameters(const Vst2Instance& effect, const std::array<float, 4>& expected,
                        const char* when) {
    const auto now = parameters(effect);
    for (std::size_t p = 0; p < 4; ++p)
      if (bitsOf(now[p]) != bitsOf(expected[p]))
        return check(false, "parameter " + std::to_string(p) + " is " + show(now[p]) + ", not " +
                                show(expected[p]) + ", " + when);
    return true;
  }

  const Vst2Library& library_;
  Random random_;
  bool hostile_ = false;  // this instance gets input beyond -1..1, NaN and infinities too
  bool clean_ = true;     // it has had none so far
  std::int32_t declaredBlock_ = 1024;
  float sampleRate_ = 44100.0f;  // as the host last set it
};

int usage() {
  std::fprintf(stderr, "usage: vst2_fuzz [--seed N] [--seconds S] [--calls N] [--plugin PATH|baseline-shell]\n");
  return 2;
}

}  // namespace
}  // namespace probe

int main(int argc, char** argv) {
  std::string plugin = probe::builtVst2Path();
  const auto options =
      probe::readFuzzOptions(argc, argv, [&](const std::string& arg, const char* value) {
        if (arg != "--plugin" || value == nullptr) return 0;
        plugin = value;
        return 2;
      });
  if (!options) return probe::usage();

  // "baseline-shell" fuzzes the shell linked in here on the baseline vector path instead.
  const probe::Vst2Library library = plugin == "baseline-shell"
                                         ? probe::Vst2Library(probe::makeBaselineShell)
                                         : probe::Vst2Library(plugin);
  if (!library.loaded()) {
    std::fprintf(stderr, "vst2_fuzz: cannot load %s: %s\n", plugin.c_str(), library.error().c_str());
    return 1;
  }
  probe::Fuzzer fuzzer(library, options->seed);
  return probe::runAndReport("vst2_fuzz", *options, plugin, fuzzer, "--plugin " + plugin);
}
