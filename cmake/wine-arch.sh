#!/usr/bin/env bash
# Says which Wine the Windows tests run under on this machine, as two words:
# the Wine architecture and why.
#   win32 runs-32-bit     the machine runs 32-bit x86 code: the shipped build
#   win64 no-32-bit       it runs none (the kernel refuses such programs)
#   win64 forced          X2816_WINE_ARCH=win64 (win32 forces the other way)
# The test is a static 32-bit x86 Linux program of 96 bytes, written here,
# that exits with 42: it needs no i386 package, and only a kernel that runs
# 32-bit code runs it ("Exec format error" elsewhere).
# Usage: cmake/wine-arch.sh FOLDER   (a folder where files may be run)
set -uo pipefail
case "${X2816_WINE_ARCH:-}" in
  win32 | win64) echo "$X2816_WINE_ARCH forced"; exit 0 ;;
  "") ;;
  *) echo "X2816_WINE_ARCH is win32 or win64, not $X2816_WINE_ARCH" >&2; exit 2 ;;
esac
mkdir -p "$1"
probe=$(mktemp "$1/elf32-probe.XXXXXX") || exit 1
trap 'rm -f "$probe"' EXIT
# ELF header (52 bytes): 32-bit, little-endian, executable, i386, entry
# 0x08048054; one program header (32 bytes): the whole file, read and execute,
# at 0x08048000; then mov ebx,42; mov eax,1 (exit); int 0x80.
printf '\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00'\
'\x02\x00\x03\x00\x01\x00\x00\x00\x54\x80\x04\x08\x34\x00\x00\x00'\
'\x00\x00\x00\x00\x00\x00\x00\x00\x34\x00\x20\x00\x01\x00\x00\x00\x00\x00\x00\x00'\
'\x01\x00\x00\x00\x00\x00\x00\x00\x00\x80\x04\x08\x00\x80\x04\x08'\
'\x60\x00\x00\x00\x60\x00\x00\x00\x05\x00\x00\x00\x00\x10\x00\x00'\
'\xbb\x2a\x00\x00\x00\xb8\x01\x00\x00\x00\xcd\x80' >"$probe"
chmod +x "$probe"
"$probe" 2>/dev/null
if [ $? -eq 42 ]; then
  echo "win32 runs-32-bit"
else
  echo "win64 no-32-bit"
fi
