#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs every Debian package that the build, the tests, the benchmarks and the release packages
# use, if any is missing (CPack's deb generator needs dpkg-dev and file; the zip check, unzip; the
# CLAP test of what a real host lists, Qtractor's plug-in scanner; the manual page and completion
# tests, man-db and bash-completion; the arm64 build the cross compiler and qemu, GoogleTest's
# source coming with googletest; the Mac build check clang and a libc++ new enough to have
# <expected>, 16, and Ninja).
set -euo pipefail

packages=(
  build-essential cmake pkg-config valgrind
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  libsndfile1-dev libcli11-dev
  mingw-w64 g++-mingw-w64-x86-64 g++-mingw-w64-i686
  wine wine64 wine32:i386
  ladspa-sdk swh-plugins sox lintian
  lv2-dev liblilv-dev lilv-utils lv2file sordi
  dpkg-dev file zip unzip
  qtractor
  man-db bash-completion
  g++-aarch64-linux-gnu qemu-user-static
  clang-16 libc++-16-dev ninja-build python3
)

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi

# Third-party sources the build uses by path, beside this checkout (see cmake/third_party_folder.cmake
# for where the build looks): Apple's AudioUnitSDK, the CLAP headers and, for the CLAP tests,
# clap-helpers. Without network a clone fails at once and quietly; the build then leaves out what
# needs it.
root=$(cd "$(dirname "$0")/.." && pwd)
origin=$(git -C "$root" remote get-url origin 2>/dev/null || true)
origin=${origin#file://}

# clone_beside FOLDER URL TAG-OR-COMMIT WHAT: clones into ../shared/third_party/FOLDER unless it is
# there, beside this checkout or beside its origin.
clone_beside() {
  local relative=shared/third_party/$1 url=$2 revision=$3 what=$4
  if [ -d "$root/../$relative" ] || { [ -d "$origin" ] && [ -d "$origin/../$relative" ]; }; then
    return 0
  fi
  local target=$root/../$relative
  if command -v git >/dev/null &&
     { GIT_TERMINAL_PROMPT=0 timeout 60 git clone --quiet --depth 1 --branch "$revision" "$url" \
         "$target" >/dev/null 2>&1 ||
       { rm -rf "$target" &&
         GIT_TERMINAL_PROMPT=0 timeout 120 git clone --quiet "$url" "$target" >/dev/null 2>&1 &&
         git -C "$target" checkout --quiet "$revision" >/dev/null 2>&1; }; }; then
    echo "cloned $what ($revision) into $(cd "$target" && pwd)" >&2
  else
    rm -rf "$target"
    echo "$what could not be cloned; what needs it will not be built" >&2
  fi
}
clone_beside AudioUnitSDK-1.4.0 https://github.com/apple/AudioUnitSDK AudioUnitSDK-1.4.0 \
  "Apple's AudioUnitSDK"
clone_beside clap-1.2.10 https://github.com/free-audio/clap 1.2.10 "the CLAP headers"
clone_beside clap-helpers https://github.com/free-audio/clap-helpers a61bcdf "clap-helpers"

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then exit 0; fi

echo "installing: ${missing[*]}" >&2
# wine32 is an i386 package: the architecture must be known before the package lists are read.
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  "${sudo_cmd[@]}" dpkg --add-architecture i386
fi
"${sudo_cmd[@]}" apt-get update
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
