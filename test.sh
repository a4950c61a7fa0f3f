#!/usr/bin/env bash
# Builds everything and runs every test: the native build (driver, simulated
# board and the pure pieces, under ASan/UBSan), the Windows build under Wine
# (with the zip), and the Debian package of the release build.
# On a fresh Debian 12 machine it first installs what is missing.
set -uo pipefail
cd "$(dirname "$0")"

cmake/setup-machine.sh || exit 1
cmake/configure-builds.sh || exit 1
WINEPREFIX=$PWD/build/win32/wineprefix cmake/wine-prefix.sh || exit 1

status=0
# The package's test (some 10 s, mostly waiting on dpkg and lintian) runs
# meanwhile; its output follows the others'.
release_log=$(mktemp)
(cd build/release && ctest --output-on-failure) >"$release_log" 2>&1 &
release_pid=$!
echo "== native tests (build/host)"
(cd build/host && ctest -j"$(nproc)" --output-on-failure) || status=1
echo "== Windows tests under Wine (build/win32)"
(cd build/win32 && ../../cmake/with-display.sh ctest -j8 --output-on-failure) || status=1
WINEPREFIX=$PWD/build/win32/wineprefix wineserver -k 2>/dev/null || true
echo "== the Debian package (build/release)"
wait $release_pid || status=1
cat "$release_log"
rm -f "$release_log"
exit $status
