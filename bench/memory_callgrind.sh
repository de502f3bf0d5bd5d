#!/usr/bin/env bash
# Host instructions per bus access, counted by callgrind (instructions, not
# time, so the figure does not depend on the machine's load): a word store
# and a word load through the bus accessors with nothing armed, with one
# write watchpoint, and with the RAM read watch on. A build without the
# write watch counts the plain mode only.
# One figure per line: name, value, unit.
#   bench/memory_callgrind.sh [build dir]
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${1:-$here/build}"
bench="$build_dir/bench/bench_memory"
if ! command -v valgrind >/dev/null; then
  echo "memory_callgrind: valgrind is not installed" >&2
  exit 1
fi
if [ ! -x "$bench" ]; then
  echo "memory_callgrind: $bench is missing; build first" >&2
  exit 1
fi

ops=65536  # the bench's short round
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
for mode in plain watch1 read_watch; do
  suffix="${mode/plain/}"
  suffix="${suffix:+_$suffix}"
  for fn in psx_write_word psx_read_word; do
    valgrind --tool=callgrind --callgrind-out-file="$work/out" --collect-atstart=no \
      --toggle-collect="$fn" "$bench" once "$mode" > "$work/run.txt" 2>/dev/null
    grep -qx "ran $mode" "$work/run.txt" || continue  # this build has no such mode
    host="$(sed -n 's/^summary: *//p' "$work/out")"
    awk -v h="$host" -v n="$ops" -v name="${fn#psx_}" -v s="$suffix" \
      'BEGIN { printf "bus_%s_instr%s %.2f instructions/access\n", name, s, h / n }'
  done
done
