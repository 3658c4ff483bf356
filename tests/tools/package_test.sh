#!/usr/bin/env bash
# Builds the .deb with CPack, checks its name and what it holds, unpacks it with dpkg-deb -x into
# a temporary root and renders through the renderer and plug-ins found there.
# Usage: package_test.sh BUILD_DIR VERSION [LV2FILE]
set -euo pipefail
build=$1
version=$2
lv2file=${3:-}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export HOME=$tmp/home
mkdir -p "$HOME"
unset OSTREL_VST2_PLUGIN OSTREL_AU_PLUGIN LXVST_PATH VST_PATH

fail() { echo "package_test: $*" >&2; exit 1; }

cpack -G DEB -B "$tmp/cpack" --config "$build/CPackConfig.cmake" >/dev/null
deb=$tmp/cpack/ostrel_${version}_amd64.deb
[ -f "$deb" ] || fail "no $(basename "$deb"); CPack made: $(ls "$tmp/cpack")"
contents=$(dpkg-deb -c "$deb" | awk '{ print $6 }')
for file in ./usr/bin/ostrel ./usr/lib/vst/Ostrel.so ./usr/lib/ostrel/OstrelAU.so \
  ./usr/lib/vst3/Ostrel.vst3/Contents/x86_64-linux/Ostrel.so \
  ./usr/lib/lv2/Ostrel.lv2/ostrel.so ./usr/lib/lv2/Ostrel.lv2/manifest.ttl ./usr/lib/lv2/Ostrel.lv2/ostrel.ttl \
  ./usr/lib/clap/Ostrel.clap ./usr/share/man/man1/ostrel.1.gz ./usr/share/bash-completion/completions/ostrel; do
  grep -qxF "$file" <<<"$contents" || fail "the package holds no $file"
done
dpkg-deb -f "$deb" Depends | grep -q libsndfile1 || fail "the package does not depend on libsndfile1"

dpkg-deb -x "$deb" "$tmp/root"
ostrel=$tmp/root/usr/bin/ostrel
"$ostrel" render --demo "$tmp/demo.wav" -q || fail "the unpacked ostrel could not render the demo"
"$ostrel" render "$tmp/demo.wav" "$tmp/again.flac" --via au -q || fail "the unpacked ostrel could not render through the Audio Unit"
[ "$("$ostrel" info | head -n 1)" = "library: $tmp/root/usr/lib/vst/Ostrel.so" ] || fail "it loaded another plug-in: $("$ostrel" info | head -n 1)"
[ "$("$ostrel" info --via au | head -n 1)" = "library: $tmp/root/usr/lib/ostrel/OstrelAU.so" ] || fail "it loaded another Audio Unit"
# The LV2 bundle as a host finds it there.
if [ -n "$lv2file" ]; then
  LV2_PATH=$tmp/root/usr/lib/lv2 "$lv2file" -i "$tmp/demo.wav" -o "$tmp/lv2.wav" urn:tidewright:ostrel >/dev/null \
    || fail "lv2file could not render through the unpacked LV2 bundle"
fi
echo "package_test: $(basename "$deb") installs and renders"
