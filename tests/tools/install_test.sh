#!/usr/bin/env bash
# The README's two installs, into a temporary root and HOME, each then rendering with the
# installed ostrel, which must find the plug-ins installed with it:
#   system-wide: PREFIX/bin/ostrel, PREFIX/lib/vst/Ostrel.so, PREFIX/lib/ostrel/OstrelAU.so;
#   per user:    ~/.local/bin/ostrel, ~/.vst/Ostrel.so, ~/.local/lib/ostrel/OstrelAU.so.
# In both, an LV2 host must find the bundle (PREFIX/lib/lv2/Ostrel.lv2, ~/.lv2/Ostrel.lv2), a
# LADSPA host the plug-in (PREFIX/lib/ladspa/ostrel.so, ~/.ladspa/ostrel.so), and the CLAP
# plug-in lands in PREFIX/lib/clap or ~/.clap. A tree without a part the installs hold (the
# Audio Unit, without Apple's SDK) skips the test (exit 77).
# Usage: install_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$1
source=$2
if [ -f "$build/package/missing.txt" ]; then
  echo "install_test: skipped: $(cat "$build/package/missing.txt")"
  exit 77
fi
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export HOME=$tmp/home
mkdir -p "$HOME"
unset OSTREL_VST2_PLUGIN OSTREL_AU_PLUGIN LXVST_PATH VST_PATH LV2_PATH LADSPA_PATH

fail() { echo "install_test: $*" >&2; exit 1; }

# OSTREL PLUGIN AUDIO_UNIT: renders the demo through both plug-in formats and checks which files
# were loaded.
renders_with() {
  local ostrel=$1 vst2=$2 au=$3
  "$ostrel" render --demo "$tmp/demo.wav" -q || fail "$ostrel could not render the demo"
  "$ostrel" render --demo "$tmp/demo-au.wav" --via au -q || fail "$ostrel could not render through the Audio Unit"
  [ "$("$ostrel" info | head -n 1)" = "library: $vst2" ] || fail "$ostrel loaded $("$ostrel" info | head -n 1), not $vst2"
  [ "$("$ostrel" info --via au | head -n 1)" = "library: $au" ] || fail "$ostrel loaded another Audio Unit than $au"
  rm -f "$tmp/demo.wav" "$tmp/demo-au.wav"
}

# LV2_PATH BUNDLE: lilv finds Ostrel in BUNDLE; with LV2_PATH empty, on lilv's default path,
# which includes ~/.lv2.
lv2_finds() {
  local bundle
  bundle=$(if [ -n "$1" ]; then LV2_PATH=$1 lv2info urn:tidewright:ostrel; else lv2info urn:tidewright:ostrel; fi \
    2>/dev/null | sed -n 's/^[[:space:]]*Bundle: *//p')
  [ "$bundle" = "file://$2/" ] || fail "an LV2 host finds the bundle at '$bundle', not $2"
}

# FOLDER: a LADSPA host finds Ostrel's plug-in in FOLDER (LADSPA_PATH). analyseplugin loads the
# library, which Debian's hosts cannot when it is built with the sanitizers
# (OSTREL_SANITIZER_BUILD=1): there the file alone is checked.
ladspa_finds() {
  [ -f "$1/ostrel.so" ] || fail "no LADSPA plug-in installed in $1"
  [ "${OSTREL_SANITIZER_BUILD:-0}" = 1 ] && return
  LADSPA_PATH=$1 analyseplugin ostrel 2>/dev/null | grep -q 'Plugin Label: "ostrel"' \
    || fail "analyseplugin does not find the plug-in in $1"
}

# System-wide, under DESTDIR so that nothing lands outside the temporary folder whatever the
# build tree was configured with.
DESTDIR=$tmp/root cmake --install "$build" --prefix /usr/local >/dev/null
root=$tmp/root/usr/local
# The manual page where man looks, gzip'd; the completion where bash-completion loads it by name.
gzip -t "$root/share/man/man1/ostrel.1.gz" || fail "no manual page in $root/share/man/man1"
MANPATH=$root/share/man man -w ostrel >/dev/null 2>&1 || fail "man does not find ostrel(1) under $root/share/man"
grep -q "complete -F _ostrel ostrel" "$root/share/bash-completion/completions/ostrel" ||
  fail "no bash completion in $root/share/bash-completion/completions"
renders_with "$root/bin/ostrel" "$root/lib/vst/Ostrel.so" "$root/lib/ostrel/OstrelAU.so"
lv2_finds "$root/lib/lv2" "$root/lib/lv2/Ostrel.lv2"
[ -f "$root/lib/clap/Ostrel.clap" ] || fail "no CLAP plug-in in $root/lib/clap"
ladspa_finds "$root/lib/ladspa"
for doc in README.md copyright changelog.gz; do
  [ -f "$root/share/doc/ostrel/$doc" ] || fail "no $doc installed in $root/share/doc/ostrel"
done

# Per user: the README configures OSTREL_VST2_INSTALL_DIR=$HOME/.vst; that the install rules take
# it is checked on a configured (not built) tree, and the layout it gives is made from the build.
cmake -S "$source" -B "$tmp/per-user" -DOSTREL_BUILD_TESTS=OFF -DCMAKE_INSTALL_PREFIX="$HOME/.local" \
  -DOSTREL_VST2_INSTALL_DIR="$HOME/.vst" -DOSTREL_LV2_INSTALL_DIR="$HOME/.lv2" \
  -DOSTREL_CLAP_INSTALL_DIR="$HOME/.clap" -DOSTREL_LADSPA_INSTALL_DIR="$HOME/.ladspa" >/dev/null
grep -q "$HOME/.vst" "$tmp/per-user/cmake_install.cmake" || fail "OSTREL_VST2_INSTALL_DIR is not an install destination"
grep -q "$HOME/.lv2/Ostrel.lv2" "$tmp/per-user/lv2/cmake_install.cmake" || fail "OSTREL_LV2_INSTALL_DIR is not an install destination"
grep -q "$HOME/.clap" "$tmp/per-user/cmake_install.cmake" || fail "OSTREL_CLAP_INSTALL_DIR is not an install destination"
grep -q "$HOME/.ladspa" "$tmp/per-user/ladspa/cmake_install.cmake" || fail "OSTREL_LADSPA_INSTALL_DIR is not an install destination"
cmake --install "$build" --prefix "$HOME/.local" >/dev/null
mkdir -p "$HOME/.vst"
mv "$HOME/.local/lib/vst/Ostrel.so" "$HOME/.vst/"
renders_with "$HOME/.local/bin/ostrel" "$HOME/.vst/Ostrel.so" "$HOME/.local/lib/ostrel/OstrelAU.so"
mkdir -p "$HOME/.lv2"
mv "$HOME/.local/lib/lv2/Ostrel.lv2" "$HOME/.lv2/"
lv2_finds "" "$HOME/.lv2/Ostrel.lv2"
mkdir -p "$HOME/.ladspa"
mv "$HOME/.local/lib/ladspa/ostrel.so" "$HOME/.ladspa/"
ladspa_finds "$HOME/.ladspa"

# The folders hosts are told about come before ~/.vst.
mkdir -p "$tmp/host-folder"
cp "$HOME/.vst/Ostrel.so" "$tmp/host-folder/"
LXVST_PATH="$tmp/nothing-here:$tmp/host-folder" \
  renders_with "$HOME/.local/bin/ostrel" "$tmp/host-folder/Ostrel.so" "$HOME/.local/lib/ostrel/OstrelAU.so"
echo "install_test: both installs render"
