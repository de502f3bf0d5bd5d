#!/usr/bin/env bash
# Runs a Windows test program under wine: wine_run.sh <wine64> <program> [args...]
# (the cross build's test launcher). The program's output and exit code are
# passed on unchanged. Only when wine itself failed to start the program (the
# program printed nothing at all, and wine said nothing but its own start-up
# messages, or ended it silently with a failure code) is it run once more;
# a program that printed anything ran, and its failure stands. Each rerun is
# said on standard error and, when PSX_WINE_RERUN_LOG names a file, appended
# there as one line.
set -uo pipefail

if (($# < 2)); then
  echo "usage: wine_run.sh <wine64> <program> [args...]" >&2
  exit 2
fi
wine="$1"
shift

work="$(mktemp -d "${TMPDIR:-/tmp}/psx-wine-run.XXXXXX")" || exit 1
trap 'rm -rf "$work"' EXIT

# The lines wine prints when it cannot start a program (not those of a
# program that started and crashed: "wine: Unhandled ...").
is_start_failure_line() {
  case "$1" in
    "wine: Unhandled"*) return 1 ;;
    "wine: "*|"wine client error"*|"wineserver: "*) return 0 ;;
    "Application could not be started"*|"ShellExecuteEx failed"*) return 0 ;;
  esac
  return 1
}

# 0 when the last run was wine failing to start the program; sets $why.
start_failed() {
  local code="$1" line seen=0
  [ -s "$work/out" ] && return 1
  [ "$code" -eq 0 ] && return 1
  while IFS= read -r line || [ -n "$line" ]; do
    line="${line%$'\r'}"
    [ -z "$line" ] && continue
    is_start_failure_line "$line" || return 1
    if ((!seen)); then
      why="exit $code, no output; wine said: $line"
      seen=1
    fi
  done <"$work/err"
  ((seen)) || why="exit $code, no output at all"
  return 0
}

run_once() {
  "$wine" "$@" >"$work/out" 2>"$work/err"
}

run_once "$@"
code=$?
why=""
if start_failed "$code"; then
  msg="wine_run: wine did not start $(basename "$1") ($why); running it once more"
  echo "$msg" >&2
  if [ -n "${PSX_WINE_RERUN_LOG:-}" ]; then
    echo "$msg" >>"$PSX_WINE_RERUN_LOG"
  fi
  run_once "$@"
  code=$?
fi
cat "$work/out"
cat "$work/err" >&2
exit "$code"
