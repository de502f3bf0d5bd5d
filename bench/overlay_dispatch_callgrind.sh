#!/usr/bin/env bash
# Host instructions the interpreter spends per guest instruction on a loop
# in overlay RAM, with the overlay loader never initialised and with it
# active on an empty cache, counted by callgrind (instructions, not time);
# the difference per taken branch is the cost of the dispatch check when no
# module is loaded. One figure per line: name, value, unit.
#   bench/overlay_dispatch_callgrind.sh [build dir] [loops]
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${1:-$here/build}"
loops="${2:-20000}"
bench="$build_dir/bench/bench_overlay_dispatch"

if ! command -v valgrind >/dev/null; then
  echo "overlay_dispatch_callgrind: valgrind is not installed" >&2
  exit 1
fi
if [ ! -x "$bench" ]; then
  echo "overlay_dispatch_callgrind: $bench is missing; build first" >&2
  exit 1
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

declare -A per
for mode in inactive active; do
  flag=""
  [ "$mode" = active ] && flag="--active"
  out="$work/$mode.out"
  guest="$(valgrind --tool=callgrind --callgrind-out-file="$out" --collect-atstart=no \
    --toggle-collect=overlay_dispatch_bench_run "$bench" --loops "$loops" $flag 2>/dev/null)"
  host="$(sed -n 's/^summary: *//p' "$out")"
  per[$mode]="$host"
  awk -v m="$mode" -v h="$host" -v g="$guest" \
    'BEGIN { printf "overlay_dispatch_%s_host_insns_per_guest_insn %.2f instructions/insn\n", m, h / g }'
done
# one taken branch back to the loop head per loop: one dispatch check each
awk -v a="${per[active]}" -v i="${per[inactive]}" -v n="$loops" \
  'BEGIN { printf "overlay_dispatch_check_cost_no_module %.2f instructions/check\n", (a - i) / n }'
