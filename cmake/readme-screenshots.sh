#!/usr/bin/env bash
# Takes the README's pictures of the dialog from the real program under Wine,
# on a virtual display and in the users' locale, against the simulated board:
#   docs/dialog.png        the dialog as it starts
#   docs/dialog-extra.png  with "Дополнительные параметры" ticked
# Usage: cmake/readme-screenshots.sh
set -euo pipefail
cd "$(dirname "$0")/.."
top=$PWD

cmake/setup-machine.sh imagemagick
cmake/configure-builds.sh win32 >/dev/null

work=$top/build/win32/readme-screenshots
rm -rf "$work/shots"
mkdir -p "$work/shots" docs
cp build/win32/x2816prog.exe build/win32/inpout32.dll "$work/shots/"

export WINEPREFIX=$work/wineprefix
. cmake/wine-env.sh
# The board as it comes: an erased chip beside the DLL, no fault, no trace.
unset X2816SIM_CHIP X2816SIM_TRACE X2816SIM_FAULT X2816SIM_WRITE_CYCLE_US
cmake/wine-prefix.sh

# Wine's own processes are ended while the virtual display still runs.
cd "$work/shots"
"$top/cmake/with-display.sh" sh -c 'wine "$@"; rc=$?; wineserver -k; exit $rc' demo \
  "$top/build/win32/tools/demo/x2816demo.exe" --screenshots "$work/shots"
cd "$top"

# The demo saves the dialog's window rectangle only. No dates in the files:
# pictures taken again from the same dialog are the same bytes.
for name in dialog dialog-extra; do
  convert "$work/shots/$name.bmp" -strip "docs/$name.png"
done
echo "Written: docs/dialog.png docs/dialog-extra.png"
