#!/usr/bin/env bash
# Sets the machine up (Debian 12, as root), configures and builds the project,
# then runs what the first word asks for:
#   setup.sh          install and build only
#   setup.sh run      ... then start the program on the demo disc (hidden,
#                     under Xvfb, when there is no display)
#   setup.sh test     ... then run the whole test suite (CTest), once more
#                     built with ASan+UBSan (clang) in a second build folder,
#                     and the Windows cross build's tests (mingw-w64) under
#                     wine64, headless, from a third
# Installing is idempotent: packages already present are not asked for again.
# PSX_BUILD_DIR, PSX_ASAN_BUILD_DIR and PSX_WIN_BUILD_DIR choose the build
# folders, PSX_JOBS the parallel jobs (default: all processors).
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
mode="${1:-build}"
build_dir="${PSX_BUILD_DIR:-$here/build}"
asan_dir="${PSX_ASAN_BUILD_DIR:-$here/build-asan}"
win_dir="${PSX_WIN_BUILD_DIR:-$here/build-win}"

packages=(
  build-essential cmake ninja-build pkg-config ccache git
  libsdl2-dev libimgui-dev libtoml11-dev libfmt-dev zlib1g-dev libwebp-dev
  libstb-dev libxxhash-dev liblzma-dev libzstd-dev libflac-dev
  fonts-lato fonts-noto-core fonts-noto-cjk
  zenity libfreetype-dev fonts-noto-color-emoji curl
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  gcc-mipsel-linux-gnu binutils-mipsel-linux-gnu
  libvulkan-dev libvulkan1 mesa-vulkan-drivers glslang-tools vulkan-validationlayers
  libgl-dev libgl1-mesa-dri libegl-dev
  xvfb xauth genisoimage xorriso mame-tools
  valgrind nlohmann-json3-dev xdelta3
  clang libclang-rt-14-dev llvm
  g++-mingw-w64-x86-64 wine64 libz-mingw-w64-dev
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  if [ "$(id -u)" -ne 0 ]; then
    echo "setup: packages are missing and this is not root; run as root" >&2
    exit 1
  fi
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

export CCACHE_DIR="${CCACHE_DIR:-/var/cache/psx-ccache}"
mkdir -p "$CCACHE_DIR"
# paths below the source tree and the build folder itself count relative, so
# a fresh clone elsewhere (as CI makes) finds what another clone compiled
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$here}"
export CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-1}"
jobs="${PSX_JOBS:-$(nproc)}"

# "setup: <phase> took N s" once a phase of the test command ends.
phase_start=$SECONDS
phase_done() {
  echo "setup: $1 took $((SECONDS - phase_start)) s"
  phase_start=$SECONDS
}

if [ "$mode" = test ]; then
  # The Windows cross build and its tests under wine, headless, in the
  # background beside the Linux build and suites (most of its time is spent
  # waiting on wine's start-up, not on the processors); its output follows
  # theirs.
  win_log="$win_dir/setup-test.log"
  mkdir -p "$win_dir"
  # in a process group of its own, so that when this script stops early (a
  # failed Linux build) the whole Windows side stops with it
  set -m
  # wine's own temporary files (its server folder "wine-XXXXXX" among them;
  # wineserver makes it even to stop a server) go to a folder of this build,
  # removed when the phase ends however it ends
  wine_tmp="$win_dir/wine-tmp"
  end_wine() {
    [ -d "$wine_tmp" ] || return 0
    if [ -d "$win_dir/wineprefix" ]; then
      TMPDIR="$wine_tmp" WINEPREFIX="$win_dir/wineprefix" /usr/lib/wine/wineserver64 -k >/dev/null 2>&1 || true
      TMPDIR="$wine_tmp" WINEPREFIX="$win_dir/wineprefix" /usr/lib/wine/wineserver64 -w >/dev/null 2>&1 || true
    fi
    rm -rf "$wine_tmp"
  }
  (
    set -e
    phase_start=$SECONDS
    trap end_wine EXIT
    trap 'exit 143' TERM
    trap 'exit 130' INT
    mkdir -p "$wine_tmp"
    export TMPDIR="$wine_tmp" TMP="$wine_tmp" TEMP="$wine_tmp"
    if [ ! -f "$win_dir/build.ninja" ]; then
      cmake -S "$here" -B "$win_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_TOOLCHAIN_FILE="$here/cmake/mingw-w64-x86_64.cmake"
    fi
    cmake --build "$win_dir" -j "$jobs"
    phase_done "the Windows cross build"
    # a prefix of the build's own
    export WINEPREFIX="$win_dir/wineprefix" WINEDEBUG=-all WINEARCH=win64
    export WINEDLLOVERRIDES="mscoree,mshtml="
    unset DISPLAY WAYLAND_DISPLAY
    # one wine server for the whole run, so that parallel test programs never
    # race to start their own, and the prefix's services started with it
    # (away from the tests' output). Tests are not rerun on failure: the
    # launcher (tools/wine_run.sh) runs a program once more only when wine
    # itself failed to start it, and lists each such rerun here.
    mkdir -p "$WINEPREFIX"
    /usr/lib/wine/wineserver64 -p >/dev/null 2>&1 || true
    /usr/lib/wine/wine64 wineboot --init >/dev/null 2>&1 || true
    export PSX_WINE_RERUN_LOG="$win_dir/wine-reruns.log"
    rm -f "$PSX_WINE_RERUN_LOG"
    win_status=0
    (cd "$win_dir" && ctest --output-on-failure -j "$jobs" --timeout 900) || win_status=1
    end_wine
    phase_done "the Windows tests under wine"
    if [ -s "$PSX_WINE_RERUN_LOG" ]; then
      echo "setup: wine failed to start $(wc -l <"$PSX_WINE_RERUN_LOG") program(s) once; each was run once more:"
      cat "$PSX_WINE_RERUN_LOG"
    else
      echo "setup: wine started every Windows test program at the first try"
    fi
    exit "$win_status"
  ) >"$win_log" 2>&1 &
  win_pid=$!
  set +m
  stop_windows_side() {
    if [ -n "${win_pid:-}" ] && kill -0 "$win_pid" 2>/dev/null; then
      kill -- -"$win_pid" 2>/dev/null || true
      end_wine
    fi
  }
  trap stop_windows_side EXIT
fi

if [ ! -f "$build_dir/build.ninja" ]; then
  cmake -S "$here" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
cmake --build "$build_dir" -j "$jobs"
phase_done "the Linux build"

case "$mode" in
  build) ;;
  run)
    shift
    # the demo disc the build made, unless a disc is given
    args=("$@")
    case " ${args[*]} " in
      *" --disc "*) ;;
      *) args=(--disc "$build_dir/bin/demo/kelvanite_demo.cue" "${args[@]}") ;;
    esac
    if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
      # no screen to open a window on: a hidden window under a virtual X
      # server, for a bounded number of frames
      frames="${PSX_FRAME_LIMIT:-600}"
      echo "setup: no display; running the demo with a hidden window for $frames frames"
      PSX_FRAME_LIMIT="$frames" exec xvfb-run -a "$build_dir/bin/kelvanite" --hidden-window "${args[@]}"
    fi
    exec "$build_dir/bin/kelvanite" "${args[@]}"
    ;;
  test)
    status=0
    (cd "$build_dir" && ctest --output-on-failure -j "$jobs" --timeout 900) || status=1
    phase_done "the Linux tests"
    # The same suite with AddressSanitizer and UndefinedBehaviorSanitizer:
    # any report fails its test.
    if [ ! -f "$asan_dir/build.ninja" ]; then
      CC=clang CXX=clang++ cmake -S "$here" -B "$asan_dir" -G Ninja \
        -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPSX_SANITIZE=ON
    fi
    asan_ok=1
    cmake --build "$asan_dir" -j "$jobs" || asan_ok=0
    phase_done "the ASan+UBSan build"
    if [ "$asan_ok" = 1 ]; then
      (cd "$asan_dir" && ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}" \
        UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1}" \
        ctest --output-on-failure -j "$jobs" --timeout 900) || status=1
      phase_done "the ASan+UBSan tests"
    else
      status=1
    fi
    win_ok=1
    wait "$win_pid" || win_ok=0
    phase_done "waiting for the Windows side"
    echo "setup: the Windows cross build and its tests under wine ($win_log):"
    cat "$win_log"
    if [ "$win_ok" != 1 ]; then
      echo "setup: the Windows cross build or its tests failed" >&2
      status=1
    fi
    exit "$status"
    ;;
  *)
    echo "setup: unknown mode '$mode' (build, run or test)" >&2
    exit 2
    ;;
esac
