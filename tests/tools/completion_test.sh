#!/usr/bin/env bash
# The bash completion (tools/ostrel-completion.bash) against the built renderer, whose --help it
# reads: commands, options per command, the values of the options that name theirs, and files.
# Usage: completion_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$1
source_dir=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "completion_test: $*" >&2; exit 1; }

# shellcheck disable=SC1091
source /usr/share/bash-completion/bash_completion
# shellcheck source=../../tools/ostrel-completion.bash
source "$source_dir/tools/ostrel-completion.bash"
PATH=$build/bin:$PATH
cd "$tmp"
touch take.wav take.flac notes.txt

# complete WORDS...: what TAB offers for the last word, sorted, on one line.
complete_words() {
  COMP_WORDS=("$@")
  COMP_CWORD=$(($# - 1))
  COMP_LINE="$*"
  COMP_POINT=${#COMP_LINE}
  COMPREPLY=()
  _ostrel
  printf '%s\n' "${COMPREPLY[@]}" | sort | tr '\n' ' ' | sed 's/ $//'
}

# Each case: the words typed, then "=>", then what must be offered (exactly).
while IFS='|' read -r words expected; do
  [ -n "$words" ] || continue
  read -r -a typed <<<"$words"
  [[ $words == *' ' ]] && typed+=("")
  got=$(complete_words ostrel "${typed[@]}")
  [ "$got" = "$expected" ] || fail "ostrel $words<TAB> offers '$got', not '$expected'"
done <<'CASES'
re|render
i|info
render --ty|--type
render take.wav --type op|opus
render --format pcm|pcm16 pcm24 pcm32 pcm8
render --precision |double single
render --via |au vst2 vst3
info --via |au vst2 vst3
render --block |
render -C |
render --comp|--compression
render --s|--show-progress
render --v|--verbosity --via
info -|--help --plugin --via -h
render take.f|take.flac
CASES
# Nothing typed after the program: the commands and the top-level options.
got=$(complete_words ostrel "")
[ "$got" = "--help --version info render" ] || fail "ostrel <TAB> offers '$got'"
echo "completion_test: every case completes"
