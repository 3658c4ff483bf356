#!/usr/bin/env bash
# Builds the .deb with CPack, checks its name, its control fields and what it holds, runs
# lintian --pedantic on it (no error, no warning), unpacks it with dpkg-deb -x into a temporary
# root and renders through the renderer and plug-ins found there. A tree that lacks a part the
# .deb promises makes no package (cmake/packaging.cmake): the test is then skipped (exit 77).
# Usage: package_test.sh BUILD_DIR VERSION [LV2FILE]
set -euo pipefail
build=$1
version=$2
lv2file=${3:-}
if [ -f "$build/package/missing.txt" ]; then
  echo "package_test: skipped: $(cat "$build/package/missing.txt")"
  exit 77
fi
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export HOME=$tmp/home
mkdir -p "$HOME"
unset OSTREL_VST2_PLUGIN OSTREL_AU_PLUGIN LXVST_PATH VST_PATH LADSPA_PATH

fail() { echo "package_test: $*" >&2; exit 1; }

cpack -G DEB -B "$tmp/cpack" --config "$build/CPackConfig.cmake" >/dev/null
deb=$tmp/cpack/ostrel_${version}_amd64.deb
[ -f "$deb" ] || fail "no $(basename "$deb"); CPack made: $(ls "$tmp/cpack")"
contents=$(dpkg-deb -c "$deb" | awk '{ print $6 }')
for file in ./usr/bin/ostrel ./usr/lib/vst/Ostrel.so ./usr/lib/ostrel/OstrelAU.so \
  ./usr/lib/vst3/Ostrel.vst3/Contents/x86_64-linux/Ostrel.so \
  ./usr/lib/lv2/Ostrel.lv2/ostrel.so ./usr/lib/lv2/Ostrel.lv2/manifest.ttl ./usr/lib/lv2/Ostrel.lv2/ostrel.ttl \
  ./usr/lib/clap/Ostrel.clap ./usr/lib/ladspa/ostrel.so \
  ./usr/share/man/man1/ostrel.1.gz ./usr/share/bash-completion/completions/ostrel \
  ./usr/share/doc/ostrel/copyright ./usr/share/doc/ostrel/changelog.gz; do
  grep -qxF "$file" <<<"$contents" || fail "the package holds no $file"
done
dpkg-deb -f "$deb" Depends | grep -q libsndfile1 || fail "the package does not depend on libsndfile1"
provides=$(dpkg-deb -f "$deb" Provides)
for name in lv2-plugin ladspa-plugin vst-plugin vst3-plugin clap-plugin; do
  grep -qw -- "$name" <<<"$provides" || fail "the package does not provide $name (it provides: $provides)"
done

# The copyright file names the licence of every third-party part the binaries contain: Apple's
# AudioUnitSDK is in OstrelAU.so.
dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/share/doc/ostrel/copyright >"$tmp/copyright"
grep -qx 'License: MIT' "$tmp/copyright" || fail "the copyright file gives no MIT licence"
grep -qx 'License: Apache-2.0' "$tmp/copyright" || fail "the copyright file omits the AudioUnitSDK's Apache 2.0 licence"
dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/share/doc/ostrel/changelog.gz | gzip -dc |
  head -n 1 | grep -qF "ostrel ($version)" || fail "the changelog's newest entry is not $version"

# lintian, as a packager runs it: no error and no warning, and none of the hardening tags
# (lintian shows those as information only). The package's own overrides
# (cmake/lintian-overrides) each give their reason.
command -v lintian >/dev/null || fail "lintian is not installed (scripts/install-deps.sh installs it)"
lintian --pedantic --display-info --no-tag-display-limit "$deb" >"$tmp/lintian.txt" 2>/dev/null || true
# A sanitizer build (OSTREL_SANITIZER_BUILD=1) is built without the checked calls on purpose.
reported='^(E|W):|: hardening-'
if [ "${OSTREL_SANITIZER_BUILD:-0}" = 1 ]; then reported='^(E|W):'; fi
if grep -E "$reported" "$tmp/lintian.txt" >&2; then
  fail "lintian --pedantic finds the errors, warnings and hardening gaps above"
fi

dpkg-deb -x "$deb" "$tmp/root"
ostrel=$tmp/root/usr/bin/ostrel
"$ostrel" render --demo "$tmp/demo.wav" -q || fail "the unpacked ostrel could not render the demo"
"$ostrel" render "$tmp/demo.wav" "$tmp/again.flac" --via au -q || fail "the unpacked ostrel could not render through the Audio Unit"
[ "$("$ostrel" info | head -n 1)" = "library: $tmp/root/usr/lib/vst/Ostrel.so" ] || fail "it loaded another plug-in: $("$ostrel" info | head -n 1)"
[ "$("$ostrel" info --via au | head -n 1)" = "library: $tmp/root/usr/lib/ostrel/OstrelAU.so" ] || fail "it loaded another Audio Unit"
# The LV2 bundle and the LADSPA plug-in as hosts find them there (not in a sanitizer build,
# which gives no LV2FILE: Debian's hosts cannot load libraries built with the sanitizers).
if [ -n "$lv2file" ]; then
  LV2_PATH=$tmp/root/usr/lib/lv2 "$lv2file" -i "$tmp/demo.wav" -o "$tmp/lv2.wav" urn:tidewright:ostrel >/dev/null \
    || fail "lv2file could not render through the unpacked LV2 bundle"
  LADSPA_PATH=$tmp/root/usr/lib/ladspa sox -V1 -R "$tmp/demo.wav" "$tmp/ladspa.wav" ladspa ostrel 0.3 0.5 0.6 0.7 \
    || fail "sox could not render through the unpacked LADSPA plug-in"
fi
echo "package_test: $(basename "$deb") installs and renders; lintian --pedantic finds nothing to report"
