# Sourced by every script that runs Wine: the one Wine environment of this
# project. The caller sets WINEPREFIX (a prefix of its own) first.
# - 32-bit Wine, quiet, without the .NET and HTML engines it would offer to install;
# - the users' locale: Russian, ANSI code page 1251, no LC_* overriding it.
export WINEARCH=win32 WINEDEBUG="${WINEDEBUG:--all}" WINEDLLOVERRIDES="mscoree,mshtml="
unset LC_ALL LC_CTYPE LC_MESSAGES LANGUAGE
export LANG=ru_RU.UTF-8
