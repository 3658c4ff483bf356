// A hostile Audio Unit host, driven by a seeded random generator: it loads the built module,
// registers its factory entry and opens instances through the framework, then sends random
// stream formats (channel counts 0, 1, 64, 65 and others, rates from the whole range, formats
// that are not float), slice limits, initialise and uninitialise in any order, render calls
// before initialisation and of 0 frames up to beyond the slice limit, parameters of any id,
// scope and value, property queries of random sizes, bypass, reset, and saved states: its own,
// edited, and hostile ones. After every call it checks what a host may rely on:
// - a render that fails writes nothing; one that succeeds writes only its frames, leaves the input
//   alone, and unless it flags its output silent gives finite output (for an instance that has
//   only had input within -1..1 and an Output of at most 1e30) and no subnormal output the level
//   did not cause, and when bypassed passes the input through unchanged;
// - a property query writes no more than the room it was given;
// - an accepted parameter reads back bit for bit, a refused one changes nothing;
// - a saved state restores the values it holds.
// A crash or a sanitizer report ends the run. On failure it prints how to repeat the run.
//
//   au_fuzz [--seed N] [--seconds S] [--calls N]
//
// Its clock moves on by the frames of each render that succeeds, as a host's does, and now and
// then goes back. A render at the sample time the unit last rendered is a second pull of the same
// slice (see renderCall).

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

#include "au/OstrelRegistration.h"
#include "audio_unit_host.h"
#include "fuzz_session.h"
#include "sweep_plan.h"

namespace probe {
namespace {

constexpr float kGuard = -12345.5f;
// Apple's values for what the framework headers here do not name.
constexpr AudioUnitPropertyID kCpuLoad = 6, kOfflineRender = 37, kPresentationLatency = 40;
constexpr AudioFormatFlags kSignedInteger = 1u << 2;
constexpr std::size_t kGuardFrames = 16;

class Random : public FuzzRandom {
 public:
  using FuzzRandom::FuzzRandom;

  float value() {
    constexpr float inf = std::numeric_limits<float>::infinity();
    switch (below(10)) {
      case 0:
        return std::numeric_limits<float>::quiet_NaN();
      case 1:
        return chance(0.5) ? inf : -inf;
      case 2:
        return std::bit_cast<float>(static_cast<std::uint32_t>(bits()));
      case 3:
        return static_cast<float>(uniform(-2.0, 2.0));
      case 4:
        return std::ldexp(1.0f, -static_cast<int>(below(150)));
      default:
        return static_cast<float>(uniform(0.0, 1.0));
    }
  }

  Float64 rate() {
    switch (below(8)) {
      case 0:
        return std::bit_cast<Float64>(bits());
      case 1:
        return uniform(-1e6, 1e6);
      case 2:
        return std::numeric_limits<Float64>::quiet_NaN();
      default:
        return sweep::kRates[below(std::size(sweep::kRates))];
    }
  }

  UInt32 channels() {
    const UInt32 counts[] = {0, 1, 1, 2, 2, 2, 3, 6, 8, 64, 65};
    return chance(0.02) ? static_cast<UInt32>(bits()) : counts[below(std::size(counts))];
  }

  UInt32 sliceLimit() {
    const UInt32 limits[] = {0, 1, 2, 64, 512, 1156, 4096, 8192};
    return limits[below(std::size(limits))];
  }
};

AudioComponent loadOstrel(std::string& error) {
  const AudioComponentDescription description{kOstrelComponentType, kOstrelComponentSubType,
                                              kOstrelComponentManufacturer, 0, 0};
  return au_host::loadComponent(OSTREL_AU_MODULE,
                                {description, kOstrelComponentName, kOstrelVersion, kOstrelEntryName},
                                error);
}

// Releases a framework object when it goes.
struct Released {
  CFTypeRef object;
  ~Released() {
    if (object != nullptr) CFRelease(object);
  }
};

class Fuzzer final : public FuzzSession {
 public:
  Fuzzer(AudioComponent component, std::uint64_t seed) : component_(component), random_(seed) {}

 private:
  bool session() override {
    au_host::HostedUnit host;
    ++calls_;
    note("open");
    if (!check(host.open(component_) == noErr, "the unit did not open")) return false;
    ++instances_;
    hostile_ = random_.chance(0.3);
    clean_ = true;
    channels_ = 2;
    initialised_ = false;
    if (random_.chance(0.7)) {  // the usual start; the rest go their own way from the first call
      channels_ = random_.channels();
      if (channels_ > 65) channels_ = 2;
      host.setFormat(random_.rate(), channels_);
      host.setMaximumFramesPerSlice(random_.sliceLimit());
      initialised_ = host.initialize() == noErr;
    }
    const std::uint64_t length = 1 + random_.below(400);
    for (std::uint64_t i = 0; i < length && !done(); ++i) {
      ++calls_;
      if (!oneCall(host)) return false;
    }
    ++calls_;
    note("close");
    return check(host.close() == noErr, "the unit did not close");
  }

  bool oneCall(au_host::HostedUnit& host) {
    switch (random_.below(16)) {
      case 0:
        return formatCall(host);
      case 1:
        return lifecycleCall(host);
      case 2:
      case 3:
        return parameterCall(host);
      case 4:
        return propertyQuery(host);
      case 5:
        return switchCall(host);
      case 6:
        return stateCall(host);
      default:
        return renderCall(host);
    }
  }

  bool formatCall(au_host::HostedUnit& host) {
    AudioStreamBasicDescription f = au_host::floatFormat(random_.rate(), random_.channels());
    if (random_.chance(0.2)) {  // formats the unit cannot process
      switch (random_.below(4)) {
        case 0:
          f.mFormatFlags = kSignedInteger | kAudioFormatFlagIsPacked;
          f.mBitsPerChannel = 16;
          f.mBytesPerFrame = f.mBytesPerPacket = 2;
          break;
        case 1:
          f.mFormatFlags &= ~kAudioFormatFlagIsNonInterleaved;
          f.mBytesPerFrame = f.mBytesPerPacket = 4 * f.mChannelsPerFrame;
          break;
        case 2:
          f.mFormatID = static_cast<AudioFormatID>(random_.bits());
          break;
        default:
          f.mBitsPerChannel = static_cast<UInt32>(random_.below(80));
          break;
      }
    }
    const auto scope = static_cast<AudioUnitScope>(random_.chance(0.9) ? 1 + random_.below(2) : random_.below(8));
    const auto element = static_cast<AudioUnitElement>(random_.chance(0.9) ? 0 : random_.below(3));
    note("stream format " + show(f.mSampleRate) + " Hz, " + std::to_string(f.mChannelsPerFrame) +
         " channels, flags " + std::to_string(f.mFormatFlags) + ", scope " + std::to_string(scope) +
         ", element " + std::to_string(element));
    const OSStatus status = host.setProperty(kAudioUnitProperty_StreamFormat, scope, element, f);
    if (status == noErr && scope == kAudioUnitScope_Output && element == 0) channels_ = f.mChannelsPerFrame;
    if (status == noErr && random_.chance(0.5)) {
      // Both sides alike, as a host sets them.
      host.setProperty(kAudioUnitProperty_StreamFormat, 3 - scope, element, f);
      if (element == 0) channels_ = f.mChannelsPerFrame;
    }
    return true;
  }

  bool lifecycleCall(au_host::HostedUnit& host) {
    switch (random_.below(4)) {
      case 0: {
        const UInt32 limit = random_.sliceLimit();
        note("slice limit " + std::to_string(limit));
        host.setMaximumFramesPerSlice(limit);
        return true;
      }
      case 1:
        note("initialise");
        initialised_ = host.initialize() == noErr || initialised_;
        return true;
      case 2:
        note("uninitialise");
        host.uninitialize();
        initialised_ = false;
        return true;
      default:
        note("reset");
        host.reset();
        return true;
    }
  }

  bool parameterCall(au_host::HostedUnit& host) {
    const auto id = static_cast<AudioUnitParameterID>(random_.chance(0.9) ? random_.below(5) : random_.bits());
    const auto scope = static_cast<AudioUnitScope>(random_.chance(0.9) ? 0 : random_.below(8));
    const auto element = static_cast<AudioUnitElement>(random_.chance(0.9) ? 0 : random_.below(3));
    const auto before = parameters(host);
    if (random_.chance(0.7)) {
      const float value = random_.value();
      note("set parameter " + std::to_string(id) + " in scope " + std::to_string(scope) +
           ", element " + std::to_string(element) + " to " + show(value));
      const OSStatus status = AudioUnitSetParameter(host.unit(), id, scope, element, value, 0);
      auto expected = before;
      if (status == noErr && id < 4 && scope == 0 && element == 0) expected[id] = value;
      if (status == noErr && !(id < 4 && scope == 0 && element == 0))
        return check(false, "a parameter the unit does not have was accepted");
      return expectParameters(host, expected, "after setting a parameter");
    }
    note("get parameter " + std::to_string(id));
    AudioUnitParameterValue v = 0;
    AudioUnitGetParameter(host.unit(), id, scope, element, &v);
    return expectParameters(host, before, "after getting a parameter");
  }

  // Properties whose data a host may pass as plain bytes; those that carry objects or functions
  // are the state call's and the host's own.
  bool propertyQuery(au_host::HostedUnit& host) {
    const AudioUnitPropertyID plain[] = {
        kAudioUnitProperty_SampleRate,        kAudioUnitProperty_StreamFormat,
        kAudioUnitProperty_ElementCount,      kAudioUnitProperty_Latency,
        kAudioUnitProperty_SupportedNumChannels, kAudioUnitProperty_MaximumFramesPerSlice,
        kAudioUnitProperty_TailTime,          kAudioUnitProperty_BypassEffect,
        kAudioUnitProperty_LastRenderError,   kAudioUnitProperty_InPlaceProcessing,
        kAudioUnitProperty_ParameterList,     kAudioUnitProperty_RenderQuality,
        kOfflineRender,     kAudioUnitProperty_ShouldAllocateBuffer,
        kCpuLoad,           kPresentationLatency,
        kAudioUnitProperty_LastRenderSampleTime};
    const AudioUnitPropertyID id = plain[random_.below(std::size(plain))];
    const auto scope = static_cast<AudioUnitScope>(random_.below(4));
    const auto element = static_cast<AudioUnitElement>(random_.chance(0.8) ? 0 : random_.below(3));
    std::vector<unsigned char> buffer(256, 0xA5);
    UInt32 size = static_cast<UInt32>(random_.below(64));
    note("get property " + std::to_string(id) + " scope " + std::to_string(scope) + " element " +
         std::to_string(element) + " into " + std::to_string(size) + " bytes");
    UInt32 infoSize = 0;
    Boolean writable = false;
    AudioUnitGetPropertyInfo(host.unit(), id, scope, element, &infoSize, &writable);
    const UInt32 room = size;
    const OSStatus status = AudioUnitGetProperty(host.unit(), id, scope, element, buffer.data(), &size);
    if (!std::all_of(buffer.begin() + room, buffer.end(), [](unsigned char b) { return b == 0xA5; }))
      return check(false, "property " + std::to_string(id) + " wrote past the room it was given");
    if (status == noErr && !check(size <= room, "property " + std::to_string(id) + " claims more than the room"))
      return false;
    if (random_.chance(0.3)) {  // and some set, with plain numbers of any size
      const UInt32 setSize = static_cast<UInt32>(random_.below(12));
      for (UInt32 i = 0; i < setSize; ++i) buffer[i] = static_cast<unsigned char>(random_.bits());
      if (id == kAudioUnitProperty_MaximumFramesPerSlice || id == kAudioUnitProperty_ElementCount ||
          id == kAudioUnitProperty_StreamFormat || id == kAudioUnitProperty_SampleRate)
        return true;  // formats, counts and limits have calls of their own, with sizes that fit
      note("set property " + std::to_string(id) + " from " + std::to_string(setSize) + " bytes");
      AudioUnitSetProperty(host.unit(), id, scope, element, buffer.data(), setSize);
    }
    return true;
  }

  bool switchCall(au_host::HostedUnit& host) {
    const UInt32 on = random_.chance(0.5) ? 1u : static_cast<UInt32>(random_.below(3));
    if (random_.chance(0.5)) {
      note("bypass " + std::to_string(on));
      host.setProperty(kAudioUnitProperty_BypassEffect, kAudioUnitScope_Global, 0, on);
    } else {
      note("in place " + std::to_string(on));
      host.setProperty(kAudioUnitProperty_InPlaceProcessing, kAudioUnitScope_Global, 0, on);
    }
    return true;
  }

  // Saves the state; restores it as it is, edited, or replaced by another object or bytes.
  bool stateCall(au_host::HostedUnit& host) {
    const auto before = parameters(host);
    CFPropertyListRef saved = nullptr;
    note("save the state");
    if (!check(host.getProperty(kAudioUnitProperty_ClassInfo, kAudioUnitScope_Global, 0, saved) == noErr &&
                   saved != nullptr,
               "the state could not be saved"))
      return false;
    const Released ownSaved{saved};
    if (random_.chance(0.4)) {
      note("restore the saved state");
      if (!check(host.setProperty(kAudioUnitProperty_ClassInfo, kAudioUnitScope_Global, 0, saved) == noErr,
                 "the unit refused its own state"))
        return false;
      return expectParameters(host, before, "after restoring the saved state");
    }
    CFPropertyListRef hostile = nullptr;
    switch (random_.below(4)) {
      case 0: {  // the saved dictionary with its data replaced by random bytes
        CFMutableDictionaryRef d = CFDictionaryCreateMutableCopy(nullptr, 0, static_cast<CFDictionaryRef>(saved));
        const CFDataRef data = static_cast<CFDataRef>(CFDictionaryGetValue(d, CFSTR("data")));
        std::vector<UInt8> bytes(data != nullptr ? static_cast<std::size_t>(CFDataGetLength(data)) : 0);
        if (data != nullptr) std::memcpy(bytes.data(), CFDataGetBytePtr(data), bytes.size());
        if (random_.chance(0.5) || bytes.empty())
          bytes.resize(random_.below(64));
        for (int k = 0; k < 3 && !bytes.empty(); ++k) bytes[random_.below(bytes.size())] = static_cast<UInt8>(random_.bits());
        const CFDataRef replaced = CFDataCreate(nullptr, bytes.data(), static_cast<CFIndex>(bytes.size()));
        CFDictionarySetValue(d, CFSTR("data"), replaced);
        CFRelease(replaced);
        hostile = d;
        note("restore the saved state with edited data");
        break;
      }
      case 1: {  // a key removed
        CFMutableDictionaryRef d = CFDictionaryCreateMutableCopy(nullptr, 0, static_cast<CFDictionaryRef>(saved));
        const char* keys[] = {"data", "version", "type", "subtype", "manufacturer", "name"};
        const char* key = keys[random_.below(std::size(keys))];
        const CFStringRef name = CFStringCreateWithCString(nullptr, key, kCFStringEncodingUTF8);
        CFDictionaryRemoveValue(d, name);
        CFRelease(name);
        hostile = d;
        note(std::string("restore the saved state without ") + key);
        break;
      }
      case 2: {
        const SInt32 v = static_cast<SInt32>(random_.bits());
        hostile = CFNumberCreate(nullptr, kCFNumberSInt32Type, &v);
        note("restore a number as the state");
        break;
      }
      default: {
        std::vector<UInt8> bytes(random_.below(100));
        for (auto& b : bytes) b = static_cast<UInt8>(random_.bits());
        hostile = CFDataCreate(nullptr, bytes.data(), static_cast<CFIndex>(bytes.size()));
        note("restore bytes as the state");
        break;
      }
    }
    const Released ownHostile{hostile};
    const OSStatus status = host.setProperty(kAudioUnitProperty_ClassInfo, kAudioUnitScope_Global, 0, hostile);
    noteAnswer(std::to_string(status));
    if (status != noErr) return expectParameters(host, before, "after a refused state");
    // Accepted: whatever it held must now be saved again exactly.
    const auto now = parameters(host);
    CFPropertyListRef again = nullptr;
    if (!check(host.getProperty(kAudioUnitProperty_ClassInfo, kAudioUnitScope_Global, 0, again) == noErr,
               "the state could not be saved after a restore"))
      return false;
    const Released ownAgain{again};
    for (UInt32 id = 0; id < 4; ++id) host.setParameter(id, 0.5f);
    if (!check(host.setProperty(kAudioUnitProperty_ClassInfo, kAudioUnitScope_Global, 0, again) == noErr,
               "the unit refused the state it saved"))
      return false;
    return expectParameters(host, now, "after a state round trip");
  }

  bool renderCall(au_host::HostedUnit& host) {
    UInt32 limit = 0;
    host.getProperty(kAudioUnitProperty_MaximumFramesPerSlice, kAudioUnitScope_Global, 0, limit);
    UInt32 frames = 0;
    switch (random_.below(8)) {
      case 0:
        frames = 0;
        break;
      case 1:
        frames = 1;
        break;
      case 2:
        frames = limit + 1 + static_cast<UInt32>(random_.below(1000));  // beyond the limit
        break;
      case 3:
        frames = limit;
        break;
      default:
        frames = static_cast<UInt32>(1 + random_.below(std::clamp<UInt32>(limit, 1, 4096)));
        break;
    }
    frames = std::min<UInt32>(frames, 1u << 16);
    UInt32 bufferCount = channels_;
    if (random_.chance(0.05)) bufferCount = static_cast<UInt32>(random_.below(4));
    bufferCount = std::min<UInt32>(bufferCount, 65);
    const bool inPlace = random_.chance(0.3);
    const bool silent = random_.chance(0.05);
    if (random_.chance(0.03)) host.setSampleTime(host.sampleTime() - static_cast<Float64>(random_.below(100)));

    std::vector<std::vector<float>> in(bufferCount), out(bufferCount);
    bool inRange = true;
    for (UInt32 c = 0; c < bufferCount; ++c) {
      in[c].assign(frames + kGuardFrames, kGuard);
      out[c].assign(frames + kGuardFrames, kGuard);
      for (UInt32 i = 0; i < frames; ++i) {
        double x = silent ? 0.0 : random_.uniform(-1.0, 1.0);
        if (hostile_ && !silent && random_.chance(0.01)) {
          const double h[] = {std::numeric_limits<double>::quiet_NaN(), HUGE_VAL, -HUGE_VAL, 3.4e38, -3.4e38, 1e-40, 1e6};
          x = h[random_.below(std::size(h))];
        }
        in[c][i] = static_cast<float>(x);
        if (!(std::fabs(in[c][i]) <= 1.0f)) inRange = false;
      }
    }
    const auto given = in;
    std::vector<float*> inPointers, outPointers;
    for (auto& v : in) inPointers.push_back(v.data());
    for (auto& v : out) outPointers.push_back(v.data());
    au_host::BufferList inList(inPointers.data(), bufferCount, frames);
    au_host::BufferList outList(outPointers.data(), bufferCount, frames);
    UInt32 bypass = 0;
    host.getProperty(kAudioUnitProperty_BypassEffect, kAudioUnitScope_Global, 0, bypass);
    const auto p = parameters(host);
    // The unit renders a slice once: a render at the sample time it last rendered is a second
    // pull of that slice (by another output bus, in a unit that has several), answered noErr
    // without rendering; with the host's own buffers it writes nothing into them.
    const Float64 time = host.sampleTime();
    const bool secondPull = lastRenderedTime(host) == time;
    note("render " + std::to_string(frames) + " frames of " + std::to_string(bufferCount) +
         " channels" + (inPlace ? " in place" : "") + (silent ? ", silent" : "") + ", limit " +
         std::to_string(limit) + (bypass != 0 ? ", bypassed" : "") +
         (secondPull ? ", at the time last rendered" : "") + " with " + show(p[0]) + ", " +
         show(p[1]) + ", " + show(p[2]) + ", " + show(p[3]));
    AudioUnitRenderActionFlags flags = 0;
    const OSStatus status =
        host.render(inList.list(), inPlace ? inList.list() : outList.list(), frames, &flags, silent);
    noteAnswer(std::to_string(status));
    if (status == noErr && !check(lastRenderedTime(host) == time,
                                  "a render answered noErr and did not take its time as rendered"))
      return false;
    if (status == noErr && !secondPull) frames_ += frames;
    if (status == noErr && !inRange && !secondPull) clean_ = false;

    const auto& result = inPlace ? in : out;
    for (UInt32 c = 0; c < bufferCount; ++c) {
      if (status != noErr || secondPull) {
        const auto& untouched = inPlace ? given[c] : std::vector<float>(frames + kGuardFrames, kGuard);
        if (std::memcmp(result[c].data(), untouched.data(), untouched.size() * sizeof(float)) != 0)
          return check(false, secondPull ? "a second pull of a slice wrote output"
                                         : "a refused render (" + std::to_string(status) + ") wrote output");
        continue;
      }
      if (std::memcmp(result[c].data() + frames, given[c].data() + frames, kGuardFrames * sizeof(float)) != 0)
        return check(false, "a render wrote past its frames");
      if (!inPlace && in[c] != given[c] &&
          std::memcmp(in[c].data(), given[c].data(), in[c].size() * sizeof(float)) != 0)
        return check(false, "a render changed its input");
      // Output flagged silent is silence whatever the buffer holds; hosts read it so.
      if ((flags & kAudioUnitRenderAction_OutputIsSilence) != 0) continue;
      const bool finiteExpected = clean_ && !(std::fabs(p[3]) > 1e30f);
      for (UInt32 i = 0; i < frames; ++i) {
        const float y = result[c][i];
        if (bypass != 0) {
          if (std::bit_cast<std::uint32_t>(y) != std::bit_cast<std::uint32_t>(given[c][i]))
            return check(false, "a bypassed render changed frame " + std::to_string(i) + " of channel " +
                                    std::to_string(c) + " from " + show(given[c][i]) + " to " + show(y) +
                                    ", flags " + std::to_string(flags));
          continue;
        }
        if (finiteExpected && !std::isfinite(y))
          return check(false, "output not finite at frame " + std::to_string(i) + ": " + show(y));
        if (!sweep::subnormalOnlyFromTheLevel(y, p[3]))
          return check(false, "subnormal output at frame " + std::to_string(i) + ": " + show(y));
      }
    }
    if (status == noErr && !initialised_)
      return check(false, "a unit that was never initialised rendered");
    return true;
  }

  static Float64 lastRenderedTime(const au_host::HostedUnit& host) {
    Float64 time = std::numeric_limits<Float64>::quiet_NaN();
    host.getProperty(kAudioUnitProperty_LastRenderSampleTime, kAudioUnitScope_Global, 0, time);
    return time;
  }

  std::array<float, 4> parameters(const au_host::HostedUnit& host) const {
    std::array<float, 4> values{};
    for (UInt32 id = 0; id < 4; ++id) host.getParameter(id, values[id]);
    return values;
  }

  bool expectParameters(const au_host::HostedUnit& host, const std::array<float, 4>& expected,
                        const char* when) {
    const auto now = parameters(host);
    for (std::size_t p = 0; p < 4; ++p)
      if (std::bit_cast<std::uint32_t>(now[p]) != std::bit_cast<std::uint32_t>(expected[p]))
        return check(false, "parameter " + std::to_string(p) + " is " + show(now[p]) + ", not " +
                                show(expected[p]) + ", " + when);
    return true;
  }

  AudioComponent component_;
  Random random_;
  bool hostile_ = false;  // this instance gets input beyond -1..1, NaN and infinities too
  bool clean_ = true;     // it has rendered none so far
  bool initialised_ = false;
  UInt32 channels_ = 2;  // of the output format as last set
};

int usage() {
  std::fprintf(stderr, "usage: au_fuzz [--seed N] [--seconds S] [--calls N]\n");
  return 2;
}

}  // namespace
}  // namespace probe

int main(int argc, char** argv) {
  const auto options = probe::readFuzzOptions(argc, argv);
  if (!options) return probe::usage();

  std::string error;
  const AudioComponent component = probe::loadOstrel(error);
  if (component == nullptr) {
    std::fprintf(stderr, "au_fuzz: cannot load %s: %s\n", OSTREL_AU_MODULE, error.c_str());
    return 1;
  }
  probe::Fuzzer fuzzer(component, options->seed);
  return probe::runAndReport("au_fuzz", *options, OSTREL_AU_MODULE, fuzzer);
}
