#!/usr/bin/env bash
# Makes what users get, in dist/: the Debian package of the release build,
# dist/x2816_<version>-1_amd64.deb, and the Windows zip,
# dist/x2816-<version>-win32.zip. Works from a fresh clone: installs what is
# missing (cmake/setup-machine.sh), builds build/release and build/win32,
# packs both with CPack and checks the package with lintian (an error fails).
# Usage: cmake/package.sh
set -euo pipefail
cd "$(dirname "$0")/.."

cmake/setup-machine.sh
cmake/configure-builds.sh release win32 >/dev/null
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build/release/CMakeCache.txt)
deb=build/release/packages/x2816_$version-1_amd64.deb
zip=build/win32/packages/x2816-$version-win32.zip
rm -f "$deb" "$zip"
log=$(mktemp)
for b in release win32; do
  (cd "build/$b" && cpack --config CPackConfig.cmake) >"$log" 2>&1 || { cat "$log"; exit 1; }
done
rm -f "$log"

mkdir -p dist
rm -f dist/x2816_*.deb dist/x2816-*-win32.zip
cp "$deb" "$zip" dist/
echo "lintian:"
lintian "dist/${deb##*/}" 2>&1 | grep -v '^running with root privileges' || echo "(nothing to report)"
if lintian "dist/${deb##*/}" 2>/dev/null | grep -q '^E:'; then
  echo "lintian reports errors" >&2
  exit 1
fi
ls -l dist/
