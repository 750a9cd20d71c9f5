#!/usr/bin/env bash
# Runs a test program with COM5 and COM12 of the Wine prefix joined by a
# pseudo-terminal pair, so both ends of a serial line are in reach. The first
# argument is the Wine loader.
set -u
dir=$(mktemp -d)
socat pty,raw,echo=0,link="$dir/a" pty,raw,echo=0,link="$dir/b" </dev/null >/dev/null 2>&1 &
socat_pid=$!
for _ in $(seq 100); do [ -e "$dir/a" ] && [ -e "$dir/b" ] && break; sleep 0.05; done
dev="$WINEPREFIX/dosdevices"
ln -sfn "$(readlink -f "$dir/a")" "$dev/com5"
ln -sfn "$(readlink -f "$dir/b")" "$dev/com12"
"$@"
rc=$?
kill "$socat_pid" 2>/dev/null; wait "$socat_pid" 2>/dev/null
rm -f "$dev/com5" "$dev/com12"; rm -rf "$dir"
exit $rc
