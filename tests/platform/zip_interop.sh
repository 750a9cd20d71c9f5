#!/bin/sh
# Reads the archive that the platform tests leave behind with the host's
# unzip: the whole archive tests clean and every member equals its file.
set -eu
cd "$1"
unzip -tq out.zip
n=0
for f in *.dat *.DAT; do
  [ -f "$f" ] || continue
  unzip -p out.zip "$f" | cmp - "$f"
  n=$((n + 1))
done
[ "$(unzip -Z1 out.zip | wc -l)" -eq "$n" ]
echo "zip_interop: $n members read back by unzip"
