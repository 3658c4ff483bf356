#!/usr/bin/env bash
# Reads a Windows DLL's version resource (its strings are UTF-16, which `strings -el` finds) and
# checks the fields Explorer's Details tab shows: product, company, version, a file description
# that names the format and the word size, the copyright and the file name.
# Usage: check_version_resource.sh DLL VERSION FORMAT BITS
set -euo pipefail
dll=$1
version=$2
format=$3
bits=$4
fields=$(strings -el "$dll")
# The value that follows KEY among the resource's strings.
value() { awk -v key="$1" 'found { print; exit } $0 == key { found = 1 }' <<<"$fields"; }
status=0
expect() {
  local got
  got=$(value "$1")
  if [ "$got" != "$2" ]; then
    echo "FAIL: $1 is '$got', not '$2'" >&2
    status=1
  fi
}
expect ProductName "Ostrel"
expect CompanyName "tidewright"
expect FileVersion "$version"
expect ProductVersion "$version"
expect FileDescription "Ostrel audio effect, $format plug-in, $bits-bit"
expect OriginalFilename "$(basename "$dll")"
value LegalCopyright | grep -q 'MIT licence' || { echo "FAIL: LegalCopyright names no licence" >&2; status=1; }
[ "$status" -eq 0 ] && echo "$(basename "$dll"): $(value FileDescription), version $version"
exit "$status"
