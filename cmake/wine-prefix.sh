#!/bin/sh
# Makes the Wine prefix $WINEPREFIX once (about 10 s); later calls return at once.
# X2816_WINE_ARCH=win64 makes a 64-bit one (cmake/wine-env.sh).
set -u
[ -f "$WINEPREFIX/.x2816-ready-2" ] && exit 0
mkdir -p "$(dirname "$WINEPREFIX")"
exec 9>"$WINEPREFIX.lock"
flock 9
[ -f "$WINEPREFIX/.x2816-ready-2" ] && exit 0
. "$(dirname "$0")/wine-env.sh"
unset DISPLAY
log=$(mktemp)
{
  wine wineboot -i &&
  # Without a window manager every close of a modal window costs about 2 s;
  # unmanaged windows close at once and Wine draws their title bars itself.
  wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f &&
  # Debian's Wine does not find its own TrueType fonts in /usr/share/wine/fonts:
  # without Marlett the title bars show an "r" for the close box, and without
  # Tahoma message-box texts are cut. Wine takes them from the prefix's folder.
  { [ ! -d /usr/share/wine/fonts ] ||
    cp /usr/share/wine/fonts/*.ttf "$WINEPREFIX/drive_c/windows/Fonts/"; } &&
  wineserver -w
} >"$log" 2>&1
rc=$?
[ $rc -eq 0 ] && touch "$WINEPREFIX/.x2816-ready-2" || cat "$log" >&2
rm -f "$log"
exit $rc
