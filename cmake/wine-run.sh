#!/bin/sh
# Runs one Windows program under 32-bit Wine the way the tests need it:
# - a prefix of its own under the build folder (X2816_WINEPREFIX), made once;
# - a virtual display when there is none;
# - the users' locale (Russian, ANSI code page 1251);
# - Wine's own output sent to a file, because wineserver inherits stdout and
#   CTest would otherwise wait for it to exit.
set -u
here=$(cd "$(dirname "$0")" && pwd)
: "${X2816_WINEPREFIX:=$PWD/wineprefix}"
WINEPREFIX=$X2816_WINEPREFIX "$here/wine-prefix.sh" || exit 1
export WINEPREFIX=$X2816_WINEPREFIX
. "$here/wine-env.sh"

out=$(mktemp)
if [ -n "${DISPLAY:-}" ]; then
  wine "$@" >"$out" 2>&1
else
  # A display of its own: Wine's processes must end before it does.
  xvfb-run -a -s "-screen 0 1024x768x24" sh -c 'wine "$@"; rc=$?; wineserver -w; exit $rc' wine \
    "$@" >"$out" 2>&1
fi
rc=$?
cat "$out"
rm -f "$out"
exit $rc
