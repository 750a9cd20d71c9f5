# Sourced by the scripts: folders, the private Wine prefixes, the virtual display.
# Two builds of the same sources: the 32-bit product in build/ and a 64-bit
# build in build64/, for machines that run no 32-bit code.
TOLMIR_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
TOLMIR_BUILD_ROOT=${TOLMIR_BUILD_DIR:-$TOLMIR_ROOT/build}
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
started_wineserver=0
started_xvfb=0
XVFB_PID=
DESKTOP_PID=

# Prints the failed step on one line and gives up.
tolmir_fail() { echo "$(basename "$0"): $*" >&2; exit 1; }

# Whether this machine runs 32-bit code: asked of the 32-bit Wine loader once.
tolmir_runs_32bit() {
  if [ -z "${TOLMIR_RUNS_32:-}" ]; then
    if [ -x /usr/lib/wine/wine ] && /usr/lib/wine/wine --version >/dev/null 2>&1; then
      TOLMIR_RUNS_32=1
    else
      TOLMIR_RUNS_32=0
    fi
  fi
  [ "$TOLMIR_RUNS_32" = 1 ]
}

# Chooses the build that the following calls work on: 32 or 64.
tolmir_select() {
  TOLMIR_BITS=$1
  if [ "$1" = 32 ]; then
    BUILD_DIR=$TOLMIR_BUILD_ROOT
    TOOLCHAIN=$TOLMIR_ROOT/cmake/mingw-i686.cmake
    export WINEARCH=win32
    WINE=/usr/lib/wine/wine
  else
    BUILD_DIR=${TOLMIR_BUILD_ROOT}64
    TOOLCHAIN=$TOLMIR_ROOT/cmake/mingw-x86_64.cmake
    export WINEARCH=win64
    WINE=/usr/lib/wine/wine64
  fi
  [ -x "$WINE" ] || WINE=wine
  export WINELOADER=$WINE
  PROGRAM_DIR=$BUILD_DIR/program
  if [ "${TOLMIR_TEST_PREFIX:-0}" = 1 ]; then
    export WINEPREFIX=$BUILD_DIR/wineprefix-test
  else
    export WINEPREFIX=$BUILD_DIR/wineprefix
  fi
}

tolmir_build() {
  local jobs; jobs=$(nproc)
  mkdir -p "$BUILD_DIR"
  if [ ! -f "$BUILD_DIR/CMakeCache.txt" ]; then
    cmake -S "$TOLMIR_ROOT" -B "$BUILD_DIR" -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" \
      -DCMAKE_BUILD_TYPE=RelWithDebInfo >"$BUILD_DIR/cmake.log" 2>&1 \
      || { cat "$BUILD_DIR/cmake.log" >&2; echo "cmake of the $TOLMIR_BITS-bit build failed" >&2; return 1; }
  fi
  cmake --build "$BUILD_DIR" -j "$jobs" -- --no-print-directory 2>&1 | grep -vE '^\[ *[0-9]+%\]' || true
  [ "${PIPESTATUS[0]}" -eq 0 ] || { echo "the $TOLMIR_BITS-bit build failed" >&2; return 1; }
}

# One persistent wineserver for the run; wineboot once, its daemons kept off our pipes.
tolmir_wine_up() {
  mkdir -p "$WINEPREFIX"
  # A server already running for this prefix is used as it is.
  if wineserver -p >"$BUILD_DIR/wineserver.log" 2>&1; then started_wineserver=1; fi
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    "$WINE" wineboot -i </dev/null >/dev/null 2>&1 \
      || { echo "wineboot of the $TOLMIR_BITS-bit prefix $WINEPREFIX failed" >&2; return 1; }
    # Arial and its kin drawn with the metric-compatible Liberation faces.
    local reg="$WINEPREFIX/fonts.reg"
    printf '%s\r\n' 'REGEDIT4' '' '[HKEY_CURRENT_USER\Software\Wine\Fonts\Replacements]' \
      '"Arial"="Liberation Sans"' '"Times New Roman"="Liberation Serif"' '"Courier New"="Liberation Mono"' >"$reg"
    if [ "${TOLMIR_VIRTUAL_DESKTOP:-0}" = 1 ]; then
      # Tests: all windows inside one desktop window, which makes creating and
      # destroying top-level windows fast and keeps them off the real screen.
      printf '%s\r\n' '' '[HKEY_CURRENT_USER\Software\Wine\Explorer]' '"Desktop"="Default"' '' \
        '[HKEY_CURRENT_USER\Software\Wine\Explorer\Desktops]' '"Default"="1280x1024"' >>"$reg"
      # Wine's default theme draws every frame, caption, scroll bar and button
      # from its bitmaps, stretched at each paint: it made creating a window
      # three to four times slower, the 32-bit build most. Tests run unthemed.
      printf '%s\r\n' '' '[HKEY_CURRENT_USER\Software\Microsoft\Windows\CurrentVersion\ThemeManager]' \
        '"ThemeActive"="0"' '"DllName"=""' >>"$reg"
    fi
    "$WINE" regedit /S "$("$WINE" winepath -w "$reg" 2>/dev/null)" </dev/null >/dev/null 2>&1 || true
    # The session that made the prefix stays slow for every program started
    # in it; a new session on the finished prefix does not.
    wineserver -k 2>/dev/null || true; wineserver -w 2>/dev/null || true
    if wineserver -p >>"$BUILD_DIR/wineserver.log" 2>&1; then started_wineserver=1; fi
  fi
  "$WINE" wineboot </dev/null >/dev/null 2>&1 \
    || { echo "wineboot of the $TOLMIR_BITS-bit prefix $WINEPREFIX failed" >&2; return 1; }
  if [ "${TOLMIR_VIRTUAL_DESKTOP:-0}" = 1 ]; then
    # The desktop process outlives every test; started here, it holds none of
    # ctest's pipes.
    # An explorer that finds the desktop already served ends at once with 0;
    # one that failed is tried again (a loaded machine starts slowly).
    local attempt rc
    for attempt in 1 2 3; do
      setsid "$WINE" explorer /desktop=Default,1280x1024 </dev/null >/dev/null 2>&1 &
      DESKTOP_PID=$!
      sleep 2
      kill -0 "$DESKTOP_PID" 2>/dev/null && break
      rc=0; wait "$DESKTOP_PID" 2>/dev/null || rc=$?
      [ "$rc" = 0 ] && { DESKTOP_PID=; break; }
      [ "$attempt" = 3 ] && { echo "the Wine desktop did not start" >&2; return 1; }
    done
  fi
}

tolmir_xvfb_up() {
  local n
  for n in $(seq 90 140); do
    [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] && continue
    Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp </dev/null >/dev/null 2>&1 &
    XVFB_PID=$!
    for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.1; done
    if kill -0 "$XVFB_PID" 2>/dev/null; then
      export DISPLAY=":$n"; started_xvfb=1; return 0
    fi
  done
  echo "Xvfb found no free display" >&2; return 1
}

# Ends the Wine session of the selected build (the display stays).
tolmir_wine_down() {
  [ "$started_wineserver" = 1 ] && { wineserver -k 2>/dev/null || true; wineserver -w 2>/dev/null || true; }
  started_wineserver=0
  DESKTOP_PID=
}

tolmir_down() {
  tolmir_wine_down
  [ "$started_xvfb" = 1 ] && [ -n "$XVFB_PID" ] && { kill "$XVFB_PID" 2>/dev/null || true; wait "$XVFB_PID" 2>/dev/null || true; }
  started_xvfb=0
}

# Runs the selected build's ctest entries (arguments go to ctest). An entry
# that fails runs once more, as a guard; a failure on both runs fails the
# suite. Ends with the three slowest entries beside their time limits, and
# leaves for a closing summary: TOLMIR_CTEST_TOTAL and TOLMIR_CTEST_LOST, the
# entries run and those failed on both runs; TOLMIR_CTEST_RESULT, ctest's
# result line counted over both runs; TOLMIR_CTEST_AGAIN, the entries that passed only on
# the second run; TOLMIR_CTEST_FAILED, those that failed on both.
tolmir_ctest() {
  local log="$BUILD_DIR/ctest.log" failed="$BUILD_DIR/Testing/Temporary/LastTestsFailed.log" rc=0 again=
  TOLMIR_CTEST_AGAIN= TOLMIR_CTEST_FAILED=
  rm -f "$failed"
  (cd "$BUILD_DIR" && ctest --output-on-failure -j "$(nproc)" "$@") 2>&1 | tee "$log"
  if [ "${PIPESTATUS[0]}" -ne 0 ]; then
    if [ -s "$failed" ]; then
      again=$(cut -d: -f2 "$failed" | paste -sd' ')
      echo "test: running once more: $again"
      (cd "$BUILD_DIR" && ctest --output-on-failure -j "$(nproc)" --rerun-failed) 2>&1 | tee -a "$log"
      if [ "${PIPESTATUS[0]}" -ne 0 ]; then
        rc=1
        # The second run leaves only what failed again.
        TOLMIR_CTEST_FAILED=$(cut -d: -f2 "$failed" 2>/dev/null | paste -sd' ')
        [ -n "$TOLMIR_CTEST_FAILED" ] || TOLMIR_CTEST_FAILED=$again
      fi
      local name
      for name in $again; do
        [[ " $TOLMIR_CTEST_FAILED " == *" $name "* ]] || TOLMIR_CTEST_AGAIN+="${TOLMIR_CTEST_AGAIN:+ }$name"
      done
      [ -z "$TOLMIR_CTEST_AGAIN" ] || echo "test: passed only on the second run (to be mended): $TOLMIR_CTEST_AGAIN"
    else
      rc=1
      TOLMIR_CTEST_FAILED="(ctest failed before naming an entry)"
    fi
  fi
  # The entries counted over both runs, and ctest's result line made of them.
  TOLMIR_CTEST_TOTAL=0 TOLMIR_CTEST_LOST=0
  local first
  first=$(grep -m1 -E '^[0-9]+% tests passed, [0-9]+ tests failed out of [0-9]+' "$log")
  if [ -z "$first" ]; then
    TOLMIR_CTEST_RESULT="ctest gave no result line"
  else
    TOLMIR_CTEST_TOTAL=${first##* }
    if [ -n "$again" ]; then
      TOLMIR_CTEST_LOST=$(wc -w <<<"$TOLMIR_CTEST_FAILED")
    else
      TOLMIR_CTEST_LOST=$(sed -E 's/.* ([0-9]+) tests failed.*/\1/' <<<"$first")
    fi
    local total=$TOLMIR_CTEST_TOTAL lost=$TOLMIR_CTEST_LOST percent
    percent=$(( total ? ((total - lost) * 100 + total / 2) / total : 0 ))
    [ "$lost" = 0 ] || [ "$percent" -lt 100 ] || percent=99
    TOLMIR_CTEST_RESULT="$percent% tests passed, $lost tests failed out of $total"
    [ -z "$TOLMIR_CTEST_AGAIN" ] || TOLMIR_CTEST_RESULT+="; $(wc -w <<<"$TOLMIR_CTEST_AGAIN") passed only on the second run"
  fi
  echo "test: the slowest entries of the $TOLMIR_BITS-bit build (time / limit):"
  sed -nE 's/^ *[0-9]+\/[0-9]+ Test +#[0-9]+: ([^ ]+) .* ([0-9.]+) sec$/\2 \1/p' "$log" | sort -rn | head -3 |
    while read -r secs name; do
      limit=$(awk -v n="$name" '$1 == n { print $2 }' "$BUILD_DIR/tests/limits.txt")
      echo "  $name: $secs s of ${limit:-?} s"
    done
  return $rc
}
