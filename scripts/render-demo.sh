#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The README's first command: installs whatever Debian packages are missing, builds the Linux
# tree, renders the built-in demo signal through the VST 2 plug-in with the renderer and
# prints the path of the file it wrote (the last line of its output).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

cmake -S . -B build/linux -DCMAKE_BUILD_TYPE=Release
cmake --build build/linux -j "$(nproc)"

mkdir -p out
demo="$(pwd)/out/ostrel-demo.wav"
build/linux/bin/ostrel render --demo "$demo"
echo "$demo"
