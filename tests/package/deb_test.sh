#!/usr/bin/env bash
# The Debian package of the release build: made by CPack, it holds exactly the
# install rules' files (and what Debian asks of every package), its control
# fields are set, lintian finds no error and no warning, its README is the
# users' one, and the x2816 unpacked from it runs:
# its version, then a whole-chip write and verify on the simulated board.
# Usage: deb_test.sh BUILD_DIR VERSION
set -uo pipefail
build=$1
version=$2
deb=$build/packages/x2816_$version-1_amd64.deb
status=0
fail() {
    echo "FAIL: $*"
    status=1
}

rm -f "$deb"
(cd "$build" && cpack --config CPackConfig.cmake >/dev/null) || { echo "FAIL: cpack"; exit 1; }
[ -f "$deb" ] || { echo "FAIL: cpack made no $deb"; ls "$build/packages"; exit 1; }
echo "$deb: $(stat -c %s "$deb") bytes"

# The files, exactly; the folders only as their parents.
files=$(dpkg-deb -c "$deb" | awk '$6 !~ /\/$/ { print $6 }' | sort)
expected=$(sort <<'EOF_FILES'
./usr/bin/x2816
./usr/share/man/man1/x2816.1.gz
./usr/share/bash-completion/completions/x2816
./usr/share/zsh/vendor-completions/_x2816
./usr/share/doc/x2816/README
./usr/share/doc/x2816/NEWS
./usr/share/doc/x2816/copyright
./usr/share/doc/x2816/changelog.Debian.gz
./usr/share/lintian/overrides/x2816
EOF_FILES
)
[ "$files" = "$expected" ] || fail "the package's files differ from the expected ones:"$'\n'"$(diff <(echo "$expected") <(echo "$files"))"
for dir in $(dpkg-deb -c "$deb" | awk '$6 ~ /\/$/ { print $6 }'); do
    grep -q "^$dir" <<<"$files" || fail "folder $dir holds none of the package's files"
done

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = x2816 ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version-1" ] || fail "Version: $(field Version), expected $version-1"
[ "$(field Architecture)" = amd64 ] || fail "Architecture: $(field Architecture)"
[ "$(field Section)" = electronics ] || fail "Section: $(field Section)"
[[ $(field Maintainer) == *\<*@*\> ]] || fail "Maintainer: $(field Maintainer)"
[ "$(field Description | wc -l)" -gt 2 ] || fail "Description without a long part"
# dpkg-shlibdeps' answer for a C++ program.
for lib in libc6 libstdc++6; do
    [[ $(field Depends) == *"$lib (>= "* ]] || fail "Depends: $(field Depends), without $lib"
done

lint=$(lintian "$deb" 2>&1 | grep -v '^running with root privileges')
[ -z "$lint" ] || echo "lintian:"$'\n'"$lint"
grep -q '^[EW]:' <<<"$lint" && fail "lintian reports errors or warnings"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
dpkg-deb -x "$deb" "$work/root" || fail "dpkg-deb -x"
x2816=$work/root/usr/bin/x2816
[ "$("$x2816" --version)" = "x2816 $version" ] || fail "the unpacked x2816 --version says '$("$x2816" --version)'"
zcat "$work/root/usr/share/doc/x2816/changelog.Debian.gz" | head -1 | grep -q "^x2816 ($version-1) " ||
    fail "changelog.Debian.gz does not begin with version $version-1"
man -l "$work/root/usr/share/man/man1/x2816.1.gz" 2>&1 | grep -q '^COMMANDS' || fail "man -l cannot show the packaged page"
# The users' README, with the version, not the developers' (./test.sh, the screenshots).
readme=$work/root/usr/share/doc/x2816/README
grep -q "^x2816 $version: a programmer" "$readme" || fail "the README is not the users' README of x2816 $version"
grep -Eq 'test\.sh|docs/|\.png' "$readme" && fail "the README speaks of the source tree: $(grep -E 'test\.sh|docs/|\.png' "$readme")"

# A short write cycle: the whole chip with --poll in well under a second.
cd "$work" && head -c 2048 /dev/urandom >rom.bin
export X2816SIM_WRITE_CYCLE_US=200
"$x2816" -q -p sim:chip.bin write rom.bin --poll || fail "write on -p sim: exit $?"
"$x2816" -q -p sim:chip.bin verify rom.bin || fail "verify on -p sim: exit $?"
cmp -s rom.bin chip.bin || fail "the chip file differs from rom.bin after the write"
[ $status -ne 0 ] || echo "the package holds the expected files and its x2816 writes and verifies"
exit $status
