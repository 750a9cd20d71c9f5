# Sourced by the scripts: folders, the private Wine prefix, the virtual display.
TOLMIR_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD_DIR=${TOLMIR_BUILD_DIR:-$TOLMIR_ROOT/build}
PROGRAM_DIR=$BUILD_DIR/program
export WINEPREFIX=${TOLMIR_WINEPREFIX:-$BUILD_DIR/wineprefix}
export WINEARCH=win32
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
started_wineserver=0
started_xvfb=0
XVFB_PID=

tolmir_build() {
  local jobs; jobs=$(nproc)
  if [ ! -f "$BUILD_DIR/CMakeCache.txt" ]; then
    cmake -S "$TOLMIR_ROOT" -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=RelWithDebInfo >"$BUILD_DIR.cmake.log" 2>&1 \
      || { cat "$BUILD_DIR.cmake.log" >&2; return 1; }
  fi
  cmake --build "$BUILD_DIR" -j "$jobs" -- --no-print-directory 2>&1 | grep -vE '^\[ *[0-9]+%\]' || true
  [ "${PIPESTATUS[0]}" -eq 0 ]
}

# One persistent wineserver for the run; wineboot once, its daemons kept off our pipes.
tolmir_wine_up() {
  mkdir -p "$WINEPREFIX"
  # A server already running for this prefix is used as it is.
  if wineserver -p >"$BUILD_DIR/wineserver.log" 2>&1; then started_wineserver=1; fi
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    wineboot -i </dev/null >/dev/null 2>&1
    # Arial and its kin drawn with the metric-compatible Liberation faces.
    local reg="$WINEPREFIX/fonts.reg"
    printf '%s\r\n' 'REGEDIT4' '' '[HKEY_CURRENT_USER\Software\Wine\Fonts\Replacements]' \
      '"Arial"="Liberation Sans"' '"Times New Roman"="Liberation Serif"' '"Courier New"="Liberation Mono"' >"$reg"
    if [ "${TOLMIR_VIRTUAL_DESKTOP:-0}" = 1 ]; then
      # Tests: all windows inside one desktop window, which makes creating and
      # destroying top-level windows fast and keeps them off the real screen.
      printf '%s\r\n' '' '[HKEY_CURRENT_USER\Software\Wine\Explorer]' '"Desktop"="Default"' '' \
        '[HKEY_CURRENT_USER\Software\Wine\Explorer\Desktops]' '"Default"="1280x1024"' >>"$reg"
    fi
    wine regedit /S "$(winepath -w "$reg" 2>/dev/null)" </dev/null >/dev/null 2>&1 || true
  else
    wineboot </dev/null >/dev/null 2>&1 || true
  fi
  if [ "${TOLMIR_VIRTUAL_DESKTOP:-0}" = 1 ]; then
    # The desktop process outlives every test; started here, it holds none of
    # ctest's pipes.
    setsid wine explorer /desktop=Default,1280x1024 </dev/null >/dev/null 2>&1 &
    sleep 2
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
  echo "no free display for Xvfb" >&2; return 1
}

tolmir_down() {
  [ "$started_wineserver" = 1 ] && { wineserver -k 2>/dev/null || true; wineserver -w 2>/dev/null || true; }
  [ "$started_xvfb" = 1 ] && [ -n "$XVFB_PID" ] && { kill "$XVFB_PID" 2>/dev/null || true; wait "$XVFB_PID" 2>/dev/null || true; }
  started_wineserver=0; started_xvfb=0
}
