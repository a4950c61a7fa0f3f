#!/usr/bin/env bash
# The Windows zip: made by CPack, it holds exactly the two programs and
# README.txt at its top and, in simulator/, copies of both with the simulated
# inpout32.dll and a README; never an inpout32.dll at the top. Its texts are
# UTF-8 with a byte-order mark and CRLF line ends, for Notepad. Unpacked, the
# x2816.exe of simulator/ writes and verifies the chip of the DLL beside it.
# The zip holds the 32-bit files. With TOOL_BUILD (build/win64, on a machine
# that runs no 32-bit code) the zip is only read, and the same write and
# verify are run with that build's x2816.exe and simulated DLL, under its Wine.
# Usage: zip_test.sh BUILD_DIR VERSION [TOOL_BUILD]   (under Wine: cmake/wine-run.sh,
#        with X2816_WINEPREFIX and X2816_WINE_ARCH of the build whose programs run)
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(realpath "$1")
version=$2
tool_build=${3:+$(realpath "$3")}
zip=$build/packages/x2816-$version-win32.zip
status=0
fail() {
    echo "FAIL: $*"
    status=1
}

rm -f "$zip"
(cd "$build" && cpack --config CPackConfig.cmake >/dev/null) || { echo "FAIL: cpack"; exit 1; }
[ -f "$zip" ] || { echo "FAIL: cpack made no $zip"; ls "$build/packages"; exit 1; }
echo "$zip: $(stat -c %s "$zip") bytes"

listing=$(unzip -Z1 "$zip" | sort)
expected=$(sort <<'EOF_FILES'
x2816prog.exe
x2816.exe
README.txt
simulator/
simulator/x2816prog.exe
simulator/x2816.exe
simulator/inpout32.dll
simulator/README.txt
EOF_FILES
)
[ "$listing" = "$expected" ] || fail "the zip's entries differ from the expected ones:"$'\n'"$(diff <(echo "$expected") <(echo "$listing"))"
grep -qix 'inpout32.dll' <<<"$listing" && fail "the zip's top holds an inpout32.dll"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
unzip -q "$zip" -d "$work" || fail "unzip"
cd "$work/simulator" || exit 1
for text in README.txt simulator/README.txt; do
    f=$work/$text
    [ "$(head -c 3 "$f" | od -An -tx1 | tr -d ' ')" = efbbbf ] || fail "$text does not begin with a UTF-8 byte-order mark"
    iconv -f UTF-8 -t UTF-8 "$f" >/dev/null 2>&1 || fail "$text is not UTF-8"
    [ "$(grep -c $'\r$' "$f")" = "$(wc -l <"$f")" ] || fail "$text has lines without CRLF"
    grep -q "$version" "$f" || fail "$text does not name version $version"
done
for exe in x2816prog.exe x2816.exe; do
    cmp -s "$work/$exe" "$work/simulator/$exe" || fail "simulator/$exe is not a copy of $exe"
done
# What users get is 32-bit, whichever build this test runs in.
for file in x2816prog.exe x2816.exe simulator/inpout32.dll; do
    i686-w64-mingw32-objdump -f "$work/$file" | grep -q 'file format pei-i386$' ||
        fail "$file is not a 32-bit x86 PE file: $(i686-w64-mingw32-objdump -f "$work/$file" 2>&1 | grep 'file format')"
done

# Whole chip through the DLL beside the exe (the default port 0x378), with a
# short write cycle; the DLL keeps the chip in x2816sim-chip.bin beside it.
if [ -n "$tool_build" ]; then
    mkdir "$work/simulator-64" && cd "$work/simulator-64" &&
        cp "$tool_build/x2816.exe" "$tool_build/inpout32.dll" . || fail "copying $tool_build's x2816.exe and inpout32.dll"
    echo "the zip's simulator/ checked by reading; the write and verify below by $tool_build's x2816.exe"
fi
head -c 2048 /dev/urandom >rom.bin
export X2816SIM_WRITE_CYCLE_US=200
"$here/../../cmake/wine-run.sh" "$PWD/x2816.exe" -q write rom.bin --poll || fail "x2816.exe write: exit $?"
"$here/../../cmake/wine-run.sh" "$PWD/x2816.exe" -q verify rom.bin || fail "x2816.exe verify: exit $?"
cmp -s rom.bin x2816sim-chip.bin || fail "the simulated chip differs from rom.bin after the write"
[ $status -ne 0 ] || echo "the zip holds the expected files and x2816.exe in $PWD writes and verifies"
exit $status
