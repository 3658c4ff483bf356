#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds everything from scratch and runs every test: the Linux build, the same under the
# sanitizers, the concurrency test under ThreadSanitizer, the core with its lanes as plain
# doubles, then the two Windows builds under wine, and last the release packages from those trees.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

jobs=$(nproc)
# A configure elsewhere builds LV2 and LADSPA only where their headers are; this one requires them,
# so a missing package fails here rather than leaving two plug-ins untested.
linux_formats=(-DOSTREL_LV2=ON -DOSTREL_LADSPA=ON)
# Steinberg's VST 3 validator and moduleinfotool, built once from the SDK beside the checkout and
# kept in build/vst3-validator; the Linux tree's tests run the validator on the bundle, and the
# bundle's moduleinfo.json is written by moduleinfotool.
vst3_tools=$(JOBS=$jobs scripts/build-vst3-validator.sh)
vst3_options=()
if [ -n "$vst3_tools" ]; then
  vst3_options=(-DOSTREL_VST3_VALIDATOR="$vst3_tools/validator"
    -DOSTREL_VST3_MODULEINFOTOOL="$vst3_tools/moduleinfotool")
fi
cmake -S . -B build/linux -DCMAKE_BUILD_TYPE=Release "${linux_formats[@]}" "${vst3_options[@]}"
cmake --build build/linux -j "$jobs"
ctest --test-dir build/linux --output-on-failure -j "$jobs"

# The Linux targets once more with AddressSanitizer and UndefinedBehaviorSanitizer, conversions of
# out-of-range floating-point values to integers included; any finding ends the test that met it.
sanitize="-fsanitize=address,undefined,float-cast-overflow -fno-sanitize-recover=all"
cmake -S . -B build/sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo "${linux_formats[@]}" \
  -DCMAKE_C_FLAGS="$sanitize" -DCMAKE_CXX_FLAGS="$sanitize" -DCMAKE_EXE_LINKER_FLAGS="$sanitize" \
  -DCMAKE_SHARED_LINKER_FLAGS="$sanitize" -DCMAKE_MODULE_LINKER_FLAGS="$sanitize"
cmake --build build/sanitize -j "$jobs"
UBSAN_OPTIONS=print_stacktrace=1 ctest --test-dir build/sanitize --output-on-failure -j "$jobs"

# About a minute each of the VST 2 dispatcher fuzz driver and the Audio Unit fuzz driver under
# the sanitizers, four runs side by side: for each a fixed seed, and a fresh one that it prints
# (a failure prints how to repeat it); beside them half a minute of the CLAP fuzz driver on a
# fresh seed, and half a minute of the VST 3 fuzz driver on a fresh seed.
build/sanitize/tests/reliability/vst2_fuzz --seed 20261222 --seconds 30 &
fixed_seed_run=$!
build/sanitize/tests/reliability/au_fuzz --seed 5 --seconds 30 &
audio_unit_run=$!
UBSAN_OPTIONS=print_stacktrace=1 build/sanitize/tests/reliability/clap_fuzz --seconds 30 &
clap_run=$!
UBSAN_OPTIONS=print_stacktrace=1 build/sanitize/tests/reliability/vst3_fuzz --seconds 30 &
vst3_run=$!
UBSAN_OPTIONS=print_stacktrace=1 build/sanitize/tests/reliability/au_fuzz --seconds 30 &
audio_unit_fresh_run=$!
UBSAN_OPTIONS=print_stacktrace=1 build/sanitize/tests/reliability/vst2_fuzz --seconds 30
wait "$fixed_seed_run"
wait "$audio_unit_run"
wait "$audio_unit_fresh_run"
wait "$clap_run"
wait "$vst3_run"

# ThreadSanitizer sees only what is built with it: the plug-in and the test whose host threads
# race its audio thread. Repeated, for more interleavings; any report fails the run.
tsan=-fsanitize=thread
cmake -S . -B build/tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DOSTREL_BUILD_TOOLS=OFF \
  -DCMAKE_C_FLAGS="$tsan" -DCMAKE_CXX_FLAGS="$tsan" -DCMAKE_EXE_LINKER_FLAGS="$tsan" \
  -DCMAKE_SHARED_LINKER_FLAGS="$tsan" -DCMAKE_MODULE_LINKER_FLAGS="$tsan"
cmake --build build/tsan -j "$jobs" --target host_concurrency_tests clap_concurrency_tests \
  vst3_concurrency_tests
TSAN_OPTIONS=halt_on_error=1 build/tsan/tests/reliability/host_concurrency_tests --gtest_repeat=20 \
  --gtest_brief=1
TSAN_OPTIONS=halt_on_error=1 build/tsan/tests/reliability/clap_concurrency_tests --gtest_repeat=20 \
  --gtest_brief=1
TSAN_OPTIONS=halt_on_error=1 build/tsan/tests/reliability/vst3_concurrency_tests --gtest_repeat=20 \
  --gtest_brief=1

# The core and its tests again with the lanes as plain doubles, the form an arm64 machine builds
# (no SSE2 there), which an x86 build would otherwise never compile; with the emulated extended
# dither too, the single-channel processor is the one an arm64 Mac runs. The Audio Unit's
# rendering tests run on that core as well: its channel pairs are scalar lanes there.
cmake -S . -B build/scalar -DCMAKE_BUILD_TYPE=Release -DOSTREL_SCALAR_LANES=ON -DOSTREL_BUILD_TOOLS=OFF
cmake --build build/scalar -j "$jobs" --target core_tests core_equivalence_tests \
  core_equivalence_tests_emulated_dither cross_target_tests
ctest --test-dir build/scalar --output-on-failure -j "$jobs" -L core
if cmake --build build/scalar --target help | grep '\bau_tests\b' >/dev/null; then  # built with the SDK
  cmake --build build/scalar -j "$jobs" --target au_tests au_emulated_dither_tests
  build/scalar/tests/au/au_tests --gtest_brief=1
  build/scalar/tests/au/au_emulated_dither_tests --gtest_brief=1
fi

# arm64 for real: the whole tree cross-built for 64-bit Arm Linux, and the core's, the VST 2
# plug-in's, the Audio Unit's and the reliability tests run under qemu, the golden hashes
# among them, so the bits an Apple Silicon Mac computes are checked on every run.
cmake -S . -B build/arm64 -DCMAKE_BUILD_TYPE=Release -DOSTREL_BUILD_TOOLS=OFF \
  -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/aarch64-linux-gnu.cmake"
cmake --build build/arm64 -j "$jobs"
ctest --test-dir build/arm64 --output-on-failure -j "$jobs"

# The Mac build, configured here as an Apple Silicon and an Intel Mac would configure it, and
# the component's sources compiled for both of its architectures (see the script).
scripts/check-darwin-build.py --jobs "$jobs"

# The Windows plug-ins, cross-built with MinGW-w64; ctest runs their tests under wine (see the
# toolchain files). Each build has its own wine prefix, made before the build because test
# discovery already runs the programs.
for target in win64:x86_64 win32:i686; do
  name=${target%%:*}
  arch=${target##*:}
  dir=build/$name
  prefix=$PWD/$dir/wineprefix
  if [ ! -f "$prefix/system.reg" ]; then
    mkdir -p "$dir"
    WINEPREFIX=$prefix WINEARCH=$name WINEDEBUG=-all wineboot --init >/dev/null 2>&1
    WINEPREFIX=$prefix wineserver --wait
  fi
  # Steinberg's validator cross-built for the same Windows, run under wine on this tree's bundle.
  vst3_tools=$(JOBS=$jobs scripts/build-vst3-validator.sh "$name")
  vst3_options=()
  if [ -n "$vst3_tools" ]; then vst3_options=(-DOSTREL_VST3_VALIDATOR="$vst3_tools/validator.exe"); fi
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release -DOSTREL_BUILD_TOOLS=OFF \
    -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64-$arch.cmake" "${vst3_options[@]}"
  cmake --build "$dir" -j "$jobs"
  # Under load, wine now and then fails to start a program at all ("ShellExecuteEx failed").
  # A test gets a second run for that; one that fails twice has really failed.
  ctest --test-dir "$dir" --output-on-failure -j "$jobs" --repeat until-pass:2
done

# The .deb and the Windows zip from the trees just built and tested (the .deb's own test,
# package_test, ran with the Linux ctest); package.sh checks what the zip holds.
scripts/package.sh build/packages
