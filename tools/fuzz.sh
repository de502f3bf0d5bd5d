#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, ASan+UBSan) and runs each for a given
# time, several at once, then prints one line per target: executions,
# corpus size and findings. Exits 1 when any target found something.
#   tools/fuzz.sh [seconds per target] [target...]
# Defaults: 900 seconds, every target in fuzz/. Environment:
#   PSX_FUZZ_DIR   build folder (default build-fuzz beside build/)
#   PSX_FUZZ_JOBS  targets run at the same time (default 4)
#   PSX_JOBS       build jobs (default 8)
# Each target grows its own corpus in <dir>/corpus/<name>, seeded from
# fuzz/corpus/<name>; crashes, hangs and leaks go to <dir>/findings/<name>
# (copy a reproducer into fuzz/corpus/<name> once its fault is mended).
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
seconds="${1:-900}"
shift || true
dir="${PSX_FUZZ_DIR:-$here/build-fuzz}"
parallel="${PSX_FUZZ_JOBS:-4}"
jobs="${PSX_JOBS:-8}"

case "$seconds" in
  '' | *[!0-9]*) echo "fuzz: seconds must be a whole number, got '$seconds'" >&2; exit 2 ;;
esac

targets=("$@")
if ((${#targets[@]} == 0)); then
  for f in "$here"/fuzz/*.cmake; do
    targets+=("$(basename "$f" .cmake)")
  done
fi
for t in "${targets[@]}"; do
  if [ ! -f "$here/fuzz/$t.cmake" ]; then
    echo "fuzz: no target '$t' (fuzz/$t.cmake is missing)" >&2
    exit 2
  fi
done

# Longest input per target: at least its floor, and always room for its
# largest seed with a quarter more, so a target whose valid inputs are long
# (CD-ROM snapshot records, CHD images, SPU records) can reach them. A
# target's largest valid input belongs among its seeds.
floor_len() {
  case "$1" in
    gpu_snapshot) echo 1024 ;;
    gpu_stream) echo 2048 ;;
    dma_snapshot) echo 320 ;;
    state_blob) echo 32768 ;;
    ps1_exe) echo 8192 ;;
    bios_boot) echo 32768 ;;
    *) echo 4096 ;;
  esac
}
max_len() {
  local floor largest room
  floor="$(floor_len "$1")"
  largest="$(find "$here/fuzz/corpus/$1" -type f -printf '%s\n' 2>/dev/null | sort -n | tail -1)"
  room=$(( (${largest:-0} * 5 / 4 + 1023) / 1024 * 1024 ))
  echo $(( room > floor ? room : floor ))
}

# Flags of one target: the generator learns most from whole programs, and
# a disc boots only from a whole volume, so their inputs may be long from
# the start.
extra_flags() {
  case "$1" in
    codegen | bios_boot) echo "-len_control=0" ;;
  esac
}

export CCACHE_DIR="${CCACHE_DIR:-/var/cache/psx-ccache}"
if [ ! -f "$dir/build.ninja" ]; then
  CC=clang CXX=clang++ cmake -S "$here" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DPSX_FUZZ=ON -DPSX_SANITIZE=ON -DBUILD_TESTING=OFF
fi
build_targets=()
for t in "${targets[@]}"; do build_targets+=("fuzz_$t"); done
cmake --build "$dir" -j "$jobs" --target "${build_targets[@]}"

export ASAN_OPTIONS="${ASAN_OPTIONS:-abort_on_error=1:symbolize=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1}"

run_one() {
  local t="$1"
  local work="$dir/corpus/$t" found="$dir/findings/$t" scratch="$dir/tmp/$t"
  mkdir -p "$work" "$found" "$scratch"
  # libFuzzer writes new inputs to the first folder and only reads the seeds
  TMPDIR="$scratch" "$dir/fuzz/fuzz_$t" "$work" "$here/fuzz/corpus/$t" \
    -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2560 -max_len="$(max_len "$t")" \
    -print_final_stats=1 -artifact_prefix="$found/" $(extra_flags "$t") >"$dir/logs/$t.log" 2>&1 || true
  rm -rf "$scratch"
}

mkdir -p "$dir/logs"
echo "fuzz: ${#targets[@]} targets, $seconds s each, $parallel at a time; logs in $dir/logs"
running=0
for t in "${targets[@]}"; do
  run_one "$t" &
  running=$((running + 1))
  if ((running >= parallel)); then
    wait -n
    running=$((running - 1))
  fi
done
wait

status=0
printf '%-18s %8s %12s %8s %9s\n' target max_len executions corpus findings
for t in "${targets[@]}"; do
  log="$dir/logs/$t.log"
  execs="$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' | tail -1 || true)"
  corpus="$(find "$dir/corpus/$t" -type f | wc -l)"
  findings="$(find "$dir/findings/$t" -type f | wc -l)"
  printf '%-18s %8s %12s %8s %9s\n' "$t" "$(max_len "$t")" "${execs:-?}" "$corpus" "$findings"
  if [ "$findings" -ne 0 ] || [ -z "$execs" ]; then
    status=1
  fi
done
exit "$status"
