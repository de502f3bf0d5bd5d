#!/usr/bin/env bash
# The 64-byte lines of generated code one translated run of the C program
# fetches: the lines of the generated functions' hot (.text) and cold
# (.text.unlikely) parts that hold an instruction the run executes, from
# callgrind's per-instruction counts over the guest run alone, and the share
# of those lines' bytes that are instructions the run never executes (a rare
# path kept beside a frequent one, a guest block that never runs, a jump
# nothing takes). The run's time follows the lines it fetches, not its
# instruction count or the static code size, so a layout step is read here
# first. One figure per line: name, value, unit.
#   bench/codegen_lines.sh [build dir]
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${1:-$here/build}"
bench="$build_dir/bench/codegen_cprog_bench"

for tool in valgrind objdump nm; do
  if ! command -v "$tool" >/dev/null; then
    echo "codegen_lines: $tool is not installed" >&2
    exit 1
  fi
done
if [ ! -x "$bench" ]; then
  echo "codegen_lines: $bench is missing; build first" >&2
  exit 1
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

valgrind --tool=callgrind --dump-instr=yes --collect-atstart=no --toggle-collect=psx_scheduler_run \
  --callgrind-out-file="$work/cg.out" "$bench" once translated > /dev/null 2>&1

# the bench's own instructions that ran: positions are instruction and line,
# addresses absolute (0x...), relative to the last (+n, -n) or the same (*);
# the cost line after calls= is the callee's, its address the call's
awk '
function hex(s,   i, v) {
  v = 0
  for (i = 3; i <= length(s); i++)
    v = v * 16 + index("0123456789abcdef", substr(tolower(s), i, 1)) - 1
  return v
}
/^(ob|cob)=/ {
  id = $0; sub(/^c?ob=\(/, "", id); sub(/\).*/, "", id)
  name = $0; sub(/^[^)]*\) ?/, "", name)
  if (name != "") names[id] = name
  if ($0 ~ /^ob=/) mine = names[id] ~ /\/codegen_cprog_bench$/
  next
}
/^calls=/ { skip = 1; next }
/^(0x|[+*-])/ {
  a = $1
  if (a ~ /^0x/) at = hex(a)
  else if (a ~ /^\+/) at += substr(a, 2) + 0
  else if (a ~ /^-/) at -= substr(a, 2) + 0
  if (skip) { skip = 0; next }
  if (mine && $3 + 0 > 0) printf "%d\n", at
}' "$work/cg.out" | sort -u > "$work/ran.txt"

# the generated functions' parts: hot func_XXXXXXXX, cold func_XXXXXXXX.cold
nm -S --defined-only "$bench" | awk '
$4 ~ /^func_[0-9A-F]+(\.cold)?$/ { print $1, $2, $4 }' > "$work/parts.txt"
range() {
  awk -v cold="$1" '
  function hex(s,   i, v) {
    v = 0
    for (i = 1; i <= length(s); i++)
      v = v * 16 + index("0123456789abcdef", substr(tolower(s), i, 1)) - 1
    return v
  }
  (($3 ~ /\.cold$/) == (cold == 1)) {
    lo = hex($1); hi = lo + hex($2)
    if (!n++ || lo < min) min = lo
    if (hi > max) max = hi
  }
  END { printf "--start-address=%d --stop-address=%d\n", min, max + 16 }' "$work/parts.txt"
}
# shellcheck disable=SC2046
objdump -d --no-show-raw-insn $(range 0) "$bench" > "$work/hot.dis"
# shellcheck disable=SC2046
objdump -d --no-show-raw-insn $(range 1) "$bench" > "$work/cold.dis"

lines() {
  awk -v part="$1" -v cold="$2" '
  function hex(s,   i, v) {
    v = 0
    for (i = 1; i <= length(s); i++)
      v = v * 16 + index("0123456789abcdef", substr(tolower(s), i, 1)) - 1
    return v
  }
  # bytes of instruction a (length n, ran r) to each 64-byte line it covers
  function put(a, n, r,   l, lo, hi, e) {
    for (l = int(a / 64); l <= int((a + n - 1) / 64); l++) {
      lo = a > l * 64 ? a : l * 64
      e = a + n; hi = e < l * 64 + 64 ? e : l * 64 + 64
      if (r) { live[l] += hi - lo; hit[l] = 1 } else dead[l] += hi - lo
    }
  }
  FNR == NR { ran[$1] = 1; next }
  /^[0-9a-f]+ <.*>:$/ {
    sym = $2; sub(/^</, "", sym); sub(/>:$/, "", sym)
    gen = cold ? sym ~ /^func_[0-9A-F]+\.cold$/ : sym ~ /^func_[0-9A-F]+$/
    next
  }
  /^ *[0-9a-f]+:\t/ {
    a = $1; sub(/:$/, "", a); a = hex(a)
    if (have && a > pa) { put(pa, a - pa, pa in ran); if (pa in ran) found++ }
    have = gen; pa = a
  }
  END {
    for (l in hit) { n++; d += dead[l]; b += live[l] + dead[l] }
    printf "codegen_cprog_translated_%s_lines_run %d lines\n", part, n
    printf "codegen_cprog_translated_%s_dead_in_lines %.2f %%\n", part, b ? 100 * d / b : 0
    printf "%d\n", found > "/dev/stderr"
  }' "$work/ran.txt" "$3"
}
lines hot 0 "$work/hot.dis" 2> "$work/hot.found" > "$work/hot.txt"
lines cold 1 "$work/cold.dis" 2> "$work/cold.found" > "$work/cold.txt"
# executed addresses must be instructions of the parts, else the run's
# addresses and the file's do not agree (a load offset) and nothing counts
if [ "$(cat "$work/hot.found")" -eq 0 ]; then
  echo "codegen_lines: no executed instruction found in the generated code" >&2
  exit 1
fi
cat "$work/hot.txt" "$work/cold.txt"
awk '$1 ~ /_lines_run$/ { t += $2 } END {
  printf "codegen_cprog_translated_lines_run_bytes %.2f MiB\n", t * 64 / 1048576 }' "$work/hot.txt" "$work/cold.txt"
