#!/usr/bin/env bash
# Bytes of host code per translated guest word, from the generated objects
# of each translated program the build made (the CPU-bound program of
# codegen_bench and the large C program of codegen_cprog_bench): hot code
# (.text), cold code (.text.unlikely) and tables (.rodata*, .data*), each
# over the guest words the generator translated. One figure per line:
# name, value, unit.
#   bench/codegen_bytes.sh [build dir]
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${1:-$here/build}"
lists="$build_dir/bench/codegen_bytes"
if ! command -v size >/dev/null; then
  echo "codegen_bytes: size (binutils) is not installed" >&2
  exit 1
fi
if [ ! -d "$lists" ]; then
  echo "codegen_bytes: $lists is missing; configure and build first" >&2
  exit 1
fi

found=0
for objects in "$lists"/*.objects; do
  [ -e "$objects" ] || continue
  gen="$(basename "$objects" .objects)"
  stats="$(cat "$lists/$gen.stats")"
  words="$(sed -n 's/^codegen_guest_words \([0-9]*\) count$/\1/p' "$stats" 2>/dev/null || true)"
  mapfile -t files < "$objects"
  if [ -z "$words" ] || [ "${#files[@]}" -eq 0 ] || [ ! -e "${files[0]}" ]; then
    echo "codegen_bytes: $gen is not built" >&2
    continue
  fi
  case "$gen" in
    cg_bench) name=codegen ;;
    cg_cprog_bench) name=codegen_cprog ;;
    *) name="$gen" ;;
  esac
  size -A "${files[@]}" | awk -v n="$name" -v w="$words" '
    $1 == ".text" { hot += $2 }
    $1 == ".text.unlikely" { cold += $2 }
    $1 ~ /^\.(rodata|data)/ { tables += $2 }
    END {
      printf "%s_hot_bytes_per_word %.2f bytes/word\n", n, hot / w
      printf "%s_cold_bytes_per_word %.2f bytes/word\n", n, cold / w
      printf "%s_table_bytes_per_word %.2f bytes/word\n", n, tables / w
      printf "%s_translated_words %d count\n", n, w
    }'
  found=1
done
if [ "$found" -eq 0 ]; then
  echo "codegen_bytes: no translated program's objects are built" >&2
  exit 1
fi
