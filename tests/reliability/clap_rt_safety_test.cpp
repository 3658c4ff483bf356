// Real-time safety of the CLAP plug-in's audio-thread calls, as the VST 2 one is probed
// (audio_thread_probe.h): processing in both precisions, in place and not, at frame counts of 1
// to 8192, with parameter events at every kind of offset and value; reset, flush while active,
// the tail, stopping and starting; and, on the same thread, what a host does around them
// (deactivate and activate anew, restoring a state). None may allocate, lock or call the system.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "audio_thread_probe.h"
#include "clap_test_host.h"
#include "common/plugin_state.h"

namespace probe {
namespace {

using claphost::ParameterEvents;
using claphost::PluginHandle;

class AudioThreadCalls {
 public:
  explicit AudioThreadCalls(PluginHandle& plugin) : plugin_(plugin) {
    for (auto* v : {&fl_, &fr_, &gl_, &gr_}) v->assign(8192, 0.25f);
    for (auto* v : {&dl_, &dr_, &el_, &er_}) v->assign(8192, -0.25);
    fl_[7] = std::numeric_limits<float>::quiet_NaN();
    dr_[9] = 1e300;
    const ostrel::PluginState state = ostrel::encodePluginState({0.3f, 0.4f, 0.5f, 0.6f});
    state_.assign(reinterpret_cast<const std::uint8_t*>(state.data()),
                  reinterpret_cast<const std::uint8_t*>(state.data()) + state.size());
  }

  // Processing calls made, and those the plug-in answered as processed: a call that returned
  // early, before the processing, would not count as continued.
  struct Made {
    std::uint64_t processCalls = 0;
    std::uint64_t continued = 0;
    std::uint64_t otherCalls = 0;
  };

  Made run(int rounds) {
    Made made;
    const double values[] = {0.0, 0.1, 0.618, 1.0, 1.5, -1.0, 1e-30, 1e300,
                             std::numeric_limits<double>::quiet_NaN(),
                             std::numeric_limits<double>::infinity()};
    const std::uint32_t frames[] = {1, 2, 3, 4, 63, 64, 65, 511, 512, 4096, 8192};
    claphost::StrictProxy& p = plugin_.proxy();
    for (int r = 0; r < rounds; ++r)
      for (std::size_t k = 0; k < std::size(frames); ++k) {
        events_.clear();
        for (std::uint32_t e = 0; e < 6; ++e)  // id 4: no such parameter; the last past the end
          events_.add(e * frames[k] / 5 + (e == 5), static_cast<clap_id>((r + k + e) % 5),
                      values[(r * 3 + k + e) % std::size(values)]);
        float* fin[2] = {fl_.data(), fr_.data()};
        float* fout[2] = {gl_.data(), gr_.data()};
        double* din[2] = {dl_.data(), dr_.data()};
        double* dout[2] = {el_.data(), er_.data()};
        made.continued += (plugin_.process<float>(fin, fout, frames[k], &events_) == CLAP_PROCESS_CONTINUE) +
                          (plugin_.process<double>(din, dout, frames[k], &events_) == CLAP_PROCESS_CONTINUE) +
                          (plugin_.process<float>(fout, fout, frames[k]) == CLAP_PROCESS_CONTINUE) +  // in place
                          (plugin_.process<double>(dout, dout, frames[k], &events_) == CLAP_PROCESS_CONTINUE);
        made.processCalls += 4;
        p.tailGet();
        ++made.otherCalls;
        if (k % 4 == 0) {
          p.reset();
          p.paramsFlush(events_.list(), claphost::discardingOutput());
          made.otherCalls += 2;
        }
        if (k % 5 == 1) {
          plugin_.stop();
          plugin_.load(state_, 5);
          plugin_.start(48000.0 + k, 1, 8192);
          made.otherCalls += 5;
        }
      }
    return made;
  }

 private:
  PluginHandle& plugin_;
  ParameterEvents events_;
  std::vector<float> fl_, fr_, gl_, gr_;
  std::vector<double> dl_, dr_, el_, er_;
  std::vector<std::uint8_t> state_;
};

TEST(ClapRealTimeSafety, AudioThreadCallsNeitherAllocateNorLockNorCallTheSystem) {
  ASSERT_TRUE(claphost::builtLibrary().loaded()) << claphost::builtLibrary().error();
  claphost::TestHost host;
  PluginHandle plugin(host);
  ASSERT_TRUE(plugin.valid());
  ASSERT_TRUE(plugin.start(48000.0, 1, 8192));
  // The forked child has this thread only: the host counts it as both of its threads, from
  // before the first call on, so that every call runs on the one that will be probed.
  host.setThreads(std::this_thread::get_id(), std::this_thread::get_id());
  AudioThreadCalls calls(plugin);
  calls.run(1);  // every call once, before anything is counted

  std::string error;
  const auto report = probeInChild([&] { return calls.run(30); }, error);
  ASSERT_TRUE(report) << error;
  expectRealTimeSafe(*report);
  EXPECT_EQ(30u * 11 * 4, report->made.processCalls);
  EXPECT_EQ(report->made.processCalls, report->made.continued);
  EXPECT_EQ(30u * (11 + 3 * 2 + 2 * 5), report->made.otherCalls);
}

}  // namespace
}  // namespace probe
