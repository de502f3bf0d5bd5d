#!/usr/bin/env bash
# The Windows test launcher reruns a program only when wine failed to start
# it, never when the program ran and failed. A stand-in for wine plays one
# scripted run per call ("<exit code>|<stdout>|<stderr>") and counts calls.
set -uo pipefail
launcher="$1"
work="$(mktemp -d "${TMPDIR:-/tmp}/psx-wine-run-test.XXXXXX")" || exit 1
trap 'rm -rf "$work"' EXIT

cat >"$work/fake-wine" <<'FAKE'
#!/usr/bin/env bash
n=$(($(cat "$FAKE_DIR/calls" 2>/dev/null || echo 0) + 1))
echo "$n" >"$FAKE_DIR/calls"
IFS='|' read -r code out err < <(sed -n "${n}p" "$FAKE_DIR/plan")
[ -n "$out" ] && printf '%s\n' "$out"
[ -n "$err" ] && printf '%b\n' "$err" >&2
exit "${code:-0}"
FAKE
chmod +x "$work/fake-wine"

failures=0
passes=0
# case <name> <expected exit> <expected calls> <expect rerun: 0|1> <plan lines...>
case_() {
  local name="$1" want_code="$2" want_calls="$3" want_rerun="$4"
  shift 4
  rm -f "$work/calls" "$work/rerun.log"
  printf '%s\n' "$@" >"$work/plan"
  FAKE_DIR="$work" PSX_WINE_RERUN_LOG="$work/rerun.log" \
    bash "$launcher" "$work/fake-wine" test_prog.exe --gtest_brief >"$work/got.out" 2>"$work/got.err"
  local code=$? calls
  calls=$(cat "$work/calls")
  local reruns=0
  [ -f "$work/rerun.log" ] && reruns=$(wc -l <"$work/rerun.log")
  local ok=1
  [ "$code" = "$want_code" ] || ok=0
  [ "$calls" = "$want_calls" ] || ok=0
  [ "$reruns" = "$want_rerun" ] || ok=0
  if [ "$want_rerun" = 1 ] && ! grep -q "wine did not start test_prog.exe.*running it once more" "$work/got.err"; then
    ok=0
  fi
  if ((ok)); then
    passes=$((passes + 1))
  else
    failures=$((failures + 1))
    echo "FAILED: $name: exit $code (want $want_code), calls $calls (want $want_calls), reruns $reruns (want $want_rerun)"
    sed 's/^/  stderr: /' "$work/got.err"
  fi
}

case_ "a passing program runs once" 0 1 0 "0|[  PASSED  ] 3 tests.|"
case_ "a failing test is not rerun" 1 1 0 "1|[  FAILED  ] Child.Kill|" "0|[  PASSED  ]|"
case_ "a crash after output is not rerun" 5 1 0 "5|[ RUN      ] A.B|wine: Unhandled page fault"
case_ "a crash before any output is not rerun" 5 1 0 "5||wine: Unhandled page fault on read access"
case_ "the program's own error text is not wine's" 3 1 0 "3||cannot open the fixture"
case_ "wine's start failure is rerun once" 0 2 1 \
  "1||wine: could not load kernel32.dll, status c0000142" "0|[  PASSED  ] 1 test.|"
case_ "a server error is rerun" 0 2 1 "1||wine client error:0: write: Bad file descriptor" "0|ok|"
case_ "a silent failure is rerun" 0 2 1 "3||" "0|ok|"
case_ "a second start failure stands" 53 2 1 \
  "53||wine: failed to open \"x.exe\": c0000135" "53||wine: failed to open \"x.exe\": c0000135"
case_ "a rerun's test failure stands" 1 2 1 "1||wine: could not load kernel32.dll" "1|[  FAILED  ] A.B|"

# the program's output and exit code pass through unchanged
rm -f "$work/calls"
printf '%s\n' "0|line one|to stderr" >"$work/plan"
FAKE_DIR="$work" bash "$launcher" "$work/fake-wine" p.exe >"$work/got.out" 2>"$work/got.err"
if [ "$(cat "$work/got.out")" = "line one" ] && [ "$(cat "$work/got.err")" = "to stderr" ]; then
  passes=$((passes + 1))
else
  failures=$((failures + 1))
  echo "FAILED: output passes through"
fi

echo "wine_run: $passes passed, $failures failed"
[ "$failures" = 0 ]
