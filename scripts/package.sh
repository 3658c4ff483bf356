#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the release packages into out/packages/ (or the folder given as the first argument):
#   ostrel_<version>_amd64.deb     the renderer, the VST 2 plug-in in /usr/lib/vst, the VST 3
#                                  bundle in /usr/lib/vst3, the LV2 bundle in /usr/lib/lv2, the
#                                  CLAP plug-in in /usr/lib/clap, the LADSPA plug-in in
#                                  /usr/lib/ladspa, the Audio Unit module the renderer uses, the
#                                  copyright file and changelog, from the Linux tree
#   Ostrel-<version>-windows.zip   Ostrel64.dll, Ostrel32.dll, the VST 3 bundle Ostrel.vst3 with
#                                  both Windows modules, the two CLAP plug-ins, a read-me and the
#                                  licence with the notices, from the MinGW trees
# Builds whatever is missing first (Release). What each package holds: cmake/install.cmake. A
# Linux tree that lacks a part the .deb promises (the Audio Unit, without Apple's SDK) makes no
# package: the script stops with one line naming what is missing.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

out=$(realpath -m "${1:-out/packages}")
mkdir -p "$out"
jobs=$(nproc)

# The package installs under /usr: the plug-ins' folders must be the default, relative ones.
cmake -S . -B build/linux -DCMAKE_BUILD_TYPE=Release -DOSTREL_VST2_INSTALL_DIR:STRING=lib/vst \
  -DOSTREL_LV2_INSTALL_DIR:STRING=lib/lv2 -DOSTREL_CLAP_INSTALL_DIR:STRING=lib/clap \
  -DOSTREL_VST3_INSTALL_DIR:STRING=lib/vst3 >/dev/null
if [ -f build/linux/package/missing.txt ]; then
  echo "package.sh: no .deb made: $(cat build/linux/package/missing.txt)" >&2
  exit 1
fi
cmake --build build/linux -j "$jobs"
cpack -G DEB -B "$out/.cpack-deb" --config build/linux/CPackConfig.cmake >/dev/null
mv "$out"/.cpack-deb/*.deb "$out"/

windows_trees=()
moduleinfo=""
for target in win64:x86_64 win32:i686; do
  dir=build/${target%%:*}
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release -DOSTREL_BUILD_TOOLS=OFF \
    -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64-${target##*:}.cmake" >/dev/null
  cmake --build "$dir" -j "$jobs" --target ostrel_vst2 ostrel_vst3 ostrel_clap
  # The VST 3 bundle's moduleinfo.json, written by Steinberg's moduleinfotool for this Windows,
  # under wine (a second try for wine's occasional failure to start a program). Without the SDK
  # beside the checkout there is none; hosts then read the module itself.
  vst3_tools=$(JOBS=$jobs scripts/build-vst3-validator.sh "${target%%:*}")
  if [ -n "$vst3_tools" ]; then
    cmake -S . -B "$dir" -DOSTREL_VST3_MODULEINFOTOOL="$vst3_tools/moduleinfotool.exe" >/dev/null
    cmake --build "$dir" --target ostrel_vst3_moduleinfo >/dev/null ||
      cmake --build "$dir" --target ostrel_vst3_moduleinfo >/dev/null
    moduleinfo="Ostrel.vst3/Contents/Resources/moduleinfo.json "
  fi
  windows_trees+=("$PWD/$dir;Ostrel;ALL;/")
done
# One zip from both trees: the 64-bit tree's configuration, with the 32-bit tree's files added.
projects=$(IFS=';'; echo "${windows_trees[*]}")
cpack -G ZIP -B "$out/.cpack-zip" --config build/win64/CPackConfig.cmake \
  -D "CPACK_INSTALL_CMAKE_PROJECTS=$projects" >/dev/null
mv "$out"/.cpack-zip/*.zip "$out"/
rm -rf "$out/.cpack-deb" "$out/.cpack-zip"

# The zip must hold exactly the plug-ins, the read-me and the licence, the texts with Windows'
# line ends (the .deb has its own test, package_test, which installs and renders).
zip=$out/Ostrel-$(sed -n 's/^project(Ostrel VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)-windows.zip
held=$(unzip -Z1 "$zip" | grep -v '/$' | sort | tr '\n' ' ')
expected="CLAP-32bit/Ostrel.clap CLAP-64bit/Ostrel.clap LICENSE.txt $moduleinfo"
expected+="Ostrel.vst3/Contents/x86-win/Ostrel.vst3 Ostrel.vst3/Contents/x86_64-win/Ostrel.vst3 "
expected+="Ostrel32.dll Ostrel64.dll README.txt "
if [ "$held" != "$expected" ]; then
  echo "package.sh: $zip holds $held" >&2
  exit 1
fi
for text in README.txt LICENSE.txt; do
  if unzip -p "$zip" "$text" | grep -qv $'\r$'; then
    echo "package.sh: $text in $zip has a line without Windows' line end" >&2
    exit 1
  fi
done
ls -1 "$out"/*.deb "$zip"
