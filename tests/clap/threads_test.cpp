// CLAP says which thread each call belongs on. The plug-in asks the host's thread-check and
// reports a call on the wrong thread to the host's log as the host's misbehaviour, naming the
// call; it serves the call all the same. Here every call is made once on the wrong thread,
// past the strict proxy (which would end the program), straight through the plug-in's tables.

#include <gtest/gtest.h>

#include <clap/ext/audio-ports.h>
#include <clap/ext/latency.h>
#include <clap/ext/params.h>
#include <clap/ext/render.h>
#include <clap/ext/state.h>

#include <functional>
#include <string>
#include <vector>

#include "host_fixture.h"

namespace claphost {
namespace {

class WrongThreads : public ClapHostTest {
 protected:
  void SetUp() override {
    ClapHostTest::SetUp();
    host_.expectMisbehaviourReports(true);
  }
  void TearDown() override {
    host_.clearLog();
    host_.expectMisbehaviourReports(false);
  }

  // The reports the call made: exactly one, naming `what`.
  void expectOneReport(const std::string& what) {
    const std::vector<LogEntry> log = host_.log();
    ASSERT_EQ(1u, log.size()) << what;
    EXPECT_EQ(CLAP_LOG_HOST_MISBEHAVING, log[0].severity) << what;
    EXPECT_NE(std::string::npos, log[0].message.find(what)) << log[0].message;
    host_.clearLog();
  }

  template <class T>
  static const T* extension(const clap_plugin* p, const char* id) {
    return static_cast<const T*>(p->get_extension(p, id));
  }
};

struct Call {
  const char* what;  // as the report names it
  std::function<void(const clap_plugin*)> make;
};

// Main-thread calls, made on the audio thread.
TEST_F(WrongThreads, MainThreadCallsOnTheAudioThreadAreReported) {
  PluginHandle plugin(host_);
  ASSERT_TRUE(plugin.valid());
  WriteStream saved;
  ASSERT_TRUE(plugin.proxy().stateSave(&saved.stream));
  const std::vector<Call> calls{
      {"clap_plugin_params.count",
       [](const clap_plugin* p) { extension<clap_plugin_params>(p, CLAP_EXT_PARAMS)->count(p); }},
      {"clap_plugin_params.get_info",
       [](const clap_plugin* p) {
         clap_param_info info{};
         extension<clap_plugin_params>(p, CLAP_EXT_PARAMS)->get_info(p, 0, &info);
       }},
      {"clap_plugin_params.get_value",
       [](const clap_plugin* p) {
         double v = 0;
         extension<clap_plugin_params>(p, CLAP_EXT_PARAMS)->get_value(p, 0, &v);
       }},
      {"clap_plugin_params.value_to_text",
       [](const clap_plugin* p) {
         char text[32];
         extension<clap_plugin_params>(p, CLAP_EXT_PARAMS)->value_to_text(p, 0, 0.5, text, 32);
       }},
      {"clap_plugin_params.text_to_value",
       [](const clap_plugin* p) {
         double v = 0;
         extension<clap_plugin_params>(p, CLAP_EXT_PARAMS)->text_to_value(p, 0, "0.5", &v);
       }},
      {"clap_plugin_params.flush",
       [](const clap_plugin* p) {
         ParameterEvents none;
         extension<clap_plugin_params>(p, CLAP_EXT_PARAMS)->flush(p, none.list(), discardingOutput());
       }},
      {"clap_plugin_state.save",
       [](const clap_plugin* p) {
         WriteStream out;
         extension<clap_plugin_state>(p, CLAP_EXT_STATE)->save(p, &out.stream);
       }},
      {"clap_plugin_state.load",
       [&saved](const clap_plugin* p) {
         ReadStream in(saved.bytes);
         extension<clap_plugin_state>(p, CLAP_EXT_STATE)->load(p, &in.stream);
       }},
      {"clap_plugin_latency.get",
       [](const clap_plugin* p) { extension<clap_plugin_latency>(p, CLAP_EXT_LATENCY)->get(p); }},
      {"clap_plugin_audio_ports.count",
       [](const clap_plugin* p) {
         extension<clap_plugin_audio_ports>(p, CLAP_EXT_AUDIO_PORTS)->count(p, true);
       }},
      {"clap_plugin_audio_ports.get",
       [](const clap_plugin* p) {
         clap_audio_port_info info{};
         extension<clap_plugin_audio_ports>(p, CLAP_EXT_AUDIO_PORTS)->get(p, 0, false, &info);
       }},
      {"clap_plugin_render.has_hard_realtime_requirement",
       [](const clap_plugin* p) {
         extension<clap_plugin_render>(p, CLAP_EXT_RENDER)->has_hard_realtime_requirement(p);
       }},
      {"clap_plugin_render.set",
       [](const clap_plugin* p) {
         extension<clap_plugin_render>(p, CLAP_EXT_RENDER)->set(p, CLAP_RENDER_OFFLINE);
       }},
      {"clap_plugin.activate",
       [](const clap_plugin* p) { p->activate(p, 48000.0, 1, 512); }},
      {"clap_plugin.deactivate", [](const clap_plugin* p) { p->deactivate(p); }},
  };
  for (const Call& call : calls) {
    host_.onAudioThread([&] { call.make(plugin.raw()); });
    expectOneReport(call.what);
  }
  // The values the calls served are still the values: a wrong thread changed no state.
  EXPECT_EQ(static_cast<double>(0.618f), plugin.value(0));
  EXPECT_TRUE(host_.log().empty());
}

// Audio-thread calls, made on the main thread, and flush while active.
TEST_F(WrongThreads, AudioThreadCallsOnTheMainThreadAreReported) {
  PluginHandle plugin(host_);
  ASSERT_TRUE(plugin.valid());
  ASSERT_TRUE(plugin.start(48000.0));
  const std::vector<Call> calls{
      {"clap_plugin.reset", [](const clap_plugin* p) { p->reset(p); }},
      {"clap_plugin.process",
       [](const clap_plugin* p) {
         float left[4] = {}, right[4] = {};
         float* channels[] = {left, right};
         clap_audio_buffer in{channels, nullptr, 2, 0, 0};
         clap_audio_buffer out = in;
         ParameterEvents none;
         const clap_process call{0, 4, nullptr, &in, &out, 1, 1, none.list(), discardingOutput()};
         p->process(p, &call);
       }},
      {"clap_plugin_params.flush",
       [](const clap_plugin* p) {
         ParameterEvents none;
         extension<clap_plugin_params>(p, CLAP_EXT_PARAMS)->flush(p, none.list(), discardingOutput());
       }},
      {"clap_plugin.stop_processing", [](const clap_plugin* p) { p->stop_processing(p); }},
      {"clap_plugin.start_processing", [](const clap_plugin* p) { p->start_processing(p); }},
  };
  for (const Call& call : calls) {
    call.make(plugin.raw());
    expectOneReport(call.what);
  }
}

// The same calls on their own threads report nothing.
TEST_F(WrongThreads, RightThreadsReportNothing) {
  PluginHandle plugin(host_);
  ASSERT_TRUE(plugin.valid());
  StrictProxy& p = plugin.proxy();
  p.paramsCount();
  p.audioPortsCount(true);
  plugin.flushValues({0.5, 0.5, 0.5, 0.5});
  ASSERT_TRUE(plugin.start(44100.0));
  p.latencyGet();
  host_.onAudioThread([&] {
    p.reset();
    ParameterEvents none;
    p.paramsFlush(none.list(), discardingOutput());
    p.tailGet();
  });
  p.tailGet();
  EXPECT_TRUE(host_.log().empty());
}

}  // namespace
}  // namespace claphost
