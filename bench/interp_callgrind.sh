#!/usr/bin/env bash
# Host instructions per guest instruction of the RAM interpreter, counted by
# callgrind over the fallback dispatcher alone (instructions, not time, so
# the figure does not depend on the machine's load): the CPU-bound loop of
# interp_bench, without widescreen, with a widescreen configuration and no
# cull sites, with full site lists, and with one mod instruction hook live.
# One figure per line: name, value, unit.
#   bench/interp_callgrind.sh [build dir]
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${1:-$here/build}"
bench="$build_dir/bench/interp_bench"
if ! command -v valgrind >/dev/null; then
  echo "interp_callgrind: valgrind is not installed" >&2
  exit 1
fi
if [ ! -x "$bench" ]; then
  echo "interp_callgrind: $bench is missing; build first" >&2
  exit 1
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
for arm in "" ws=empty ws=armed mod=hook; do
  valgrind --tool=callgrind --callgrind-out-file="$work/out" --collect-atstart=no \
    --toggle-collect=interp_dispatch "$bench" once $arm > "$work/run.txt" 2>/dev/null
  host="$(sed -n 's/^summary: *//p' "$work/out")"
  guest="$(sed -n 's/^guest_instructions //p' "$work/run.txt")"
  suffix="${arm:+_${arm/=/_}}"
  awk -v h="$host" -v g="$guest" -v s="$suffix" \
    'BEGIN { printf "interp_host_per_guest%s %.2f instructions/instruction\n", s, h / g }'
done
