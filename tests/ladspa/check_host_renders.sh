#!/usr/bin/env bash
# Installs the LADSPA plug-in under a fresh prefix and renders a file through it as a sox user
# does, with sox's ladspa effect and with applyplugin, found by LADSPA_PATH. sox's render must
# equal the VST 2 plug-in's single-precision path, rendered by ostrel with the same values: both
# are fresh processes whose one instance takes the C library's first rand draws, so the noise
# words agree. sox carries samples as 32-bit integers between effects, so its render and the
# VST 2 one are compared after the same conversion by sox; the input is 16-bit, which that
# conversion keeps exactly. applyplugin writes 16-bit samples with a rounding of its own, so
# its render must agree to within one step of 16 bits.
# Usage: check_host_renders.sh CMAKE OSTREL BUILD_DIR WORK_DIR
set -euo pipefail
cmake=$1
ostrel=$2
build=$3
work=$4
rm -rf "$work"
mkdir -p "$work"
fail() { echo "FAIL: $*" >&2; exit 1; }

"$cmake" --install "$build" --component ladspa --prefix "$work/prefix" >/dev/null
export LADSPA_PATH=$work/prefix/lib/ladspa
test -f "$LADSPA_PATH/ostrel.so" || fail "no ostrel.so installed in $LADSPA_PATH"
analyseplugin ostrel | grep -q 'Plugin Label: "ostrel"' || fail "analyseplugin does not list ostrel"

values=(0.3 0.5 0.6 0.7)
"$ostrel" render --demo "$work/demo.wav" --format pcm16 -q
"$ostrel" render "$work/demo.wav" "$work/vst2.wav" --via vst2 --precision single --format float \
  --block 512 --downrez "${values[0]}" --bright "${values[1]}" --bassis "${values[2]}" \
  --output "${values[3]}" -q

# -R: sox's repeatable mode; -D: no dither, which would add sox's own noise.
sox -V1 -R -D "$work/demo.wav" -e signed -b 32 "$work/sox.wav" ladspa ostrel "${values[@]}"
sox -V1 -R -D "$work/vst2.wav" -e signed -b 32 "$work/vst2-as-sox.wav"
cmp -s "$work/sox.wav" "$work/vst2-as-sox.wav" || fail "sox's render differs from the VST 2 plug-in's"
cmp -s "$work/sox.wav" <(sox -V1 -R -D "$work/demo.wav" -e signed -b 32 -t wav -) &&
  fail "sox's render is the input"

applyplugin "$work/demo.wav" "$work/applyplugin.wav" ostrel.so ostrel "${values[@]}" >/dev/null
# The largest difference from the VST 2 render, in steps of 16 bits ("Maximum difference" is
# sox's figure for the two files' difference, in full scale).
sox -V1 -R -D -m -v 1 "$work/applyplugin.wav" -v -1 "$work/vst2.wav" -n stat 2>"$work/difference.txt"
steps=$(awk '/Maximum amplitude/ { a = $3 } /Minimum amplitude/ { b = -$3 }
  END { m = a > b ? a : b; printf "%.0f", m * 32768 }' "$work/difference.txt")
[ "$steps" -le 1 ] || fail "applyplugin's render differs from the VST 2 plug-in's by $steps steps"
echo "sox's render equals the VST 2 plug-in's; applyplugin's is within $steps step of 16 bits"
