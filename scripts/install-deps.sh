#!/usr/bin/env bash
# Installs every Debian package that the build, the tests, the benchmarks and the release packages
# use, if any is missing (CPack's deb generator needs dpkg-dev and file; the zip check, unzip).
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
)

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi

# Apple's AudioUnitSDK, which the Audio Unit is built on, beside this checkout (see
# cmake/audio_unit_sdk.cmake for where the build looks). Without network the clone fails at once
# and quietly; the build then leaves the Audio Unit out.
root=$(cd "$(dirname "$0")/.." && pwd)
sdk_relative=shared/third_party/AudioUnitSDK-1.4.0
origin=$(git -C "$root" remote get-url origin 2>/dev/null || true)
origin=${origin#file://}
if [ ! -d "$root/../$sdk_relative" ] && { [ ! -d "$origin" ] || [ ! -d "$origin/../$sdk_relative" ]; }; then
  if command -v git >/dev/null &&
     GIT_TERMINAL_PROMPT=0 timeout 60 git clone --quiet --depth 1 --branch AudioUnitSDK-1.4.0 \
       https://github.com/apple/AudioUnitSDK "$root/../$sdk_relative" >/dev/null 2>&1; then
    echo "cloned Apple's AudioUnitSDK 1.4.0 into $(cd "$root/../$sdk_relative" && pwd)" >&2
  else
    rm -rf "$root/../$sdk_relative"
    echo "Apple's AudioUnitSDK could not be cloned; the Audio Unit will not be built" >&2
  fi
fi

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
