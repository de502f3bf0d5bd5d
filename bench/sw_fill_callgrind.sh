#!/usr/bin/env bash
# Host instructions per pixel and per primitive of the software back end,
# counted by callgrind (instructions, not time, so the figures do not depend
# on the machine's load). One figure per line: name, value, unit.
#   bench/sw_fill_callgrind.sh [build dir] [draws per case] [case ...]
# SW_FILL_OPTIONS passes the bench's mode options (e.g. --mod-arena).
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${1:-$here/build}"
draws="${2:-2000}"
shift $(( $# < 2 ? $# : 2 ))
bench="$build_dir/bench/bench_sw_fill"

if ! command -v valgrind >/dev/null; then
  echo "sw_fill_callgrind: valgrind is not installed" >&2
  exit 1
fi
if [ ! -x "$bench" ]; then
  echo "sw_fill_callgrind: $bench is missing; build first" >&2
  exit 1
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

if (( $# )); then
  cases=("$@")
else
  mapfile -t cases < <("$bench" --list)
fi

for name in "${cases[@]}"; do
  out="$work/$name.out"
  # The whole run first: callgrind writes its counts after the bench's line.
  counts="$(valgrind --tool=callgrind --callgrind-out-file="$out" --collect-atstart=no \
    --toggle-collect=bench_run_case "$bench" ${SW_FILL_OPTIONS:-} --draws "$draws" "$name" 2>/dev/null)"
  read -r pixels primitives <<< "$counts"
  instructions="$(sed -n 's/^summary: *//p' "$out")"
  awk -v n="$name" -v i="$instructions" -v p="$pixels" -v q="$primitives" \
    'BEGIN { printf "%s_instructions_per_pixel %.2f instructions/pixel\n", n, i / p
             printf "%s_instructions_per_primitive %.0f instructions/primitive\n", n, i / q }'
done
