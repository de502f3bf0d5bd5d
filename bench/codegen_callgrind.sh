#!/usr/bin/env bash
# Host instructions per guest instruction of translated and interpreted
# guest code, counted by callgrind over the guest run alone (instructions,
# not time, so the figure does not depend on the machine's load): the
# CPU-bound program and the straight-line ALU loop, each in the fast form
# and in the per-instruction form (..._steps). One figure per line: name,
# value, unit.
#   bench/codegen_callgrind.sh [build dir] [bench ...]
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${1:-$here/build}"
shift $(( $# < 1 ? $# : 1 ))
if (( $# )); then
  benches=("$@")
else
  benches=(codegen_bench codegen_bench_steps codegen_alu_bench codegen_alu_bench_steps)
fi

if ! command -v valgrind >/dev/null; then
  echo "codegen_callgrind: valgrind is not installed" >&2
  exit 1
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# host instructions inside the guest run of one side
count() {
  local bench="$1" side="$2" out="$work/$(basename "$1").$2.out"
  valgrind --tool=callgrind --callgrind-out-file="$out" --collect-atstart=no \
    --toggle-collect=psx_scheduler_run "$bench" once "$side" > "$work/run.txt" 2>/dev/null
  sed -n 's/^summary: *//p' "$out"
}

for name in "${benches[@]}"; do
  bench="$build_dir/bench/$name"
  if [ ! -x "$bench" ]; then
    echo "codegen_callgrind: $bench is missing; build first" >&2
    exit 1
  fi
  interp="$(count "$bench" interpreted)"
  guest="$(sed -n 's/^guest_instructions //p' "$work/run.txt")"
  nat="$(count "$bench" translated)"
  stem="${name%_bench*}${name##*_bench}"
  awk -v n="$stem" -v i="$interp" -v t="$nat" -v g="$guest" 'BEGIN {
    printf "%s_translated_host_per_guest %.2f instructions/instruction\n", n, t / g
    printf "%s_interpreted_host_per_guest %.2f instructions/instruction\n", n, i / g
    printf "%s_callgrind_speedup %.2f x\n", n, i / t
  }'
done
