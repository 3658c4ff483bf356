#!/usr/bin/env bash
# Steinberg's validator on the bundle with every test suite, extensive ones included (-e). It
# passes only if the validator exits 0, reports no failed test and says nothing of an error, a
# warning or a test it could not set up or tear down; its informational lines do not count.
# Usage: check_validator.sh VALIDATOR BUNDLE [wine]
set -uo pipefail
validator=$1
bundle=$2
runner=()
if [ "${3:-}" = wine ]; then
  runner=(wine)
  bundle=$(winepath -w "$bundle" 2>/dev/null)
fi
log=$(mktemp)
trap 'rm -f "$log"' EXIT
"${runner[@]}" "$validator" -e "$bundle" >"$log" 2>&1
status=$?
grep -E '^Result:' "$log"
problems=$(grep -Ein 'XXXXXXX Failed|Failed to (setup|teardown)|error|warning' "$log" | grep -v '^[0-9]*:Result:')
if [ "$status" -ne 0 ] || [ -n "$problems" ] || ! grep -q ' 0 tests failed' "$log"; then
  echo "validator exit status $status" >&2
  printf '%s\n' "$problems" >&2
  exit 1
fi
