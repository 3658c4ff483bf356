#!/usr/bin/env bash
# lv2_validate (sord_validate over the installed LV2 schemas) on the bundle's Turtle.
# It may report errors in the schemas' own files, so ours are judged by what they add:
# no error beyond what a file of one prefix line gives, and no line naming one of our files. Broken
# copies of ours must be flagged, or the check would prove nothing.
# Usage: check_turtle.sh LV2_VALIDATE BUNDLE_DIR
set -uo pipefail
validate=$1
bundle=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Errors lv2_validate counts, plus the lines naming a file of ours (a syntax error names the
# file and is not counted).
errors() {
  local out found named
  out=$("$validate" "$@" 2>&1)
  found=$(printf '%s\n' "$out" | sed -n 's/^.*Found \([0-9]*\) errors.*$/\1/p' | tail -n 1)
  if [ -z "$found" ]; then
    printf 'lv2_validate gave no summary:\n%s\n' "$out" >&2
    echo 999999
    return
  fi
  named=$(printf '%s\n' "$out" | grep -c -F -e "$work/" -e "$bundle/")
  echo $((found + named))
}

echo "@prefix lv2: <http://lv2plug.in/ns/lv2core#> ." >"$work/empty.ttl"
baseline=$(errors "$work/empty.ttl")
echo "lv2_validate on a file of one prefix line: $baseline errors (the schemas' own)"

"$validate" "$bundle/manifest.ttl" "$bundle/ostrel.ttl" 2>&1 | grep -v '^Skipping file'
ours=$(errors "$bundle/manifest.ttl" "$bundle/ostrel.ttl")
status=0
if [ "$ours" -ne "$baseline" ]; then
  echo "FAIL: our Turtle adds $((ours - baseline)) errors" >&2
  status=1
fi

# Each break, a sed script applied to ostrel.ttl, and what it breaks.
breaks=(
  's/lv2:DistortionPlugin/lv2:EffectPlugin/|a plug-in class the LV2 schemas do not define'
  's/lv2:index 4 ;/lv2:index "four" ;/|an index that is not an integer'
  '0,/lv2:maximum 1\.0/s//lv2:maximun 1.0/|an undefined property'
  's/lv2:symbol "bright" ;//|a port without a symbol'
  '$s/\] \.$/]/|a syntax error'
)
for entry in "${breaks[@]}"; do
  script=${entry%%|*}
  what=${entry#*|}
  mkdir -p "$work/broken"
  cp "$bundle/manifest.ttl" "$work/broken/manifest.ttl"
  sed "$script" "$bundle/ostrel.ttl" >"$work/broken/ostrel.ttl"
  if cmp -s "$bundle/ostrel.ttl" "$work/broken/ostrel.ttl"; then
    echo "FAIL: the break for $what changed nothing" >&2
    status=1
    continue
  fi
  flagged=$(errors "$work/broken/manifest.ttl" "$work/broken/ostrel.ttl")
  if [ "$flagged" -gt "$baseline" ]; then
    echo "flagged: $what"
  else
    echo "FAIL: not flagged: $what" >&2
    status=1
  fi
done
exit $status
