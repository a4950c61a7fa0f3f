#!/usr/bin/env bash
# Builds everything and runs every test: the native build (driver, simulated
# board and the pure pieces, under ASan/UBSan), the Windows build under Wine
# (with the zip), and the Debian package of the release build.
# On a fresh Debian 12 machine it first installs what is missing. One line per
# step; the output of the builds and of each suite goes to a log under build/,
# shown in full when it failed. A step that cannot run (Wine that does not
# start, a tree that did not build) is said so, the others still run, and the
# exit status is 1 whenever anything failed or could not run.
#
# The Windows suite runs under the Wine the machine can run: on one that runs
# 32-bit x86 code, build/win32's (the shipped files) under 32-bit Wine; on one
# that does not, build/win32's static checks and the whole build/win64 suite
# under 64-bit Wine. X2816_WINE_ARCH=win64 takes the second way anywhere.
set -uo pipefail
cd "$(dirname "$0")"
top=$PWD
mkdir -p build
start=$SECONDS
problems=()
total_passed=0 total_failed=0 total_skipped=0

# A suite: ctest in FOLDER with the arguments after it, its output in LOG; one
# line with the outcome, the whole output when it failed.
run_suite() {
  local name=$1 folder=$2 log=$3
  shift 3
  local begin=$SECONDS
  (cd "$folder" && "$@") >"$log" 2>&1
  local rc=$?
  report_suite "$name" "$log" $rc $((SECONDS - begin))
}
report_suite() {
  local name=$1 log=$2 rc=$3 seconds=$4
  local summary skipped
  summary=$(grep -E '^[0-9]+% tests passed' "$log" | tail -1)
  skipped=$(grep -c '(Skipped)$' "$log")
  [ "$skipped" -eq 0 ] || summary="$summary, $skipped skipped"
  if [[ $summary =~ ([0-9]+)\ tests\ failed\ out\ of\ ([0-9]+) ]]; then
    total_failed=$((total_failed + BASH_REMATCH[1]))
    total_passed=$((total_passed + BASH_REMATCH[2] - BASH_REMATCH[1] - skipped))
    total_skipped=$((total_skipped + skipped))
  fi
  if [ "$rc" -eq 0 ]; then
    echo "  $name: ${summary:-done} (${seconds} s)"
  else
    cat "$log"
    echo "  $name FAILED: ${summary:-see the output above} (${seconds} s; log: ${log#"$top"/})"
    problems+=("$name")
  fi
}

if ! cmake/setup-machine.sh; then
  echo "the machine's set-up did not finish (see above): what it lacks will stop the steps that need it"
  problems+=("set-up")
fi
read -r arch reason 2>/dev/null <build/wine-arch || read -r arch reason < <(cmake/wine-arch.sh build)
case "$arch $reason" in
  "win32 forced") echo "Windows tests: 32-bit Wine (X2816_WINE_ARCH=win32)" ;;
  win32*) echo "Windows tests: 32-bit Wine" ;;
  "win64 forced") echo "Windows tests: 64-bit Wine (X2816_WINE_ARCH=win64)" ;;
  *) echo "Windows tests: 64-bit Wine (this machine runs no 32-bit code)" ;;
esac

windows=$arch # win32 or win64, as cmake/wine-arch.sh found or was told
wine_name="32-bit Wine"
[ "$windows" = win32 ] || wine_name="64-bit Wine"
# The Wine prefix (some 10 s the first time) is made while the trees build.
prefix=$top/build/$windows/wineprefix
[ -f "$prefix/.x2816-ready-2" ] || echo "making the Wine prefix of build/$windows (once), beside the builds…"
X2816_WINE_ARCH=$windows WINEPREFIX=$prefix cmake/wine-prefix.sh 2>build/wine-prefix.log &
prefix_pid=$!

# A warning of the project's own code fails the build here.
export X2816_WERROR=ON
echo "building 4 trees: build/host, build/win32, build/win64, build/release (output in build/build.log)…"
begin=$SECONDS
if cmake/configure-builds.sh >build/build.log 2>&1; then
  broken=""
  echo "  built ($((SECONDS - begin)) s)"
else
  cat build/build.log
  broken=$(sed -n 's/^failed: //p' build/build.log)
  echo "  a build FAILED: ${broken:-see build/build.log} (output above; the trees that built are tested)"
  problems+=("build")
  [ -n "$broken" ] || broken="build/host build/win32 build/win64 build/release"
fi
built() { [[ " $broken " != *" build/$1 "* ]]; }

# The Debian package's test (some 30 s, mostly dpkg and lintian) runs beside
# the others; its line follows theirs.
if built release; then
  echo "the Debian package's test (build/release), beside the others…"
  package_begin=$SECONDS
  (cd build/release && ctest --output-on-failure) >build/test-package.log 2>&1 &
  package_pid=$!
fi

if built host; then
  echo "native tests (build/host)…"
  run_suite "native tests" build/host "$top/build/test-native.log" ctest -j"$(nproc)" --output-on-failure
else
  echo "native tests: not run, build/host did not build"
  problems+=("native tests")
fi

if [ "$windows" = win64 ]; then
  if built win32; then
    echo "static checks of the shipped 32-bit files (build/win32, without Wine)…"
    run_suite "static checks" build/win32/tests/pe "$top/build/test-static.log" ctest --output-on-failure
  else
    echo "static checks: not run, build/win32 did not build"
    problems+=("static checks")
  fi
fi
if ! wait $prefix_pid; then
  cat build/wine-prefix.log
  echo "Windows tests: not run, $wine_name does not start on this machine (its output above)"
  problems+=("Windows tests")
elif built $windows; then
  echo "Windows tests ($wine_name, build/$windows)…"
  run_suite "Windows tests" build/$windows "$top/build/test-$windows.log" \
    env X2816_WINE_ARCH=$windows ../../cmake/with-display.sh ctest -j8 --output-on-failure
  (export X2816_WINE_ARCH=$windows WINEPREFIX=$prefix && . cmake/wine-env.sh && wineserver -k) 2>/dev/null
else
  echo "Windows tests: not run, build/$windows did not build"
  problems+=("Windows tests")
fi

if [ -n "${package_pid:-}" ]; then
  wait "$package_pid"
  report_suite "the Debian package's test" "$top/build/test-package.log" $? $((SECONDS - package_begin))
else
  echo "the Debian package's test: not run, build/release did not build"
  problems+=("the Debian package's test")
fi

elapsed=$((SECONDS - start))
took="$((elapsed / 60)) min $((elapsed % 60)) s"
# The tally of every suite that ran, in the plain form CI tools read.
tally="tests: $total_passed passed, $total_failed failed"
[ "$total_skipped" -eq 0 ] || tally="$tally, $total_skipped skipped"
if [ ${#problems[@]} -eq 0 ]; then
  echo "all tests passed ($took)"
  echo "$tally"
  exit 0
fi
echo "FAILED or not run: $(IFS=,; echo "${problems[*]}" | sed 's/,/, /g') ($took)"
echo "$tally"
exit 1
