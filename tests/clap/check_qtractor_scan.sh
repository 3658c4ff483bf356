#!/usr/bin/env bash
# Qtractor's scanner reads "CLAP:<file>" and answers one line per plug-in:
#   CLAP|<name>|<audio ins>:<audio outs>|<MIDI ins>:<MIDI outs>|<controls in>:<out>|<flags>|<file>|<index>|<id>
# Ostrel: stereo in and out, no MIDI, the four parameters as input controls.
# Usage: check_qtractor_scan.sh <qtractor_plugin_scan> <Ostrel.clap>
set -euo pipefail
scan=$1
plugin=$2
out=$(echo "CLAP:$plugin" | QT_QPA_PLATFORM=offscreen timeout 60 "$scan")
echo "$out"
line=$(grep '^CLAP|' <<<"$out")
IFS='|' read -r format name audio midi controls flags file index id <<<"$line"
[ "$name" = Ostrel ] || { echo "name: $name" >&2; exit 1; }
[ "$audio" = 2:2 ] || { echo "audio: $audio" >&2; exit 1; }
[ "$midi" = 0:0 ] || { echo "MIDI: $midi" >&2; exit 1; }
[ "$controls" = 4:0 ] || { echo "controls: $controls" >&2; exit 1; }
[ "$file" = "$plugin" ] || { echo "file: $file" >&2; exit 1; }
echo "Qtractor lists $name: audio $audio, MIDI $midi, controls $controls, flags $flags"
