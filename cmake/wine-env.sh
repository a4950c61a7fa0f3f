# Sourced by every script that runs Wine: the one Wine environment of this
# project. The caller sets WINEPREFIX (a prefix of its own) first, and
# X2816_WINE_ARCH=win64 for the programs of the 64-bit test build (build/win64).
# - 32-bit Wine by default, as the shipped programs run; 64-bit Wine with
#   win64. Debian's `wine` and `wineboot` take the 32-bit loader whenever
#   wine32 is installed, so for win64 `wine` and `wineserver` start the
#   64-bit loader and server themselves (/usr/lib/wine/wine64, wineserver64);
# - quiet, without the .NET and HTML engines it would offer to install;
# - the users' locale: Russian, ANSI code page 1251, no LC_* overriding it.
case "${X2816_WINE_ARCH:-win32}" in
  win32)
    export WINEARCH=win32 ;;
  win64)
    # `wine` and `wineserver` in a folder beside the prefix, first on PATH.
    # The loader goes by the name it is started with: as "wine" it would hand
    # over to the 32-bit one. WINELOADER names it by a link in a folder of its
    # own, so that a 32-bit program (wineboot's WoW64 set-up) finds no loader
    # (that name without its "64"), as on a machine without 32-bit code.
    x2816_wine_bin=$WINEPREFIX.bin
    if [ ! -e "$x2816_wine_bin/wine" ]; then
      mkdir -p "$x2816_wine_bin/loader"
      ln -sf /usr/lib/wine/wine64 "$x2816_wine_bin/loader/wine64"
      # Each file whole or not at all: tests started together may all get here.
      printf '#!/bin/sh\nexec "%s" "$@"\n' "$x2816_wine_bin/loader/wine64" >"$x2816_wine_bin/wine.$$"
      printf '#!/bin/sh\nexec /usr/lib/wine/wineserver64 "$@"\n' >"$x2816_wine_bin/wineserver.$$"
      chmod +x "$x2816_wine_bin/wine.$$" "$x2816_wine_bin/wineserver.$$"
      mv -f "$x2816_wine_bin/wineserver.$$" "$x2816_wine_bin/wineserver"
      mv -f "$x2816_wine_bin/wine.$$" "$x2816_wine_bin/wine"
    fi
    export WINEARCH=win64 WINELOADER=$x2816_wine_bin/loader/wine64 WINESERVER=/usr/lib/wine/wineserver64
    case ":$PATH:" in
      *":$x2816_wine_bin:"*) ;;
      *) PATH=$x2816_wine_bin:$PATH ;;
    esac
    export PATH
    unset x2816_wine_bin ;;
  *)
    echo "X2816_WINE_ARCH is win32 or win64, not ${X2816_WINE_ARCH}" >&2
    return 2 2>/dev/null || exit 2 ;;
esac
export WINEDEBUG="${WINEDEBUG:--all}" WINEDLLOVERRIDES="mscoree,mshtml="
unset LC_ALL LC_CTYPE LC_MESSAGES LANGUAGE
export LANG=ru_RU.UTF-8
