#!/usr/bin/env bash
# lv2info, as a user would run it, lists the plug-in and its controls with the table's names,
# the range 0 to 1 and the defaults.
# Usage: check_lv2info.sh LV2INFO LV2_PATH
set -euo pipefail
out=$(LV2_PATH=$2 "$1" urn:tidewright:ostrel)
printf '%s\n' "$out"

status=0
for line in 'Name: *Ostrel LV2$' 'Author: *tidewright$' 'Class: *Distortion Plugin$' 'Has latency: *no$' \
  'Optional Features: *http://lv2plug.in/ns/lv2core#hardRTCapable$'; do
  if ! printf '%s\n' "$out" | grep -q "^[[:space:]]*$line"; then
    echo "FAIL: no line matching '$line'" >&2
    status=1
  fi
done
if printf '%s\n' "$out" | grep -q 'Required Features'; then
  echo "FAIL: the plug-in requires a feature" >&2
  status=1
fi

# symbol|name|minimum|maximum|default for every port that has a range.
controls=$(printf '%s\n' "$out" | awk -F': *' '
  /^[[:space:]]*Port [0-9]+:/ { if (min != "") print sym "|" name "|" min "|" max "|" def; sym = name = min = max = def = "" }
  /^[[:space:]]*Symbol:/  { sym = $2 }
  /^[[:space:]]*Name:/    { name = $2 }
  /^[[:space:]]*Minimum:/ { min = $2 }
  /^[[:space:]]*Maximum:/ { max = $2 }
  /^[[:space:]]*Default:/ { def = $2 }
  END { if (min != "") print sym "|" name "|" min "|" max "|" def }')
expected='downrez|DownRez|0.000000|1.000000|0.618000
bright|Bright|0.000000|1.000000|0.618000
bassis|Bassis|0.000000|1.000000|0.382000
output|Output|0.000000|1.000000|1.000000
enabled|Enabled|0.000000|1.000000|1.000000'
if [ "$controls" != "$expected" ]; then
  printf 'FAIL: controls are\n%s\nexpected\n%s\n' "$controls" "$expected" >&2
  status=1
fi
exit $status
