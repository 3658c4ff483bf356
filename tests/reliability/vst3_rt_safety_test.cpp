// Real-time safety of the VST 3 plug-in's audio-thread call, process, over what a host sends:
// both precisions, frame counts of 1 to beyond the setup's block size, in place, parameter
// points of every id (one not ours), hostile values and offsets past the block, the bypass
// switched so the ramp runs, and blocks with no buffers that only hand over changes; and the
// tail asked. No allocation, lock or system call, counted as audio_thread_probe.h counts them.
// The host's queues are filled before the probe, so only the plug-in's own work is counted.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "audio_thread_probe.h"
#include "vst3/vst3_fixture.h"

namespace probe {
namespace {

using namespace vst3;

class AudioThreadCalls {
 public:
  explicit AudioThreadCalls(vst3host::Vst3Instance& instance) : processor_(instance.processor()) {
    for (auto* v : {&fl_, &fr_, &gl_, &gr_}) v->assign(8192, 0.25f);
    for (auto* v : {&dl_, &dr_, &el_, &er_}) v->assign(8192, -0.25);
    fl_[7] = std::numeric_limits<float>::quiet_NaN();
    dr_[9] = 1e300;
    const double values[] = {0.0, 0.1, 0.618, 1.0, 1.5, -1.0, 1e-30, 1e300,
                             std::numeric_limits<double>::quiet_NaN()};
    for (std::size_t set = 0; set < changes_.size(); ++set)
      for (std::int32_t e = 0; e < 12; ++e)  // id 5: not ours; offsets up to past any block
        changes_[set].add(static_cast<ParamID>((set + static_cast<std::size_t>(e)) % 6), e * 700 - 3,
                          e % 6 == 4 ? static_cast<double>(set % 2) : values[(set + static_cast<std::size_t>(e)) % std::size(values)]);
  }

  struct Made {
    std::uint64_t processCalls = 0;
    std::uint64_t answeredOk = 0;
    std::uint64_t otherCalls = 0;
  };

  Made run(int rounds) {
    Made made;
    const std::int32_t frames[] = {1, 2, 3, 4, 63, 64, 65, 511, 512, 4096, 8192};
    for (int r = 0; r < rounds; ++r)
      for (std::size_t k = 0; k < std::size(frames); ++k) {
        vst3host::ParameterChanges& changes = changes_[(static_cast<std::size_t>(r) + k) % changes_.size()];
        float* fin[2] = {fl_.data(), fr_.data()};
        float* fout[2] = {gl_.data(), gr_.data()};
        double* din[2] = {dl_.data(), dr_.data()};
        double* dout[2] = {el_.data(), er_.data()};
        made.answeredOk += (process(fin, fout, frames[k], &changes) == kResultOk) +
                           (process(din, dout, frames[k], &changes) == kResultOk) +
                           (process(fout, fout, frames[k], nullptr) == kResultOk) +  // in place
                           (process<float>(nullptr, nullptr, 0, &changes) == kResultOk);  // changes only
        made.processCalls += 4;
        processor_->getTailSamples();
        ++made.otherCalls;
      }
    return made;
  }

 private:
  template <class Sample>
  tresult process(Sample** in, Sample** out, std::int32_t frames, IParameterChanges* changes) {
    AudioBusBuffers input{}, output{};
    input.numChannels = output.numChannels = in != nullptr ? 2 : 0;
    ProcessData data{};
    if constexpr (sizeof(Sample) == sizeof(double)) {
      input.channelBuffers64 = in;
      output.channelBuffers64 = out;
      data.symbolicSampleSize = kSample64;
    } else {
      input.channelBuffers32 = in;
      output.channelBuffers32 = out;
      data.symbolicSampleSize = kSample32;
    }
    data.numSamples = frames;
    data.numInputs = data.numOutputs = in != nullptr ? 1 : 0;
    data.inputs = &input;
    data.outputs = &output;
    data.inputParameterChanges = changes;
    return processor_->process(data);
  }

  IAudioProcessor* processor_;
  std::array<vst3host::ParameterChanges, 4> changes_;
  std::vector<float> fl_, fr_, gl_, gr_;
  std::vector<double> dl_, dr_, el_, er_;
};

TEST(Vst3RealTimeSafety, ProcessNeitherAllocatesNorLocksNorCallsTheSystem) {
  const auto instance = vst3test::startedInstance(48000.0, 4096, kSample64);
  AudioThreadCalls calls(*instance);
  calls.run(1);  // every call once, before anything is counted

  std::string error;
  const auto report = probeInChild([&] { return calls.run(30); }, error);
  ASSERT_TRUE(report) << error;
  expectRealTimeSafe(*report);
  EXPECT_EQ(30u * 11 * 4, report->made.processCalls);
  EXPECT_EQ(report->made.processCalls, report->made.answeredOk);
  EXPECT_EQ(30u * 11, report->made.otherCalls);
}

}  // namespace
}  // namespace probe
