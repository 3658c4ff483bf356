#!/bin/sh
# Fails if a function built for AVX could run outside the AVX path. The AVX path's objects are
# compiled with -mavx, so every function in them may hold AVX instructions. Those with internal
# linkage are reached only from inside these objects, whose entries (namespace ostrel::avx) run
# only on the AVX path. But a function visible to the linker (an inline function or template
# instantiation that another object defines too) is merged with the other copies, and the
# linker may keep the one built for AVX for every caller. So every code symbol these objects
# define for the linker must belong to the AVX path: be in ostrel::avx, or be instantiated on
# its lane types (DoubleQuad), which no other object uses.
# Usage: check_avx_confinement.sh NM OBJECT... (objects that are not the AVX path's are skipped)
set -eu
nm=$1
shift
found=0
for object in "$@"; do
  case "$object" in
    *_avx.cpp.o | *_avx.cpp.obj) ;;
    *) continue ;;
  esac
  found=$((found + 1))
  "$nm" -C --defined-only "$object" | awk -v object="$object" '
    $2 ~ /^[TWi]$/ {
      name = $0
      sub(/^[0-9a-f]* *[TWi] /, "", name)
      if (name ~ /^ostrel::avx::/) { entries++; next }
      if (name ~ /DoubleQuad</) next
      print "built for AVX and visible to the linker: " name " (" object ")"
      bad = 1
    }
    END {
      if (entries == 0) { print "no entry of the AVX path in " object; bad = 1 }
      exit bad
    }'
done
echo "$found objects of the AVX path checked"
# None at all means the objects were not found (renamed, or not passed), not that they are clean.
if [ "$found" -eq 0 ]; then
  echo "no object of the AVX path among the $# given"
  exit 1
fi
