#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Counts, with callgrind, the instructions of a one-frame processing call of the built VST 2
# plug-in in both precisions: in all, in the core's block function, and around it (the entry,
# the shell and the core's dispatch). Instruction counts do not drift with the machine's load,
# unlike timings. Builds a Release build with debug information in build/callgrind.
#   scripts/call-cost.sh [block size, default 1]
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

frames=${1:-1}
dir=build/callgrind
cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS=-g -DOSTREL_BUILD_BENCH=ON \
  -DOSTREL_BUILD_TESTS=OFF -DOSTREL_BUILD_TOOLS=OFF >/dev/null
cmake --build "$dir" -j 6 --target ostrel_bench >/dev/null
for path in processReplacing processDoubleReplacing; do
  profile=$dir/callgrind.$path.$frames
  valgrind --tool=callgrind --callgrind-out-file="$profile" "$dir/bench/ostrel_bench" \
    --benchmark_filter="^vst2/$path/48000/$frames/default" --benchmark_min_time=0.02s \
    --benchmark_repetitions=1 >/dev/null 2>&1
  printf '%-24s ' "$path:"
  # The core's block function: what runs the frames, with the loads and stores of the state.
  awk -v plugin='Ostrel\\.so$' -v block='runFrameByFrame<|runInChunks<' -f scripts/call-cost.awk "$profile"
done
