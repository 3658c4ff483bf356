// Cost per frame of every processing path, next to the swh Decimator and a copy loop with gain
// measured in the same run: the built plug-ins as hosts load them (on the fastest vector path
// this processor runs), both vector paths forced side by side, 64 instances called in turn,
// and the ratios the effect is held to. Run it through scripts/bench.sh; CI does not run it,
// timings there mean nothing.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "bench/au_plugin.h"
#include "bench/ladspa_decimator.h"
#include "bench/vst2_plugin.h"
#include "core/block_coefficients.h"
#include "core/channel_pair_processor.h"
#include "core/channel_processor.h"
#include "core/channel_state.h"
#include "core/parameters.h"
#include "core/vector_path.h"

namespace ostrel::bench {
namespace {

constexpr std::array<double, 3> kSampleRates{44100.0, 48000.0, 96000.0};
constexpr std::array<std::int32_t, 4> kBlockSizes{1, 32, 512, 4096};
// Every iteration processes this many frames, in blocks of the size under test, so the block
// size changes only the number of calls.
constexpr std::int32_t kFramesPerIteration = 4096;
// Medians of this many runs: a shared machine's noise moves single runs by tens of percent.
constexpr int kRepetitions = 7;

// Parameter sets whose periods lie at the two ends of their range: the cost must not follow.
struct NamedParameters {
  const char* name;
  ParameterValues values;
};
const std::array<NamedParameters, 3> kParameterSets{{
    {"default", ParameterValues{}},
    {"periods1", {1.0f, 0.8f, 1.0f, 1.0f}},         // DownRez and Bright periods 1, Bassis 4
    {"periods999999", {0.01f, 0.0f, 0.01f, 1.0f}},  // DownRez and Bassis periods 999999
}};

template <class Sample>
struct StereoBuffers {
  StereoBuffers() = default;
  explicit StereoBuffers(std::uint32_t seed, std::int32_t frames = kFramesPerIteration) {
    std::mt19937 engine(seed);
    std::uniform_real_distribution<double> noise(-0.5, 0.5);
    for (auto& channel : input) {
      channel.resize(static_cast<std::size_t>(frames));
      for (Sample& s : channel) s = static_cast<Sample>(noise(engine));
    }
    for (auto& channel : output) channel.assign(static_cast<std::size_t>(frames), Sample{});
  }
  std::array<std::vector<Sample>, 2> input, output;

  // The pointers a host passes for the block starting at `offset`.
  std::array<const Sample*, 2> in(std::int32_t offset) const {
    return {input[0].data() + offset, input[1].data() + offset};
  }
  std::array<Sample*, 2> out(std::int32_t offset) {
    return {output[0].data() + offset, output[1].data() + offset};
  }
};

// Drives `processBlock(offset, frames)` over one iteration's frames in blocks.
template <class ProcessBlock>
void runIterations(benchmark::State& state, std::int32_t blockSize, ProcessBlock&& processBlock) {
  for (auto _ : state) {
    for (std::int32_t offset = 0; offset < kFramesPerIteration; offset += blockSize)
      processBlock(offset, blockSize);
    benchmark::ClobberMemory();
  }
}

const std::string kPluginDirectory = OSTREL_PLUGIN_DIRECTORY;

void setParameters(auto& plugin, const ParameterValues& values) {
  plugin.setParameter(kParamA, values.downRez);
  plugin.setParameter(kParamB, values.bright);
  plugin.setParameter(kParamC, values.bassis);
  plugin.setParameter(kParamD, values.output);
}

// processReplacing or processDoubleReplacing, by sample type, of the built VST 2 plug-in or of
// the shell in this process on a named vector path.
template <class Sample>
void benchVst2(benchmark::State& state, Vst2Plugin& plugin, std::int32_t blockSize,
               ParameterValues values) {
  if (!plugin.loaded()) {
    state.SkipWithError("no plug-in: build the target ostrel_vst2, or no AVX here");
    return;
  }
  setParameters(plugin, values);
  StereoBuffers<Sample> buffers(1);
  runIterations(state, blockSize, [&](std::int32_t offset, std::int32_t frames) {
    Sample* in[2]{buffers.input[0].data() + offset, buffers.input[1].data() + offset};
    const auto out = buffers.out(offset);
    Sample* outputs[2]{out[0], out[1]};
    if constexpr (std::is_same_v<Sample, float>)
      plugin.processReplacing(in, outputs, frames);
    else
      plugin.processDoubleReplacing(in, outputs, frames);
  });
}

template <class Sample>
void benchVst2Library(benchmark::State& state, double rate, std::int32_t blockSize,
                      ParameterValues values) {
  Vst2Plugin plugin(kPluginDirectory + "/vst2/Ostrel.so", rate, kFramesPerIteration);
  benchVst2<Sample>(state, plugin, blockSize, values);
}

template <class Sample, VectorPath path>
void benchVst2Shell(benchmark::State& state, double rate, std::int32_t blockSize,
                    ParameterValues values) {
  Vst2Plugin plugin(path, rate, kFramesPerIteration);
  benchVst2<Sample>(state, plugin, blockSize, values);
}

// 64 instances of the built plug-in, each with its own state and its own block buffers, called
// in turn for one block each, as a host with 64 tracks calls them. The time per frame is per
// frame of one instance.
constexpr int kInstances = 64;
constexpr std::int32_t kRoundRobinBlock = 512;

template <class Sample>
void benchVst2RoundRobin(benchmark::State& state) {
  std::vector<std::unique_ptr<Vst2Plugin>> plugins;
  std::vector<StereoBuffers<Sample>> buffers;
  for (int i = 0; i < kInstances; ++i) {
    plugins.push_back(
        std::make_unique<Vst2Plugin>(kPluginDirectory + "/vst2/Ostrel.so", 48000.0, kRoundRobinBlock));
    if (!plugins.back()->loaded()) {
      state.SkipWithError("cannot load plugins/vst2/Ostrel.so: build the target ostrel_vst2");
      return;
    }
    buffers.emplace_back(static_cast<std::uint32_t>(100 + i), kRoundRobinBlock);
  }
  for (auto _ : state) {
    for (std::int32_t round = 0; round < kFramesPerIteration / kRoundRobinBlock; ++round)
      for (int i = 0; i < kInstances; ++i) {
        Sample* in[2]{buffers[i].input[0].data(), buffers[i].input[1].data()};
        Sample* out[2]{buffers[i].output[0].data(), buffers[i].output[1].data()};
        if constexpr (std::is_same_v<Sample, float>)
          plugins[i]->processReplacing(in, out, kRoundRobinBlock);
        else
          plugins[i]->processDoubleReplacing(in, out, kRoundRobinBlock);
      }
    benchmark::ClobberMemory();
  }
}

// The core's single-channel processor on a named vector path, as the kernel calls it for a
// mono stream, without the Audio Unit layer around it.
template <VectorPath path>
void benchChannel(benchmark::State& state, double rate, std::int32_t blockSize,
                  ParameterValues values) {
  if (path == VectorPath::kAvx && fastestVectorPath() != VectorPath::kAvx) {
    state.SkipWithError("no AVX here");
    return;
  }
  ChannelState channel{};
  channel.noiseWord = 0x9E3779B9u;
  StagePhases phases{};
  const BlockCoefficients c = computeBlockCoefficients(rate, values);
  StereoBuffers<float> buffers(1);
  runIterations(state, blockSize, [&](std::int32_t offset, std::int32_t frames) {
    float* const block = buffers.output[0].data() + offset;
    std::copy_n(buffers.input[0].data() + offset, frames, block);
    processChannel(channel, phases, c, block, block, static_cast<std::uint32_t>(frames), 1, path);
  });
}

// Two channels in one pass of the core's pair processor on a named vector path, as the Audio
// Unit runs channels 0 and 1 of a stream; its row is per frame of one channel.
template <VectorPath path>
void benchChannelPair(benchmark::State& state, double rate, std::int32_t blockSize,
                      ParameterValues values) {
  if (path == VectorPath::kAvx && fastestVectorPath() != VectorPath::kAvx) {
    state.SkipWithError("no AVX here");
    return;
  }
  std::array<ChannelState, 2> channels{};
  channels[0].noiseWord = 0x9E3779B9u;
  channels[1].noiseWord = 0x7F4A7C15u;
  StagePhases phases{};
  const BlockCoefficients c = computeBlockCoefficients(rate, values);
  StereoBuffers<float> buffers(1);
  runIterations(state, blockSize, [&](std::int32_t offset, std::int32_t frames) {
    const auto block = buffers.out(offset);
    for (int j = 0; j < 2; ++j) std::copy_n(buffers.input[j].data() + offset, frames, block[j]);
    processChannelPair(channels[0], channels[1], phases, c, {block[0], block[1]},
                       {block[0], block[1]}, static_cast<std::uint32_t>(frames), path);
  });
}

// A stream of `channelCount` channels through the built Audio Unit, rendered in place as hosts
// do; its row is per frame of one channel. Each block is first copied from the fixed input: fed
// its own output again and again, the signal would grow without bound and the timing would be
// of overflowed samples.
template <std::uint32_t channelCount>
void benchAuStream(benchmark::State& state, double rate, std::int32_t blockSize,
                   ParameterValues values) {
  AuPlugin plugin(kPluginDirectory + "/au/OstrelAU.so", rate, kFramesPerIteration, channelCount);
  if (!plugin.loaded()) {
    state.SkipWithError("cannot open plugins/au/OstrelAU.so: build the target ostrel_au");
    return;
  }
  setParameters(plugin, values);
  std::array<StereoBuffers<float>, (channelCount + 1) / 2> buffers;  // two channels each
  for (std::size_t b = 0; b < buffers.size(); ++b) buffers[b] = StereoBuffers<float>(1 + 2 * b);
  runIterations(state, blockSize, [&](std::int32_t offset, std::int32_t frames) {
    std::array<float*, channelCount> block;
    for (std::uint32_t ch = 0; ch < channelCount; ++ch) {
      StereoBuffers<float>& b = buffers[ch / 2];
      block[ch] = b.output[ch % 2].data() + offset;
      std::copy_n(b.input[ch % 2].data() + offset, frames, block[ch]);
    }
    plugin.render(block.data(), static_cast<std::uint32_t>(frames));
  });
}

void benchDecimator(benchmark::State& state, double rate, std::int32_t blockSize) {
  LadspaDecimator decimator(LadspaDecimator::kDefaultPath, rate);
  if (!decimator.loaded()) {
    state.SkipWithError("cannot load the swh Decimator");
    return;
  }
  StereoBuffers<float> buffers(2);
  runIterations(state, blockSize, [&](std::int32_t offset, std::int32_t frames) {
    const auto in = buffers.in(offset);
    const auto out = buffers.out(offset);
    decimator.run(in.data(), out.data(), static_cast<std::uint32_t>(frames));
  });
}

// The floor: what touching the same buffers costs at all.
void benchCopyWithGain(benchmark::State& state, std::int32_t blockSize) {
  StereoBuffers<float> buffers(3);
  float gain = 0.5f;
  benchmark::DoNotOptimize(gain);
  runIterations(state, blockSize, [&](std::int32_t offset, std::int32_t frames) {
    const auto in = buffers.in(offset);
    const auto out = buffers.out(offset);
    for (int channel = 0; channel < 2; ++channel)
      for (std::int32_t i = 0; i < frames; ++i) out[channel][i] = in[channel][i] * gain;
  });
}

// Collects the median of every benchmark, in nanoseconds per frame: per frame of one instance
// for the round-robin rows, per frame of one channel for the rows of several channels.
class MedianCollector : public benchmark::ConsoleReporter {
 public:
  // Rows whose name begins with the key (after any vector path's prefix) carry that many
  // channels.
  explicit MedianCollector(std::map<std::string, int> channelsOf)
      : channelsOf_(std::move(channelsOf)) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs)
      if (run.aggregate_name == "median" && !run.error_occurred) {
        const std::string& name = run.run_name.function_name;
        double frames = name.find(" x64") != std::string::npos
                            ? double{kFramesPerIteration} * kInstances
                            : double{kFramesPerIteration};
        for (const auto& [row, channels] : channelsOf_)
          if (name.find(row + "/") != std::string::npos) frames *= channels;
        nsPerFrame_[name] = run.GetAdjustedRealTime() / frames;
      }
    ConsoleReporter::ReportRuns(runs);
  }
  const std::map<std::string, double>& nsPerFrame() const { return nsPerFrame_; }

 private:
  std::map<std::string, int> channelsOf_;
  std::map<std::string, double> nsPerFrame_;
};

std::string nameOf(const std::string& path, double rate, std::int32_t blockSize,
                   const char* parameters = "default") {
  return path + "/" + std::to_string(static_cast<int>(rate)) + "/" + std::to_string(blockSize) +
         "/" + parameters;
}

using Run = std::function<void(benchmark::State&, double, std::int32_t, ParameterValues)>;

struct Path {
  std::string name;
  Run run;
};

// A processing path on both vector paths, forced: measured at 48000 Hz for every block size.
struct PathPair {
  std::string name;
  Run baseline, avx;
};

const std::string kSse2 = "sse2 ", kAvx = "avx ";
const std::string kRoundRobinSuffix = " x64";

void registerAll(const std::vector<Path>& paths, const std::vector<PathPair>& pairs) {
  const auto add = [](const std::string& name, auto&& fn) {
    benchmark::RegisterBenchmark(name.c_str(), fn)
        ->Unit(benchmark::kNanosecond)
        ->Repetitions(kRepetitions)
        ->ReportAggregatesOnly(true)
        ->MinTime(0.1);
  };
  const auto addAt = [&](const std::string& name, const Run& run, double rate,
                         std::int32_t block) {
    add(nameOf(name, rate, block),
        [run, rate, block](benchmark::State& s) { run(s, rate, block, ParameterValues{}); });
  };
  for (const Path& path : paths)
    for (double rate : kSampleRates)
      for (std::int32_t block : kBlockSizes) addAt(path.name, path.run, rate, block);
  for (const Path& path : paths)
    for (const NamedParameters& set : kParameterSets)
      if (std::string(set.name) != "default")
        add(nameOf(path.name, 48000.0, 512, set.name),
            [run = path.run, values = set.values](benchmark::State& s) {
              run(s, 48000.0, 512, values);
            });
  for (const PathPair& pair : pairs)
    for (std::int32_t block : kBlockSizes) {
      addAt(kSse2 + pair.name, pair.baseline, 48000.0, block);
      addAt(kAvx + pair.name, pair.avx, 48000.0, block);
    }
  add(nameOf(paths[0].name + kRoundRobinSuffix, 48000.0, kRoundRobinBlock),
      [](benchmark::State& s) { benchVst2RoundRobin<float>(s); });
  add(nameOf(paths[1].name + kRoundRobinSuffix, 48000.0, kRoundRobinBlock),
      [](benchmark::State& s) { benchVst2RoundRobin<double>(s); });
  for (double rate : kSampleRates)
    for (std::int32_t block : kBlockSizes)
      add(nameOf("decimator", rate, block),
          [rate, block](benchmark::State& s) { benchDecimator(s, rate, block); });
  add(nameOf("copyWithGain", 48000.0, 512), [](benchmark::State& s) { benchCopyWithGain(s, 512); });
}

const char* verdict(double value, double limit) {
  if (value <= 0.0) return "not measured";
  return value <= limit ? "met" : "NOT MET";
}

// The targets, at 48000 Hz and 512 frames unless said otherwise: each path against the
// Decimator, one-frame calls against the Decimator's, 64 instances against one, and the cost's
// independence of the parameters, the rate and the block length.
struct Targets {
  std::vector<double> perFrame;  // ÷ Decimator, per path (0: none)
  std::vector<double> oneFrame;  // block 1 ÷ the Decimator's block 1, per path (0: none)
  double roundRobin;             // 64 instances ÷ one
  // The Audio Unit's streams: which paths they are, and a stereo stream's cost per frame of
  // one channel ÷ the Decimator's per stereo frame. Six channels are held to stereo's cost.
  std::size_t auMono, auStereo, auSix;
  double auStereoPerChannel;
  std::string channel, channelPair;  // the core's processors among the forced pairs
};

void printTables(const std::vector<Path>& paths, const std::vector<PathPair>& pairs,
                 const Targets& targets, const std::map<std::string, double>& ns) {
  const auto at = [&](const std::string& key) {
    const auto it = ns.find(key);
    return it == ns.end() ? 0.0 : it->second;
  };
  const auto ratio = [](double a, double b) { return a > 0.0 && b > 0.0 ? a / b : 0.0; };
  std::printf("\nns per frame (medians of %d)\n%-34s", kRepetitions, "path");
  for (double rate : kSampleRates)
    for (std::int32_t block : kBlockSizes)
      std::printf(" %5d/%-4d", static_cast<int>(rate) / 1000, block);
  std::printf("\n");
  std::vector<std::string> rows;
  for (const Path& p : paths) rows.push_back(p.name);
  rows.push_back("decimator");
  for (const std::string& row : rows) {
    std::printf("%-34s", row.c_str());
    for (double rate : kSampleRates)
      for (std::int32_t block : kBlockSizes) std::printf(" %10.2f", at(nameOf(row, rate, block)));
    std::printf("\n");
  }
  const double decimator = at(nameOf("decimator", 48000.0, 512));
  const double decimator1 = at(nameOf("decimator", 48000.0, 1));
  std::printf("\ncopy loop with gain, 48000/512: %.2f ns per stereo frame\n",
              at(nameOf("copyWithGain", 48000.0, 512)));
  std::printf("swh Decimator (two mono instances), 48000/512: %.2f ns per stereo frame\n",
              decimator);

  std::printf("\nvector paths side by side, forced, 48000 Hz: ns per frame (avx ÷ sse2)\n%-34s",
              "path");
  for (std::int32_t block : kBlockSizes) std::printf(" %22d", block);
  std::printf("\n");
  for (const PathPair& pair : pairs) {
    for (const std::string& which : {kSse2, kAvx}) {
      std::printf("%-34s", (which + pair.name).c_str());
      for (std::int32_t block : kBlockSizes) {
        const double value = at(nameOf(which + pair.name, 48000.0, block));
        const double base = at(nameOf(kSse2 + pair.name, 48000.0, block));
        if (which == kSse2)
          std::printf(" %22.2f", value);
        else
          std::printf(" %14.2f (%5.2f)", value, ratio(value, base));
      }
      std::printf("\n");
    }
  }

  std::printf("\ntargets (48000 Hz, 512 frames unless named)\n");
  std::printf("%-34s %9s %22s %26s\n", "path", "ns/frame", "÷Decimator (target)",
              "block 1 ÷ Decimator's 1");
  for (std::size_t i = 0; i < paths.size(); ++i) {
    const std::string& p = paths[i].name;
    const double r = ratio(at(nameOf(p, 48000.0, 512)), decimator);
    const double one = ratio(at(nameOf(p, 48000.0, 1)), decimator1);
    if (targets.perFrame[i] > 0.0)
      std::printf("%-34s %9.2f %5.2f (%.1f) %-10s", p.c_str(), at(nameOf(p, 48000.0, 512)), r,
                  targets.perFrame[i], verdict(r, targets.perFrame[i]));
    else
      std::printf("%-34s %9.2f %5.2f %-16s", p.c_str(), at(nameOf(p, 48000.0, 512)), r, "");
    if (targets.oneFrame[i] > 0.0)
      std::printf(" %5.2f (%.2f) %-10s\n", one, targets.oneFrame[i],
                  verdict(one, targets.oneFrame[i]));
    else
      std::printf(" %5.2f\n", one);
  }
  // The Audio Unit's streams side by side, per frame of one channel: one kernel alone (mono),
  // one pair of kernels in one pass (stereo), three pairs (6 channels); and the core's pair
  // processor against its single-channel processor on each vector path.
  const auto au = [&](std::size_t i) { return at(nameOf(paths[i].name, 48000.0, 512)); };
  const double mono = au(targets.auMono), stereo = au(targets.auStereo), six = au(targets.auSix);
  std::printf("\nAudio Unit streams, 48000/512, ns per frame of one channel\n");
  std::printf("%-34s %9s %12s %12s %12s\n", "stream", "ns/frame", "÷Decimator", "÷mono",
              "÷stereo");
  std::printf("%-34s %9.2f %12.2f\n", paths[targets.auMono].name.c_str(), mono,
              ratio(mono, decimator));
  std::printf("%-34s %9.2f %5.2f (%.1f) %-6s %5.2f\n", paths[targets.auStereo].name.c_str(),
              stereo, ratio(stereo, decimator), targets.auStereoPerChannel,
              verdict(ratio(stereo, decimator), targets.auStereoPerChannel), ratio(stereo, mono));
  std::printf("%-34s %9.2f %12.2f %12.2f %5.2f (1.0) %s\n", paths[targets.auSix].name.c_str(),
              six, ratio(six, decimator), ratio(six, mono), ratio(six, stereo),
              verdict(ratio(six, stereo), 1.0));
  for (const std::string& which : {kSse2, kAvx}) {
    const double single = at(nameOf(which + targets.channel, 48000.0, 512));
    const double pair = at(nameOf(which + targets.channelPair, 48000.0, 512));
    std::printf("%-34s %9.2f %12.2f %12.2f   (%s%s %.2f)\n", (which + targets.channelPair).c_str(),
                pair, ratio(pair, decimator), ratio(pair, single), which.c_str(),
                targets.channel.c_str(), single);
  }

  std::printf("\n%-34s %12s %12s %20s\n", "64 instances round-robin", "ns/frame", "one: ns",
              "64 ÷ one (target)");
  for (std::size_t i = 0; i < 2; ++i) {
    const std::string& p = paths[i].name;
    const double many = at(nameOf(p + kRoundRobinSuffix, 48000.0, kRoundRobinBlock));
    const double one = at(nameOf(p, 48000.0, kRoundRobinBlock));
    const double r = ratio(many, one);
    std::printf("%-34s %12.2f %12.2f %8.2f (%.1f) %s\n", p.c_str(), many, one, r,
                targets.roundRobin, verdict(r, targets.roundRobin));
  }
  std::printf("\n%-34s %10s %14s %10s %10s %10s\n", "independence, ÷ default 48000/512",
              "periods 1", "periods 999999", "44100 Hz", "96000 Hz", "4096÷512");
  for (const Path& path : paths) {
    const std::string& p = path.name;
    const double base = at(nameOf(p, 48000.0, 512));
    std::printf("%-34s %10.2f %14.2f %10.2f %10.2f %10.2f\n", p.c_str(),
                ratio(at(nameOf(p, 48000.0, 512, "periods1")), base),
                ratio(at(nameOf(p, 48000.0, 512, "periods999999")), base),
                ratio(at(nameOf(p, 44100.0, 512)), base), ratio(at(nameOf(p, 96000.0, 512)), base),
                ratio(at(nameOf(p, 48000.0, 4096)), base));
  }
}

}  // namespace
}  // namespace ostrel::bench

int main(int argc, char** argv) {
  using namespace ostrel::bench;
  using ostrel::VectorPath;
  const std::vector<Path> paths{
      {"vst2/processReplacing", benchVst2Library<float>},
      {"vst2/processDoubleReplacing", benchVst2Library<double>},
      {"au/mono stream (one kernel)", benchAuStream<1>},
      {"au/stereo stream (one pair)", benchAuStream<2>},
      {"au/6 channels (three pairs)", benchAuStream<6>},
  };
  const std::vector<PathPair> pairs{
      {"shell/processReplacing", benchVst2Shell<float, VectorPath::kBaseline>,
       benchVst2Shell<float, VectorPath::kAvx>},
      {"shell/processDoubleReplacing", benchVst2Shell<double, VectorPath::kBaseline>,
       benchVst2Shell<double, VectorPath::kAvx>},
      {"core/processChannel", benchChannel<VectorPath::kBaseline>,
       benchChannel<VectorPath::kAvx>},
      {"core/processChannelPair", benchChannelPair<VectorPath::kBaseline>,
       benchChannelPair<VectorPath::kAvx>},
  };
  // Per frame at most this many times the Decimator (per stereo frame; the Audio Unit's
  // streams per frame of one channel); a one-frame call at most this many times the
  // Decimator's; 64 instances at most this many times one.
  const Targets targets{{1.2, 1.0, 0.0, 0.6, 0.0}, {0.74, 0.68, 0.0, 0.0, 0.0}, 1.1, 2, 3, 4, 0.6,
                        "core/processChannel", "core/processChannelPair"};
  // Rows of several channels are given per frame of one channel.
  MedianCollector reporter({{"au/stereo stream (one pair)", 2},
                            {"au/6 channels (three pairs)", 6},
                            {"core/processChannelPair", 2}});
  benchmark::Initialize(&argc, argv);
  registerAll(paths, pairs);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  printTables(paths, pairs, targets, reporter.nsPerFrame());
  benchmark::Shutdown();
  return 0;
}
