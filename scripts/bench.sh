#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the plug-ins and the benchmarks (Release, OSTREL_BUILD_BENCH=ON) in build/bench and
# runs them: ns per frame of processReplacing, processDoubleReplacing and the Audio Unit's mono,
# stereo and 6-channel streams through the built modules, the core's single-channel and
# channel-pair processors, the swh Decimator and a copy loop in the same run, then the ratios
# against the targets. Arguments go to the benchmark program, for example
#   scripts/bench.sh --benchmark_filter='48000/512/'
# Timings want a quiet machine, pinned to an idle core (taskset -c N scripts/bench.sh); CI
# does not run this.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

dir=build/bench
cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release -DOSTREL_BUILD_BENCH=ON \
  -DOSTREL_BUILD_TESTS=OFF -DOSTREL_BUILD_TOOLS=OFF
cmake --build "$dir" -j "$(nproc)" --target ostrel_bench
# The load average before and after: figures from a busy machine are not the targets' figures.
loadavg() { if [ -r /proc/loadavg ]; then echo "load average $1: $(cut -d' ' -f1-3 /proc/loadavg)"; fi; }
loadavg before
# Random interleaving spreads each benchmark's repetitions over the whole run, so a slow spell
# of the machine does not fall on one path alone and skew its ratio.
"$dir/bench/ostrel_bench" --benchmark_enable_random_interleaving=true "$@"
loadavg after
