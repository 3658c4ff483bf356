#!/usr/bin/env bash
# Installs the LV2 bundle under a fresh prefix and renders the demo through it with lv2file;
# the samples must equal those of the VST 2 plug-in's single-precision path, rendered by
# ostrel with the same values. Both are fresh processes whose one instance takes the C
# library's first rand draws, so the noise words agree; the block sizes differ on purpose.
# Usage: check_lv2file_render.sh CMAKE LV2FILE OSTREL BUILD_DIR WORK_DIR
set -euo pipefail
cmake=$1
lv2file=$2
ostrel=$3
build=$4
work=$5
rm -rf "$work"
mkdir -p "$work"

"$cmake" --install "$build" --component lv2 --prefix "$work/prefix" >/dev/null
test -f "$work/prefix/lib/lv2/Ostrel.lv2/ostrel.so"

"$ostrel" render --demo "$work/demo.wav" --format float -q
"$ostrel" render "$work/demo.wav" "$work/vst2.wav" --via vst2 --precision single --block 512 \
  --downrez 0.3 --bright 0.5 --bassis 0.6 --output 0.7 -q
LV2_PATH="$work/prefix/lib/lv2" "$lv2file" --ignore-clipping -b 37 \
  -p downrez:0.3 -p bright:0.5 -p bassis:0.6 -p output:0.7 \
  -i "$work/demo.wav" -o "$work/lv2.wav" urn:tidewright:ostrel

# The samples: everything after the data chunk's header (the two writers' other chunks differ).
samples() {
  local at
  at=$(grep -obUa 'data' "$1" | head -n 1 | cut -d: -f1)
  tail -c +$((at + 9)) "$1"
}
if ! cmp <(samples "$work/vst2.wav") <(samples "$work/lv2.wav"); then
  echo "FAIL: lv2file's render differs from the VST 2 plug-in's" >&2
  exit 1
fi
if cmp -s <(samples "$work/demo.wav") <(samples "$work/lv2.wav"); then
  echo "FAIL: lv2file's render is the input" >&2
  exit 1
fi
echo "lv2file's render of $(($(samples "$work/lv2.wav" | wc -c) / 4)) samples equals the VST 2 plug-in's"
