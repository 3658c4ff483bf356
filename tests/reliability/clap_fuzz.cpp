// The CLAP fuzz driver, in the manner of vst2_fuzz: a seeded random host that drives instances
// through clap_entry and the strict test host of tests/clap (so its own calls stay legal: the
// lifecycle is kept, and any misuse either side reports ends the run), with random lifecycles,
// rates, frame counts, sample sizes, events at any time with any id and value, texts, and
// states good, damaged and hostile. It checks that the output stays finite (as vst2_fuzz
// says when), that every value reads back as the plug-in was last told, and that a refused
// state changes nothing. One thread plays the host's main and audio threads both.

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
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include "clap_test_host.h"
#include "common/plugin_state.h"
#include "fuzz_session.h"

namespace probe {
namespace {

using claphost::ParameterEvents;
using claphost::PluginHandle;

// Keeps a model of the plug-in beside the real one: expected_ holds the four values it should
// report, each step changes both, and values() compares them. A false from a step means a check
// failed, and it is passed straight up through session().
class Fuzzer final : public FuzzSession {
 public:
  Fuzzer(claphost::TestHost& host, std::uint64_t seed) : host_(host), random_(seed) {}

 protected:
  bool session() override {
    // Reseeded from the fuzz stream before the instance is made, so that whatever the plug-in
    // draws from rand while it is created repeats with the same seed.
    std::srand(static_cast<unsigned>(random_.bits()));
    PluginHandle plugin(host_);
    ++instances_;
    if (!check(plugin.valid(), "the factory made no instance")) return false;
    // The model must start at the plug-in's own defaults, since the first comparison can come
    // before any event or state has set a value.
    expected_ = {0.618f, 0.618f, 0.382f, 1.0f};
    active_ = false;
    hostile_ = random_.chance(0.2);
    clean_ = true;
    const int calls = 1 + static_cast<int>(random_.below(200));
    for (int i = 0; i < calls && !done(); ++i) {
      ++calls_;
      if (!step(plugin)) return false;
    }
    note("destroy");
    return true;
  }

 private:
  // About six draws in ten lie near the range, from -0.2 to 1.2, so both ends are overstepped a
  // little. The rest are NaN, magnitudes that become infinite once narrowed to float, arbitrary
  // bit patterns, and exactly 0 or 1.
  double value() {
    switch (random_.below(10)) {
      case 0:
        return std::numeric_limits<double>::quiet_NaN();
      case 1:
        return random_.chance(0.5) ? 1e300 : -1e300;
      case 2:
        return std::bit_cast<double>(random_.bits());
      case 3:
        return static_cast<double>(random_.below(2));
      default:
        return random_.uniform(-0.2, 1.2);
    }
  }

  bool step(PluginHandle& plugin) {
    claphost::StrictProxy& p = plugin.proxy();
    // Case 8, the default, is processing, and it can only be drawn while active. A new case has to
    // move both bounds, or an inactive instance could be asked to process.
    switch (random_.below(active_ ? 9 : 8)) {
      case 0: {
        if (active_) {
          note("deactivate");
          plugin.stop();
          active_ = false;
          return true;
        }
        const double rates[] = {44100, 48000, 96000, 8000, 384000, 1.0, 0.5, 0.0,
                                std::numeric_limits<double>::quiet_NaN(), random_.uniform(1, 1e6)};
        const double rate = rates[random_.below(std::size(rates))];
        // Set before start() because processing() draws its frame counts from 0 up to this same
        // limit.
        maxFrames_ = static_cast<std::uint32_t>(1 + random_.below(4096));
        note("activate(" + show(rate) + ", 1, " + std::to_string(maxFrames_) + ")");
        active_ = plugin.start(rate, 1, maxFrames_);
        noteAnswer(active_ ? "true" : "false");
        // Of the rates above, 0.5, 0.0 and NaN must be refused and 1.0 is the lowest accepted.
        // After a refusal active_ is false, so the next step cannot process.
        return check(active_ == (rate >= 1.0 && std::isfinite(rate)), "activate answered wrongly");
      }
      case 1:
      case 2: {
        ParameterEvents events;
        addEvents(events, 1);
        note("flush with " + std::to_string(events.size()) + " events");
        // CLAP makes flush an audio-thread call while the plug-in is active and a main-thread call
        // otherwise.
        if (active_)
          host_.onAudioThread([&] { p.paramsFlush(events.list(), claphost::discardingOutput()); });
        else
          p.paramsFlush(events.list(), claphost::discardingOutput());
        return values(plugin, "after flush");
      }
      case 3: {
        // Ids 4 and 5 name no parameter. The capacity goes up to 11, so it stays below the 16
        // bytes of the buffer.
        const auto id = static_cast<clap_id>(random_.below(6));
        const double v = value();
        const auto capacity = static_cast<std::uint32_t>(random_.below(12));
        char text[16];
        // Filled with a nonzero byte so that a terminator found later was written by the plug-in.
        // With capacity 0 the search covers no bytes, so an answer of true fails there.
        std::memset(text, 0x5A, sizeof text);
        note("value_to_text(" + std::to_string(id) + ", " + show(v) + ", " + std::to_string(capacity) + ")");
        const bool ok = p.paramsValueToText(id, v, text, capacity);
        if (!ok) return check(id >= 4 || capacity == 0, "value_to_text refused a proper call");
        if (!check(std::memchr(text, 0, capacity) != nullptr, "value_to_text left its text unterminated"))
          return false;
        // The text may have been cut short by a small capacity, so a refusal to parse it is
        // accepted; only a value that is given must lie in 0..1.
        double back = 0;
        if (p.paramsTextToValue(id, text, &back))
          return check(back >= 0.0 && back <= 1.0, "text_to_value gave " + show(back));
        return true;
      }
      case 4: {
        note("save");
        const auto saved = plugin.save();
        if (!check(saved.has_value() && saved->size() == ostrel::kPluginStateSize, "save failed"))
          return false;
        const auto decoded = ostrel::decodePluginState(std::as_bytes(std::span(saved->data(), saved->size())));
        // Values outside 0..1 or NaN were set by events; a save holds them as they are, and a
        // state with a NaN is one no load accepts.
        (void)decoded;
        std::vector<std::uint8_t> state = *saved;
        // Up to two bytes are damaged, and none in about a third of the cases, which leaves a
        // plain round trip. The mask is never 0, so each hit changes its byte.
        for (int m = static_cast<int>(random_.below(3)); m > 0; --m)
          state[random_.below(state.size())] ^= static_cast<std::uint8_t>(1 + random_.below(255));
        // A new length of 0 to 39 bytes either cuts the state or pads it with zeros.
        if (random_.chance(0.2)) state.resize(random_.below(40), 0);
        return load(plugin, state);
      }
      case 5: {
        std::array<float, 4> v{};
        for (float& x : v) x = static_cast<float>(random_.uniform(0, 1));
        const ostrel::PluginState good = ostrel::encodePluginState(v);
        std::vector<std::uint8_t> state(good.size());
        std::memcpy(state.data(), good.data(), good.size());
        return load(plugin, state);
      }
      case 6: {
        double v = 0;
        const auto id = static_cast<clap_id>(random_.below(6));
        note("get_value(" + std::to_string(id) + ")");
        return check(p.paramsGetValue(id, &v) == (id < 4), "get_value answered for the wrong ids") &&
               values(plugin, "on reading");
      }
      case 7: {
        clap_param_info info{};
        const auto index = static_cast<std::uint32_t>(random_.below(6));
        note("get_info(" + std::to_string(index) + ")");
        return check(p.paramsGetInfo(index, &info) == (index < 4), "get_info answered for the wrong indices");
      }
      default:
        return processing(plugin);
    }
  }

  // The model takes the last event added for an id, whatever its time: 0.3 at frame 9 followed by
  // 0.7 at frame 1 leaves 0.7 expected. Times can equal the frame count or lie far past it, and
  // those values are expected to take effect too. Unknown ids are sent but leave the model alone.
  void addEvents(ParameterEvents& events, std::uint32_t frames) {
    const auto n = random_.below(8);
    for (std::uint64_t e = 0; e < n; ++e) {
      const auto time = static_cast<std::uint32_t>(random_.chance(0.1) ? random_.bits() : random_.below(frames + 1));
      const auto id = static_cast<clap_id>(random_.chance(0.1) ? random_.bits() : random_.below(5));
      const double v = value();
      events.add(time, id, v);
      if (id < 4) expected_[id] = static_cast<float>(v);
      // A NaN level compares false inside max and leaves the maximum as it was.
      if (id == 3) loudest_ = std::max(loudest_, std::fabs(static_cast<float>(v)));
    }
  }

  // The format's own decoder decides whether a state should be accepted, so damaged bytes need no
  // separate verdict. The state is handed over in pieces of 1 to 30 bytes, to exercise partial
  // reads.
  bool load(PluginHandle& plugin, const std::vector<std::uint8_t>& state) {
    const std::size_t perCall = 1 + random_.below(30);
    note("load " + std::to_string(state.size()) + " bytes, " + std::to_string(perCall) + " a call");
    const auto decoded = ostrel::decodePluginState(std::as_bytes(std::span(state.data(), state.size())));
    const bool loaded = plugin.load(state, perCall);
    noteAnswer(loaded ? "loaded" : "refused");
    if (!check(loaded == decoded.has_value(), "load and the state format disagree")) return false;
    // After a refusal the model keeps its old values, so the comparison below shows that the
    // refused state changed nothing.
    if (loaded) expected_ = *decoded;
    return values(plugin, "after load");
  }

  bool values(PluginHandle& plugin, const char* when) {
    for (clap_id id = 0; id < 4; ++id) {
      const auto v = static_cast<float>(plugin.value(id));
      // Compared as bits because a NaN set by an event must read back as itself, which == would
      // deny; it also tells -0 from 0.
      if (!check(std::bit_cast<std::uint32_t>(v) == std::bit_cast<std::uint32_t>(expected_[id]),
                 "parameter " + std::to_string(id) + " is " + show(v) + ", not " + show(expected_[id]) + ", " + when))
        return false;
    }
    return true;
  }

  bool processing(PluginHandle& plugin) {
    if (random_.chance(0.1)) {
      note("reset");
      host_.onAudioThread([&] { plugin.proxy().reset(); });
      return true;
    }
    // Zero frames is a possible call too; its events must still change the values.
    const auto frames = static_cast<std::uint32_t>(random_.below(maxFrames_ + 1));
    const bool doublePath = random_.chance(0.5);
    const bool inPlace = random_.chance(0.3);
    note(std::string(doublePath ? "process double " : "process single ") + std::to_string(frames) +
         (inPlace ? " in place" : ""));
    return doublePath ? process<double>(plugin, frames, inPlace) : process<float>(plugin, frames, inPlace);
  }

  template <class Sample>
  bool process(PluginHandle& plugin, std::uint32_t frames, bool inPlace) {
    // Each buffer has 8 extra samples holding a value that float and double both represent
    // exactly, so a plain comparison reveals a write past the end.
    constexpr std::size_t kGuard = 8;
    const Sample guard = Sample(12345);
    std::array<std::vector<Sample>, 2> in, out;
    for (std::size_t c = 0; c < 2; ++c) {
      in[c].assign(frames + kGuard, guard);
      out[c].assign(frames + kGuard, guard);
      for (std::uint32_t i = 0; i < frames; ++i)
        in[c][i] = static_cast<Sample>(hostile_ && random_.chance(0.01) ? value() : random_.uniform(-1, 1));
    }
    // Counted from the first processing call of a hostile instance, even if no odd sample was
    // drawn, and not undone by a reset.
    if (hostile_) clean_ = false;
    // Must come before addEvents, which only raises it. With 1e35 in force and an event lowering
    // the level to 0.5, the call still counts as 1e35 and single output may overflow.
    loudest_ = std::fabs(expected_[3]);
    ParameterEvents events;
    addEvents(events, frames);
    Sample* inputs[2] = {in[0].data(), in[1].data()};
    Sample* outputs[2] = {out[0].data(), out[1].data()};
    // The outputs then alias the inputs, so the checks below read the results from in instead of
    // out.
    if (inPlace) outputs[0] = inputs[0], outputs[1] = inputs[1];
    clap_process_status status = CLAP_PROCESS_ERROR;
    host_.onAudioThread([&] { status = plugin.process<Sample>(inputs, outputs, frames, &events); });
    frames_ += frames;
    if (!check(status == CLAP_PROCESS_CONTINUE, "process answered " + std::to_string(status))) return false;
    // As vst2_fuzz says: the double path always, the single one while no input was out of
    // range and no level in force in the call was beyond 1e30.
    const bool finiteExpected = std::is_same_v<Sample, double> || (clean_ && !(loudest_ > 1e30f));
    for (std::size_t c = 0; c < 2; ++c) {
      const std::vector<Sample>& result = inPlace ? in[c] : out[c];
      // The guard samples are checked in both precisions, even when the output itself need not be
      // finite.
      for (std::size_t i = frames; i < result.size(); ++i)
        if (result[i] != guard) return check(false, "processing wrote past the frame count");
      if (!finiteExpected) continue;
      for (std::uint32_t i = 0; i < frames; ++i)
        if (!std::isfinite(result[i]))
          return check(false, "output not finite at frame " + std::to_string(i) + ": " + show(result[i]));
    }
    return values(plugin, "after processing");
  }

  claphost::TestHost& host_;
  // Every choice comes from this one stream, so adding or reordering a draw changes all that
  // follows for a given seed.
  FuzzRandom random_;
  std::array<float, 4> expected_{};
  bool active_ = false;
  bool hostile_ = false;  // this instance gets input beyond -1..1, NaN and infinities too
  bool clean_ = true;     // it has had none so far
  float loudest_ = 0;     // the largest level in force during the current call
  // The initial value is replaced before any processing, since an instance has to be activated
  // first.
  std::uint32_t maxFrames_ = 512;
};

}  // namespace
}  // namespace probe

int main(int argc, char** argv) {
  const auto options = probe::readFuzzOptions(argc, argv);
  if (!options) {
    std::fprintf(stderr, "usage: clap_fuzz [--seed N] [--seconds S] [--calls N]\n");
    return 2;
  }
  if (!claphost::builtLibrary().loaded()) {
    std::fprintf(stderr, "clap_fuzz: %s\n", claphost::builtLibrary().error().c_str());
    return 1;
  }
  claphost::TestHost host;
  // Both roles go to this thread before the first instance exists, so main-thread and audio-thread
  // calls alike pass the strict host's thread checks.
  host.setThreads(std::this_thread::get_id(), std::this_thread::get_id());
  // The fuzzer keeps a reference to the host, which therefore has to outlive it.
  probe::Fuzzer fuzzer(host, options->seed);
  return probe::runAndReport("clap_fuzz", *options, claphost::builtClapPath(), fuzzer);
}
