#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds Steinberg's VST 3 validator and moduleinfotool from the SDK beside the checkout
# (../shared/third_party/vst3sdk-3.7.14, or the same beside the repository this is a clone of),
# by path: nothing of the SDK enters the repository or a plug-in. The build stays in
# build/vst3-validator, so a later run only checks it is current.
#   scripts/build-vst3-validator.sh            the Linux programs
#   scripts/build-vst3-validator.sh win64      the same cross-built for 64-bit Windows (MinGW),
#                                              in build/vst3-validator-win64, to run under wine
#   scripts/build-vst3-validator.sh win32      the same for 32-bit Windows
# Prints the folder that holds the programs; prints nothing and exits 0 without the SDK.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
sdk_relative=shared/third_party/vst3sdk-3.7.14
sdk=$root/../$sdk_relative
if [ ! -f "$sdk/CMakeLists.txt" ]; then
  origin=$(git -C "$root" remote get-url origin 2>/dev/null || true)
  origin=${origin#file://}
  sdk=$origin/../$sdk_relative
fi
if [ ! -f "$sdk/CMakeLists.txt" ]; then
  echo "the VST 3 SDK was not found beside the checkout; the validator is not built" >&2
  exit 0
fi

target=${1:-linux}
options=(-DCMAKE_BUILD_TYPE=Release -DSMTG_ENABLE_VSTGUI_SUPPORT=OFF
  -DSMTG_ENABLE_VST3_PLUGIN_EXAMPLES=OFF -DSMTG_ENABLE_VST3_HOSTING_EXAMPLES=OFF
  -DSMTG_RUN_VST_VALIDATOR=OFF -DSMTG_CREATE_PLUGIN_LINK=OFF)
case $target in
  linux) dir=$root/build/vst3-validator ;;
  win64 | win32)
    dir=$root/build/vst3-validator-$target
    arch=x86_64
    if [ "$target" = win32 ]; then arch=i686; fi
    # The SDK tells the system it builds for before the toolchain is read, and so takes the
    # build machine for the target; a script run as its project starts corrects that. Its
    # programs start at wmain, which MinGW reaches with -municode, added once the compiler
    # checks (plain main programs) are done.
    mkdir -p "$dir"
    printf '%s\n' 'set(SMTG_LINUX FALSE CACHE INTERNAL "")' 'set(SMTG_WIN TRUE CACHE INTERNAL "")' \
      >"$dir/target-is-windows.cmake"
    echo 'string(APPEND CMAKE_EXE_LINKER_FLAGS " -municode")' >"$dir/wide-main.cmake"
    options+=(-DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-$arch.cmake"
      -DCMAKE_PROJECT_INCLUDE_BEFORE="$dir/target-is-windows.cmake"
      -DCMAKE_PROJECT_INCLUDE="$dir/wide-main.cmake") ;;
  *) echo "usage: $0 [linux|win64|win32]" >&2; exit 2 ;;
esac
jobs=${JOBS:-$(nproc)}
mkdir -p "$dir"  # a fresh clone has no build folder yet, and the logs go beside it
cmake -S "$sdk" -B "$dir" "${options[@]}" >"$dir.configure.log" 2>&1 ||
  { cat "$dir.configure.log" >&2; exit 1; }
cmake --build "$dir" --target validator moduleinfotool -j "$jobs" >"$dir.build.log" 2>&1 ||
  { tail -40 "$dir.build.log" >&2; exit 1; }
# A single-configuration cross build puts the programs in bin/, the native one in bin/Release/.
if [ -d "$dir/bin/Release" ]; then echo "$dir/bin/Release"; else echo "$dir/bin"; fi
