// A hostile VST 3 host, driven by a seeded random generator: it opens the built bundle through our
// host side and sends, in any order, bus arrangements of any kind and count (null ones too),
// sample sizes, setups with rates from the whole range (NaN, infinite, zero and negative among
// them), activation and processing switches, processing calls of -1 to 5000 frames with channel
// counts that do not match, missing buffers, a sample size other than the setup's, in-place
// buffers and parameter points of any id, offset and value; saved states: its own, edited and
// random ones; and every controller query with ids, values and texts of any kind. After every call
// it checks what a host may rely on:
// - a processing call answers kResultOk and writes nothing beyond its frames; one the plug-in
//   serves writes every output sample of its frames finite (the input stays within -1..1);
// - the tail and latency answers are defined, latency 0;
// - a state the plug-in saved restores to the same bytes, and one it refuses changes nothing;
// - the controller answers stay within their buffers, and an accepted value reads back in 0..1.
// A crash or a sanitizer report ends the run. On failure it prints how to repeat the run.
//
//   vst3_fuzz [--seed N] [--seconds S] [--calls N]

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "fuzz_session.h"
#include "platform/vst3/host/vst3_instance.h"
#include "platform/vst3/host/vst3_module.h"
#include "platform/vst3/utf16_text.h"

namespace probe {
namespace {

using namespace vst3;
using vst3host::MemoryStream;
using vst3host::ParameterChanges;

// The largest block a processing call asks for. processCall also stretches its range of point
// offsets from it, so that some points land past the end of the block.
constexpr std::int32_t kMaxFrames = 5000;
constexpr std::int32_t kGuard = 16;  // samples after each buffer that must stay untouched
// Far outside the -1..1 of the input and exact in both float and double, so the guard can be
// compared with == in either precision.
constexpr float kSentinel = 12345.0f;

// Returns 2 so that main can hand it straight back as the exit code, apart from the 1 for a bundle
// that does not load.
int usage() {
  std::fprintf(stderr, "usage: vst3_fuzz [--seed N] [--seconds S] [--calls N]\n");
  return 2;
}

// Holds what one random caller needs between calls. The random choices made here all come from
// random_, so the same seed repeats the same choices as long as the plug-in answers alike. Adding,
// removing or reordering a draw changes what an old seed does.
class Fuzzer final : public FuzzSession {
 public:
  Fuzzer(const vst3host::Vst3Module& module, std::uint64_t seed) : module_(module), random_(seed) {}

 protected:
  // One instance from creation to destruction, with 1 to 300 calls in between. It returns false as
  // soon as a check fails and true when the calls are used up or done() ends them early.
  bool session() override {
    vst3host::Vst3Instance instance(module_);
    ++instances_;
    if (!check(instance.ok(), "the instance could not be made: " + instance.error())) return false;
    // Borrowed from the local instance, so these three pointers hold good until session returns.
    // Each session sets them again before its first call.
    component_ = instance.component();
    processor_ = instance.processor();
    controller_ = instance.controller();
    const std::uint64_t length = 1 + random_.below(300);
    for (std::uint64_t i = 0; i < length && !done(); ++i) {
      // Counted before the call is made, so a call that fails its check is in the total too.
      ++calls_;
      if (!oneCall()) return false;
    }
    return true;
  }

 private:
  // One draw in five takes an edge value, the rest a rate between 8000 and 384000 Hz.
  double anyRate() {
    static constexpr double kOdd[] = {0.0, -44100.0, std::numeric_limits<double>::quiet_NaN(),
                                      std::numeric_limits<double>::infinity(), 1e-300, 1e300, 1.0};
    if (random_.chance(0.2)) return kOdd[random_.below(std::size(kOdd))];
    return random_.uniform(8000.0, 384000.0);
  }

  double anyValue() {
    static constexpr double kOdd[] = {0.0, 1.0, -1.0, 2.0, std::numeric_limits<double>::quiet_NaN(),
                                      std::numeric_limits<double>::infinity(), -0.0, 1e-300, 1e300};
    if (random_.chance(0.2)) return kOdd[random_.below(std::size(kOdd))];
    return random_.uniform(0.0, 1.0);
  }

  // Ids 0 to 4 are the plug-in's own. One draw in five takes random bits instead, which nearly
  // always name no parameter.
  ParamID anyId() {
    return random_.chance(0.8) ? static_cast<ParamID>(random_.below(5))
                               : static_cast<ParamID>(random_.bits());
  }

  SpeakerArrangement anyArrangement() {
    static constexpr SpeakerArrangement kKnown[] = {kStereoArrangement, kMonoArrangement, 0, 0x3F,
                                                    0x7, 1, 2};
    return random_.chance(0.8) ? kKnown[random_.below(std::size(kKnown))] : random_.bits();
  }

  // Makes one random call and checks its answer where a host could rely on it. The calls follow no
  // valid order on purpose: processing may come before setup or while inactive. Where a result is
  // ignored, both acceptance and refusal are fine and the call just has to return. Each note goes
  // ahead of the call it describes, so the description is already recorded if that call crashes.
  bool oneCall() {
    switch (random_.below(16)) {
      case 0: {
        std::array<SpeakerArrangement, 3> in{anyArrangement(), anyArrangement(), anyArrangement()};
        // The first output starts as a copy of the first input, so matching pairs come up often.
        // Independent draws would mostly give mismatches and seldom reach the accepting path.
        std::array<SpeakerArrangement, 3> out{in[0], anyArrangement(), anyArrangement()};
        if (random_.chance(0.3)) out[0] = anyArrangement();
        // Counts of 0 to 3 stay within the arrays of three. With nulls set, a count above 0 can
        // arrive beside a null pointer.
        const auto numIns = static_cast<int32>(random_.below(4));
        const auto numOuts = static_cast<int32>(random_.below(4));
        note("setBusArrangements " + show(in[0]) + " x" + show(numIns) + " -> " + show(out[0]) +
             " x" + show(numOuts));
        const bool nulls = random_.chance(0.1);
        processor_->setBusArrangements(nulls ? nullptr : in.data(), numIns,
                                       nulls ? nullptr : out.data(), numOuts);
        return true;
      }
      case 1: {
        const auto size = static_cast<int32>(random_.below(3));
        note("canProcessSampleSize " + show(size));
        processor_->canProcessSampleSize(size);
        return true;
      }
      case 2: {
        // The mode and the sample size run from 0 to 2, so size 2, which is neither 32 nor 64
        // bits, is offered too. The block limit of 0 to 8191 may be smaller than the blocks sent
        // later.
        ProcessSetup setup{static_cast<int32>(random_.below(3)), static_cast<int32>(random_.below(3)),
                           static_cast<int32>(random_.below(8192)), anyRate()};
        note("setupProcessing " + show(setup.sampleRate) + " Hz, size " + show(setup.symbolicSampleSize));
        // A refused setup must not change the size the later processing calls are chosen by.
        if (processor_->setupProcessing(setup) == kResultOk) sampleSize_ = setup.symbolicSampleSize;
        return true;
      }
      case 3: {
        const bool on = random_.chance(0.7);
        note(std::string("setActive ") + (on ? "1" : "0"));
        component_->setActive(on ? 1 : 0);
        return true;
      }
      case 4:
        note("setProcessing");
        processor_->setProcessing(random_.chance(0.7) ? 1 : 0);
        return true;
      // Four of the sixteen cases, so about a quarter of all calls process audio. After an
      // accepted 64-bit setup one block in ten still comes as float, to test a size other than the
      // setup's.
      case 5:
      case 6:
      case 7:
      case 8:
        return sampleSize_ == kSample64 && random_.chance(0.9) ? processCall<double>()
                                                                 : processCall<float>();
      case 9:
        return stateCall();
      case 10: {
        note("getTailSamples, getLatencySamples");
        processor_->getTailSamples();
        return check(processor_->getLatencySamples() == 0, "latency is not 0");
      }
      case 11: {
        // From -1 to 6, so one below the first index and some past the five parameters.
        const auto index = static_cast<int32>(random_.below(8)) - 1;
        ParameterInfo info{};
        note("getParameterInfo " + show(index));
        controller_->getParameterInfo(index, info);
        return true;
      }
      case 12: {
        const ParamID id = anyId();
        const double value = anyValue();
        // One unit longer than String128. The last holds a marker that shows a write past the 128
        // the plug-in may use, and it is checked even when the call was refused.
        std::array<char16, 129> text{};
        text[128] = 0x7777;
        note("getParamStringByValue " + show(id) + " " + show(value));
        if (controller_->getParamStringByValue(id, value, text.data()) == kResultOk &&
            !check(asciiFromUtf16(text.data(), 128).has_value(), "a text that does not end"))
          return false;
        if (!check(text[128] == 0x7777, "getParamStringByValue wrote past String128")) return false;
        ParamValue back = 0;
        note("getParamValueByString " + show(id));
        // Half the time the plug-in parses the text just left in the buffer, otherwise random
        // units. The zero at 127 ends the random text inside the buffer; without it a reader would
        // run on into the marker and past the array.
        if (random_.chance(0.5)) {
          for (std::size_t i = 0; i < 128; ++i) text[i] = static_cast<char16>(random_.bits());
          text[127] = 0;
        }
        controller_->getParamValueByString(id, text.data(), back);
        return true;
      }
      case 13: {
        const ParamID id = anyId();
        const double value = anyValue();
        note("setParamNormalized " + show(id) + " " + show(value));
        if (controller_->setParamNormalized(id, value) == kResultOk) {
          const double now = controller_->getParamNormalized(id);
          // The value itself is not compared, since the plug-in may clamp: 2.0 may read back as
          // 1.0. A NaN read back fails, because both comparisons are false for it.
          return check(now >= 0.0 && now <= 1.0, "an accepted value reads back as " + show(now));
        }
        controller_->normalizedParamToPlain(id, value);
        controller_->plainParamToNormalized(id, value);
        return true;
      }
      case 14: {
        BusInfo bus{};
        // Types and directions of 0 to 2 include one value past the defined pair of each, and the
        // index of -1 to 1 goes to either side of bus 0.
        const auto type = static_cast<MediaType>(random_.below(3));
        const auto dir = static_cast<BusDirection>(random_.below(3));
        const auto index = static_cast<int32>(random_.below(3)) - 1;
        note("getBusInfo, activateBus " + show(type) + " " + show(dir) + " " + show(index));
        component_->getBusCount(type, dir);
        component_->getBusInfo(type, dir, index, bus);
        component_->activateBus(type, dir, index, random_.chance(0.5) ? 1 : 0);
        return true;
      }
      default: {
        note("terminate, initialize");
        // Half the time initialize comes without a terminate before it, so the plug-in also meets
        // a second initialize in a row. host_ is a member of the fuzzer and so outlives the
        // instance that is given it.
        if (random_.chance(0.5)) component_->terminate();
        component_->initialize(&host_);
        return true;
      }
    }
  }

  // Buffers with a guard after their frames; the input within -1..1, sometimes the output
  // buffers themselves (in place).
  template <class Sample>
  bool processCall() {
    // Draws 0 to 5001 and takes one off, which gives -1 to 5000. Sizes and loops below use
    // max(frames, 0), since -1 turned into a size_t would be huge.
    const std::int32_t frames = static_cast<std::int32_t>(random_.below(kMaxFrames + 2)) - 1;
    const auto channels = static_cast<int32>(random_.below(4));
    const bool inPlace = random_.chance(0.2);
    const bool missing = random_.chance(0.05);
    // The guard is there even for an empty block: -1 or 0 frames give buffers of 16 samples, all
    // of them guard.
    const std::size_t length = static_cast<std::size_t>(std::max(frames, 0) + kGuard);
    std::vector<std::vector<Sample>> in(4, std::vector<Sample>(length, Sample(kSentinel)));
    std::vector<std::vector<Sample>> out(4, std::vector<Sample>(length, Sample(kSentinel)));
    for (auto& channel : in)
      for (std::int32_t i = 0; i < std::max(frames, 0); ++i)
        channel[static_cast<std::size_t>(i)] = static_cast<Sample>(random_.uniform(-1.0, 1.0));
    // Copies the input with its guard, so the in-place buffers start with valid samples and the
    // checks below can read out in both cases.
    if (inPlace) out = in;
    std::array<Sample*, 4> inputs{}, outputs{};
    // All four pointers are set although at most three channels are announced, so the channel
    // counts never reach past the arrays.
    for (std::size_t c = 0; c < 4; ++c) {
      inputs[c] = inPlace ? out[c].data() : in[c].data();
      outputs[c] = out[c].data();
    }
    // May hit a channel beyond the announced count, and then the plug-in has no reason to look at
    // it. The vector behind the pointer stays and is still checked.
    if (missing) outputs[random_.below(4)] = nullptr;

    ParameterChanges changes;
    const std::uint64_t points = random_.below(6);
    for (std::uint64_t p = 0; p < points; ++p) {
      // Offsets from -10 to 5009, in no order and without regard to this block's length: a block
      // of 64 frames can get a point at 3000.
      const auto offset = static_cast<int32>(random_.below(static_cast<std::uint64_t>(kMaxFrames + 20))) - 10;
      changes.add(anyId(), offset, anyValue());
    }
    AudioBusBuffers inBus{}, outBus{};
    inBus.numChannels = channels;
    // One block in ten draws its output count separately, so it may differ from the input's.
    outBus.numChannels = random_.chance(0.9) ? channels : static_cast<int32>(random_.below(4));
    ProcessData data{};
    // The bus keeps its float and double pointers in a union, so the member filled here must agree
    // with the sample size announced in data.
    if constexpr (sizeof(Sample) == sizeof(double)) {
      inBus.channelBuffers64 = inputs.data();
      outBus.channelBuffers64 = outputs.data();
      data.symbolicSampleSize = kSample64;
    } else {
      inBus.channelBuffers32 = inputs.data();
      outBus.channelBuffers32 = outputs.data();
      data.symbolicSampleSize = kSample32;
    }
    data.numSamples = frames;
    // A count of 0 goes with a bus pointer that is still set, so the plug-in has to go by the
    // count.
    data.numInputs = random_.chance(0.95) ? 1 : 0;
    data.numOutputs = random_.chance(0.95) ? 1 : 0;
    data.inputs = &inBus;
    data.outputs = &outBus;
    data.inputParameterChanges = random_.chance(0.9) ? &changes : nullptr;
    note("process " + show(frames) + " frames, " + show(channels) + " -> " +
         show(outBus.numChannels) + " channels, " + (sizeof(Sample) == 8 ? "64" : "32") + "-bit" +
         (inPlace ? ", in place" : "") + (missing ? ", a buffer missing" : "") + ", " +
         show(points) + " points");
    if (!check(processor_->process(data) == kResultOk, "process did not answer kResultOk"))
      return false;
    // A count of -1 would wrap to a huge number in the unsigned total.
    if (frames > 0) frames_ += static_cast<std::uint64_t>(frames);
    // Checks all four buffers, also those not announced or replaced by null. The sentinel is
    // finite, so a channel the plug-in left alone passes the finite check, while its guard must be
    // intact in any case.
    for (std::size_t c = 0; c < 4; ++c) {
      const std::vector<Sample>& written = out[c];
      for (std::size_t i = static_cast<std::size_t>(std::max(frames, 0)); i < length; ++i)
        if (!check(written[i] == Sample(kSentinel), "a sample past the block's end was written"))
          return false;
      for (std::int32_t i = 0; i < std::max(frames, 0); ++i) {
        const Sample y = written[static_cast<std::size_t>(i)];
        if (!check(std::isfinite(y), "output sample " + show(i) + " is " + show(y))) return false;
      }
    }
    return true;
  }

  // Saves, restores one of three kinds of bytes, saves again and compares the two saves. Kind 0 is
  // the saved state itself, 1 the same with one byte redrawn, 2 up to 63 random bytes.
  bool stateCall() {
    MemoryStream saved;
    note("getState");
    if (!check(component_->getState(&saved) == kResultOk, "getState failed")) return false;
    // A copy, so that the edits below leave saved as it was for the comparison at the end.
    std::vector<std::byte> bytes = saved.bytes();
    const int kind = static_cast<int>(random_.below(3));
    if (kind == 1 && !bytes.empty())
      bytes[random_.below(bytes.size())] = static_cast<std::byte>(random_.bits());
    if (kind == 2) {
      bytes.resize(random_.below(64));
      for (std::byte& b : bytes) b = static_cast<std::byte>(random_.bits());
    }
    MemoryStream restore(bytes);
    note(std::string("setState, ") + (kind == 0 ? "its own" : kind == 1 ? "edited" : "random"));
    // Either the component or the controller gets the state, but both saves are read from the
    // component. Giving the controller the component's own state must therefore leave the
    // component's bytes alone too.
    const tresult result = random_.chance(0.5) ? component_->setState(&restore)
                                               : controller_->setComponentState(&restore);
    MemoryStream after;
    component_->getState(&after);
    if (kind == 0)
      return check(result == kResultOk && after.bytes() == saved.bytes(),
                   "its own state did not restore to the same bytes");
    // An edited or random state that is accepted gets no further check here, because it may
    // rightly change what is saved.
    if (result != kResultOk)
      return check(after.bytes() == saved.bytes(), "a refused state changed the saved one");
    return true;
  }

  // A reference, so the module must outlive the fuzzer; main makes it first for that reason.
  const vst3host::Vst3Module& module_;
  FuzzRandom random_;
  vst3host::HostApplication host_;
  IComponent* component_ = nullptr;
  IAudioProcessor* processor_ = nullptr;
  IEditController* controller_ = nullptr;
  // The size last accepted by setupProcessing, which decides between float and double blocks.
  int32 sampleSize_ = kSample32;
};

}  // namespace
}  // namespace probe

int main(int argc, char** argv) {
  const auto options = probe::readFuzzOptions(argc, argv);
  if (!options) return probe::usage();
  const vst3host::Vst3Module module(OSTREL_VST3_BUNDLE);
  // Without a factory no instance can be made, so the run ends here with the loader's message
  // instead of counting as a failed check.
  if (module.factory() == nullptr) {
    std::fprintf(stderr, "vst3_fuzz: %s\n", module.error().c_str());
    return 1;
  }
  probe::Fuzzer fuzzer(module, options->seed);
  return probe::runAndReport("vst3_fuzz", *options, OSTREL_VST3_BUNDLE, fuzzer);
}
