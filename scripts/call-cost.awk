# SPDX-License-Identifier: MIT
# Reads a callgrind profile and prints the instructions per call of the calls from the bench
# program into the plug-in, of the calls into the core's block function, and the difference:
# the work around the block. Callers set `plugin` (a pattern for the plug-in's file name) and
# `block` (a pattern for the block function's name).
function named(kind, value,    id, rest) {
  # "(id) name" gives a name its id; "(id)" alone refers back to it.
  if (match(value, /^\([0-9]+\)/)) {
    id = kind substr(value, 2, RLENGTH - 2)
    rest = substr(value, RLENGTH + 2)
    if (rest != "") names[id] = rest
    return names[id]
  }
  return value
}
/^ob=/ { object = named("o", substr($0, 4)); calleeObject = object; next }
/^cob=/ { calleeObject = named("o", substr($0, 5)); next }
/^fn=/ { function_ = named("f", substr($0, 4)); calleeObject = object; next }
/^cfn=/ { callee = named("f", substr($0, 5)); next }
/^calls=/ { split(substr($0, 7), c, " "); count = c[1]; pending = 1; next }
pending && /^[-+*0-9]/ {
  pending = 0
  if (object !~ plugin && calleeObject ~ plugin && callee ~ /[Pp]rocess/) { entryCalls += count; entryCost += $2 }
  if (object ~ plugin && function_ !~ block && callee ~ block) { blockCalls += count; blockCost += $2 }
  calleeObject = object
}
END {
  if (entryCalls == 0 || blockCalls == 0) { print "no calls found"; exit 1 }
  printf "%d calls: %.1f instructions per call, %.1f in the block, %.1f around it\n",
         entryCalls, entryCost / entryCalls, blockCost / blockCalls,
         entryCost / entryCalls - blockCost / blockCalls
}
