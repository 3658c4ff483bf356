// Cost per frame of every processing path, next to the swh Decimator and a copy loop with gain
// measured in the same run, and the ratios the effect is held to. Run it through
// scripts/bench.sh; CI does not run it, timings there mean nothing.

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
#include <vector>

#include "bench/au_plugin.h"
#include "bench/ladspa_decimator.h"
#include "bench/vst2_plugin.h"
#include "core/parameters.h"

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
  explicit StereoBuffers(std::uint32_t seed) {
    std::mt19937 engine(seed);
    std::uniform_real_distribution<double> noise(-0.5, 0.5);
    for (auto& channel : input) {
      channel.resize(kFramesPerIteration);
      for (Sample& s : channel) s = static_cast<Sample>(noise(engine));
    }
    for (auto& channel : output) channel.assign(kFramesPerIteration, Sample{});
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

// processReplacing or processDoubleReplacing of the built VST 2 plug-in, by sample type.
template <class Sample>
void benchVst2(benchmark::State& state, double rate, std::int32_t blockSize,
               ParameterValues values) {
  Vst2Plugin plugin(kPluginDirectory + "/Ostrel.so", rate, kFramesPerIteration);
  if (!plugin.loaded()) {
    state.SkipWithError("cannot load plugins/Ostrel.so: build the target ostrel_vst2");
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

// One channel through the built Audio Unit, rendered in place as hosts do. Each block is first
// copied from the fixed input: fed its own output again and again, the signal would grow
// without bound and the timing would be of overflowed samples.
void benchAuKernel(benchmark::State& state, double rate, std::int32_t blockSize,
                   ParameterValues values) {
  AuPlugin plugin(kPluginDirectory + "/OstrelAU.so", rate, kFramesPerIteration);
  if (!plugin.loaded()) {
    state.SkipWithError("cannot open plugins/OstrelAU.so: build the target ostrel_au");
    return;
  }
  setParameters(plugin, values);
  StereoBuffers<float> buffers(1);
  runIterations(state, blockSize, [&](std::int32_t offset, std::int32_t frames) {
    float* const block = buffers.output[0].data() + offset;
    std::copy_n(buffers.input[0].data() + offset, frames, block);
    plugin.render(block, static_cast<std::uint32_t>(frames));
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

// Collects the median of every benchmark, in nanoseconds per frame.
class MedianCollector : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs)
      if (run.aggregate_name == "median" && !run.error_occurred)
        nsPerFrame_[run.run_name.function_name] = run.GetAdjustedRealTime() / kFramesPerIteration;
    ConsoleReporter::ReportRuns(runs);
  }
  const std::map<std::string, double>& nsPerFrame() const { return nsPerFrame_; }

 private:
  std::map<std::string, double> nsPerFrame_;
};

std::string nameOf(const std::string& path, double rate, std::int32_t blockSize,
                   const char* parameters = "default") {
  return path + "/" + std::to_string(static_cast<int>(rate)) + "/" + std::to_string(blockSize) +
         "/" + parameters;
}

struct Path {
  std::string name;
  std::function<void(benchmark::State&, double, std::int32_t, ParameterValues)> run;
};

void registerAll(const std::vector<Path>& paths) {
  const auto add = [](const std::string& name, auto&& fn) {
    benchmark::RegisterBenchmark(name.c_str(), fn)
        ->Unit(benchmark::kNanosecond)
        ->Repetitions(kRepetitions)
        ->ReportAggregatesOnly(true)
        ->MinTime(0.1);
  };
  for (const Path& path : paths)
    for (double rate : kSampleRates)
      for (std::int32_t block : kBlockSizes)
        add(nameOf(path.name, rate, block), [run = path.run, rate, block](benchmark::State& s) {
          run(s, rate, block, ParameterValues{});
        });
  for (const Path& path : paths)
    for (const NamedParameters& set : kParameterSets)
      if (std::string(set.name) != "default")
        add(nameOf(path.name, 48000.0, 512, set.name),
            [run = path.run, values = set.values](benchmark::State& s) {
              run(s, 48000.0, 512, values);
            });
  for (double rate : kSampleRates)
    for (std::int32_t block : kBlockSizes)
      add(nameOf("decimator", rate, block),
          [rate, block](benchmark::State& s) { benchDecimator(s, rate, block); });
  add(nameOf("copyWithGain", 48000.0, 512), [](benchmark::State& s) { benchCopyWithGain(s, 512); });
}

// The targets: each path against the Decimator at 48000 Hz and 512 frames, small blocks
// against large ones, and the period extremes against the defaults.
void printRatios(const std::vector<Path>& paths, const std::vector<double>& targets,
                 const std::map<std::string, double>& ns) {
  const auto at = [&](const std::string& key) {
    const auto it = ns.find(key);
    return it == ns.end() ? 0.0 : it->second;
  };
  std::printf("\nns per frame (medians of %d)\n%-28s", kRepetitions, "path");
  for (double rate : kSampleRates)
    for (std::int32_t block : kBlockSizes)
      std::printf(" %5d/%-4d", static_cast<int>(rate) / 1000, block);
  std::printf("\n");
  std::vector<std::string> rows;
  for (const Path& p : paths) rows.push_back(p.name);
  rows.push_back("decimator");
  for (const std::string& row : rows) {
    std::printf("%-28s", row.c_str());
    for (double rate : kSampleRates)
      for (std::int32_t block : kBlockSizes) std::printf(" %10.2f", at(nameOf(row, rate, block)));
    std::printf("\n");
  }
  const double decimator = at(nameOf("decimator", 48000.0, 512));
  const double copy = at(nameOf("copyWithGain", 48000.0, 512));
  std::printf("\ncopy loop with gain, 48000/512: %.2f ns per stereo frame\n", copy);
  std::printf("swh Decimator (two mono instances), 48000/512: %.2f ns per stereo frame\n\n",
              decimator);
  std::printf("%-28s %9s %19s %13s %10s %14s %10s\n", "path (48000 Hz, 512)", "ns/frame",
              "÷Decimator", "block 1÷512", "periods 1", "periods 999999", "4096÷512");
  std::printf("%-28s %9s %19s %13s %10s %14s %10s\n", "", "", "(target)", "(target 2)", "÷default",
              "÷default", "");
  const auto verdict = [](double value, double limit) {
    return value <= limit ? "met" : "NOT MET";
  };
  for (std::size_t i = 0; i < paths.size(); ++i) {
    const std::string& p = paths[i].name;
    const double base = at(nameOf(p, 48000.0, 512));
    if (base <= 0.0 || decimator <= 0.0) {
      std::printf("%-28s not measured\n", p.c_str());
      continue;
    }
    const double ratio = base / decimator;
    const double small = at(nameOf(p, 48000.0, 1)) / base;
    std::printf("%-28s %9.2f %5.2f (%.1f) %-7s %5.2f %-7s %10.2f %14.2f %10.2f\n", p.c_str(), base,
                ratio, targets[i], verdict(ratio, targets[i]), small, verdict(small, 2.0),
                at(nameOf(p, 48000.0, 512, "periods1")) / base,
                at(nameOf(p, 48000.0, 512, "periods999999")) / base,
                at(nameOf(p, 48000.0, 4096)) / base);
  }
}

}  // namespace
}  // namespace ostrel::bench

int main(int argc, char** argv) {
  using namespace ostrel::bench;
  const std::vector<Path> paths{
      {"vst2/processReplacing", benchVst2<float>},
      {"vst2/processDoubleReplacing", benchVst2<double>},
      {"au/kernel (one channel)", benchAuKernel},
  };
  // At most this many times the Decimator's cost per stereo frame, at 48000 Hz and 512 frames.
  const std::vector<double> targets{1.5, 1.2, 1.0};
  benchmark::Initialize(&argc, argv);
  registerAll(paths);
  MedianCollector reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  printRatios(paths, targets, reporter.nsPerFrame());
  benchmark::Shutdown();
  return 0;
}
