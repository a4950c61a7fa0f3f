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

run() {
  if [ -n "${DISPLAY:-}" ]; then
    wine "$@" >"$out" 2>&1
  else
    # A display of its own: Wine's processes must end before it does.
    xvfb-run -a -s "-screen 0 1024x768x24" sh -c 'wine "$@"; rc=$?; wineserver -w; exit $rc' wine \
      "$@" >"$out" 2>&1
  fi
}

out=$(mktemp)
run "$@"
rc=$?
# Wine's own loader now and then dies of SIGSEGV as a process exits, after the
# Windows program has ended (about 1 run in 150 with 40 at once; a crash of
# the program itself ends with a Windows exception code, never this). Such a
# run says nothing about the program: it is run once more.
if [ $rc -eq 139 ]; then
  cat "$out"
  echo "wine-run.sh: Wine itself crashed (SIGSEGV); running the program once more" >&2
  run "$@"
  rc=$?
fi
cat "$out"
rm -f "$out"
exit $rc
