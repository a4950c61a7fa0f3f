#!/usr/bin/env bash
# Runs x2816prog under Wine against the simulated board.
#
# With a display (DISPLAY set) the program's window opens for you: pick a file
# with "Файл", then "Писать", "Читать" or "Сравнить". The simulated chip keeps
# its content in run/x2816sim-chip.bin between runs, and sample.bin there is a
# 2048-byte image to program.
#
# Without a display it starts a virtual one, runs a short demonstration through
# the real dialog (program the sample, compare, read back into a new file) and
# saves screenshots under run/screenshots/.
set -euo pipefail
cd "$(dirname "$0")"
top=$PWD

cmake/setup-machine.sh imagemagick
cmake/configure-builds.sh win32 >/dev/null

run=$top/run
mkdir -p "$run/screenshots"
cp build/win32/x2816prog.exe build/win32/inpout32.dll "$run/"
# A recognisable image: the address's low byte XOR its high byte, plus a text.
if [ ! -f "$run/sample.bin" ]; then
  python3 -c 'import sys
b = bytearray((a & 0xFF) ^ (a >> 8) ^ 0x5A for a in range(2048))
t = b"x2816prog sample image"; b[0:len(t)] = t
sys.stdout.buffer.write(b)' >"$run/sample.bin" 2>/dev/null ||
    head -c 2048 /dev/urandom >"$run/sample.bin"
fi

export WINEPREFIX=$run/wineprefix
. cmake/wine-env.sh
cmake/wine-prefix.sh
export X2816SIM_CHIP=$run/x2816sim-chip.bin

if [ -n "${DISPLAY:-}" ]; then
  echo "Starting x2816prog against the simulated board (chip: $X2816SIM_CHIP)"
  cd "$run" && wine x2816prog.exe
  wineserver -w
  exit 0
fi

echo "No display: running the demonstration on a virtual one"
cd "$run"
rm -f screenshots/*
# Wine's own processes are ended while the virtual display still runs, or
# they complain that their X connection broke.
"$top/cmake/with-display.sh" sh -c 'wine "$@"; rc=$?; wineserver -k; exit $rc' demo \
  "$top/build/win32/tools/demo/x2816demo.exe" "$run" || exit 1
for bmp in screenshots/*.bmp; do
  [ -f "$bmp" ] && convert "$bmp" "${bmp%.bmp}.png" && rm "$bmp"
done
echo "Screenshots: $run/screenshots/"
ls "$run/screenshots"
