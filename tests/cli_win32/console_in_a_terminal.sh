#!/bin/sh
# x2816.exe under Wine in a pseudo-terminal, as a Russian user runs it
# (LANG=ru_RU.UTF-8: console code page 866), with a file name of Cyrillic and
# CJK letters, which no ANSI code page holds: the bytes that reach the
# terminal are the right UTF-8 text, redirected output is UTF-8 too, and the
# file of that name is written and read.
# Usage: console_in_a_terminal.sh X2816_EXE WINEPREFIX SOURCE_DIR
set -u
exe=$1
export WINEPREFIX=$2
. "$3/cmake/wine-env.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
cp "$exe" x2816.exe
name='прошивка-日本.hex'
failed=0

fail() {
  echo "FAILED: $*" >&2
  failed=1
}

# The Wine server outlives the program: started here, it keeps this file
# open rather than the terminal, whose end the runs below wait for.
wine cmd /c exit >wineserver.log 2>&1

# The command in a terminal of its own; what reached it, without the
# terminal's control sequences and carriage returns.
in_terminal() {
  timeout 60 script -qec "$1" /dev/null >typescript 2>&1
  sed 's/\x1b\[[0-9;?]*[A-Za-z]//g; s/\r//g' typescript >screen
}

in_terminal "wine cmd /c chcp"
grep -q '866' screen || fail "the console's code page is not 866: $(cat screen)"

head -c 2048 /dev/urandom >chip.bin
in_terminal "X2816SIM_WRITE_CYCLE_US=0 wine x2816.exe -p sim:chip.bin read $name --length 16 2>err.txt"
# Redirected: UTF-8 with the Windows line end.
expected="прочитано 16 байт с адреса 0x000 в $name за T"
got=$(sed 's/за [0-9,]* м\{0,1\}с/за T/' err.txt)
[ "$got" = "$(printf '%s\r' "$expected")" ] || fail "redirected stderr: $(od -c err.txt | head -20)"
[ -f "$name" ] || fail "no file named $name: $(ls)"

# In the terminal: the whole line, as the console got it in UTF-16. (Wine's
# console wraps at 80 columns; the words checked fit in them.)
in_terminal "X2816SIM_WRITE_CYCLE_US=0 wine x2816.exe -p sim:chip.bin verify $name"
iconv -f UTF-8 -t UTF-8 screen >/dev/null || fail "the terminal got bytes that are not UTF-8: $(od -c typescript | head)"
grep -qF "блок совпадает с $name: 16 байт с адреса 0x000" screen ||
  fail "verify in the terminal: $(cat screen)"
echo "what reached the terminal:"
od -c typescript

# The file of that name programmed into an erased chip.
head -c 2048 /dev/zero | tr '\0' '\377' >erased.bin
in_terminal "X2816SIM_WRITE_CYCLE_US=0 wine x2816.exe -p sim:erased.bin write $name -d 0 -q; echo exit=\$?"
grep -q 'exit=0' screen || fail "write from $name: $(cat screen)"
[ "$(head -c 16 erased.bin | od -An -tx1)" = "$(head -c 16 chip.bin | od -An -tx1)" ] ||
  fail "the chip does not hold the file's 16 bytes"

exit $failed
