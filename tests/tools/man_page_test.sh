#!/usr/bin/env bash
# The manual page as the build writes it (BUILD_DIR/tools/ostrel.1.gz): man renders it without a
# warning, it has the sections of a page, it describes every option the renderer's --help lists,
# and it is gzip'd as Debian wants (no name, no time in the header).
# Usage: man_page_test.sh BUILD_DIR
set -euo pipefail
build=$1
page=$build/tools/ostrel.1.gz
ostrel=$build/bin/ostrel
fail() { echo "man_page_test: $*" >&2; exit 1; }

[ -f "$page" ] || fail "$page was not built"
gzip -t "$page" || fail "$page is not a whole gzip file"
# Bytes 3 to 7 of a gzip header: the flags (a name would be 0x08) and the time, all zero for -n.
[ "$(od -A n -t x1 -j 3 -N 5 "$page" | tr -d ' \n')" = 0000000000 ] || fail "$page holds a name or a time"

warnings=$(MANWIDTH=80 LC_ALL=C.UTF-8 man --warnings -E UTF-8 -l "$page" 2>&1 >/dev/null) || fail "man failed: $warnings"
[ -z "$warnings" ] || fail "man warns: $warnings"
text=$(MANWIDTH=80 LC_ALL=C.UTF-8 man -E UTF-8 -l "$page" 2>/dev/null)

for section in NAME SYNOPSIS DESCRIPTION OPTIONS "AUTOMATION FILE" "EXIT STATUS" ENVIRONMENT FILES \
  "LV2 HOSTS" EXAMPLES "SEE ALSO"; do
  grep -qx "$section" <<<"$text" || fail "no section $section"
done
grep -q "ostrel $("$ostrel" --version | sed 's/^ostrel //')" <<<"$text" || fail "the page does not carry the version"

# Every option of every command, short and long: "-C,--compression LEVEL" gives -C and --compression.
for command in render info; do
  for option in $("$ostrel" $command --help | sed -n 's/^  \(-[^ ]*\).*/\1/p' | tr ',' ' '); do
    grep -qE -- "(^|[^-a-z])$option([^-a-z]|$)" <<<"$text" || fail "$option ($command) is not on the page"
  done
done

# A host that takes LV2 control values by position needs the fifth, for the enabled port.
grep -qF -- "-elv2:urn:tidewright:ostrel,0.3,0.45,0.7,0.8,1" <<<"$text" || fail "no positional LV2 example with enabled"
echo "man_page_test: the page renders and describes every option"
