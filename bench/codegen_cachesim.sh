#!/usr/bin/env bash
# Instruction-cache figures of the C program's guest run, translated and
# interpreted, from callgrind's cache simulation over the guest run alone:
# first-level and L2 instruction misses per guest instruction (the levels
# sized as this host's, from sysfs, or 32 KiB and 1 MiB), and the host code
# one run touches (distinct lines with an L2 too large to miss twice). The
# translated run's time follows its L2 misses, not its instruction count:
# code touched well beyond the L2 is fetched again from the next level on
# every pass. One figure per line: name, value, unit.
#   bench/codegen_cachesim.sh [build dir]
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${1:-$here/build}"
bench="$build_dir/bench/codegen_cprog_bench"

if ! command -v valgrind >/dev/null; then
  echo "codegen_cachesim: valgrind is not installed" >&2
  exit 1
fi
if [ ! -x "$bench" ]; then
  echo "codegen_cachesim: $bench is missing; build first" >&2
  exit 1
fi

# size,ways,line of the cache of one level and type, as valgrind takes it
level() {
  local want_level="$1" want_type="$2" fallback="$3" d
  for d in /sys/devices/system/cpu/cpu0/cache/index*; do
    [ -r "$d/level" ] || continue
    if [ "$(cat "$d/level")" = "$want_level" ] && [ "$(cat "$d/type")" = "$want_type" ]; then
      local size ways line
      size="$(sed 's/K$//' "$d/size")"
      ways="$(cat "$d/ways_of_associativity")"
      line="$(cat "$d/coherency_line_size")"
      # valgrind needs a power-of-two set count
      local sets=$(( size * 1024 / (ways * line) ))
      if (( sets > 0 && (sets & (sets - 1)) == 0 )); then
        echo "$(( size * 1024 )),$ways,$line"
        return
      fi
    fi
  done
  echo "$fallback"
}
i1="$(level 1 Instruction 32768,8,64)"
d1="$(level 1 Data 32768,8,64)"
l2="$(level 2 Unified 1048576,16,64)"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# events of the guest run of one side with the given last level
run() {
  local side="$1" ll="$2" out="$work/$1.$2.out"
  valgrind --tool=callgrind --cache-sim=yes --I1="$i1" --D1="$d1" --LL="$ll" \
    --callgrind-out-file="$out" --collect-atstart=no --toggle-collect=psx_scheduler_run \
    "$bench" once "$side" > "$work/run.txt" 2>/dev/null
  # events: Ir Dr Dw I1mr D1mr D1mw ILmr DLmr DLmw
  sed -n 's/^summary: *//p' "$out"
}

interp="$(run interpreted "$l2")"
guest="$(sed -n 's/^guest_instructions //p' "$work/run.txt")"
nat="$(run translated "$l2")"
touched="$(run translated 67108864,16,64)"
line="${l2##*,}"
awk -v i="$interp" -v t="$nat" -v w="$touched" -v g="$guest" -v l2="$l2" -v line="$line" 'BEGIN {
  split(i, a, " "); split(t, b, " "); split(w, c, " ")
  split(l2, s, ",")
  printf "codegen_cprog_translated_i1_misses_per_guest %.4f misses/instruction\n", b[4] / g
  printf "codegen_cprog_interpreted_i1_misses_per_guest %.4f misses/instruction\n", a[4] / g
  printf "codegen_cprog_translated_l2_instruction_misses_per_guest %.4f misses/instruction\n", b[7] / g
  printf "codegen_cprog_interpreted_l2_instruction_misses_per_guest %.4f misses/instruction\n", a[7] / g
  printf "codegen_cprog_translated_code_touched %.2f MiB\n", c[7] * line / 1048576
  printf "codegen_cprog_translated_code_touched_over_l2 %.2f x\n", c[7] * line / s[1]
}'
