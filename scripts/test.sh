#!/usr/bin/env bash
# Builds TALMERUNE and passes every test: the unit and end-to-end tests, the
# same again under AddressSanitizer and UndefinedBehaviorSanitizer, the same
# again built for Windows and run under wine (with the comparison of the two
# builds' outputs), the release's artifacts made by scripts/release.sh and
# checked, and a short fuzzing pass of each fuzz target. Installs
# what a fresh Debian machine lacks. Usage: scripts/test.sh
# TALMERUNE_JOBS sets how many builds and tests run at once (default: the
# machine's cores).
set -euo pipefail
cd "$(dirname "$0")/.."
top=$PWD

# ansilove renders the bulletins as a caller sees them; dpkg-dev's
# dpkg-shlibdeps tells the Debian package what it depends on; strace kills
# the program at a chosen call from outside, for the tests of a cut swap;
# the fuzzing needs libFuzzer's runtime for the clang that is installed.
scripts/need-packages.sh cmake ninja:ninja-build g++ clang++:clang \
  /usr/include/gtest/gtest.h:libgtest-dev man:man-db ansilove dpkg-shlibdeps:dpkg-dev strace \
  --fuzzer-runtime

# The tests' scratch directories go under one directory of this run's own,
# removed at the end however the run ends, so that nothing is left behind
# even by a test killed at its time limit.
scratch_root=$(mktemp -d "${TMPDIR:-/tmp}/talmerune-tests.XXXXXX")
trap 'rm -rf "$scratch_root"' EXIT
export TMPDIR=$scratch_root

jobs=${TALMERUNE_JOBS:-$(nproc 2>/dev/null || echo 2)}

# A build directory configured before keeps its generator; the tests are
# turned on whatever it had.
generator() { [ -f "$1/CMakeCache.txt" ] || echo "-GNinja"; }

# DOSBox lists from DOS the names the program made (tests/dosbox_e2e_test.cpp),
# headless through SDL's dummy drivers; where Debian's package cannot be had,
# that test says so and skips.
scripts/need-packages.sh dosbox ||
  echo "== the dosbox package cannot be had here: the test that runs DOSBox skips" >&2

echo "== build and test (g++)"
cmake -S . -B build $(generator build) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTALMERUNE_TESTS=ON \
  >/dev/null
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure --no-tests=error -j "$jobs" --timeout 300

echo "== Debian package: built with cpack, its contents checked with dpkg-deb, not installed"
scripts/check-package.sh build

echo "== build and test under AddressSanitizer and UndefinedBehaviorSanitizer (clang)"
cmake -S . -B build-sanitize $(generator build-sanitize) -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=Debug -DTALMERUNE_SANITIZE=ON -DTALMERUNE_TESTS=ON >/dev/null
cmake --build build-sanitize -j "$jobs"
# Set once here; the tests and the programs they start inherit them as they are.
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-sanitize --output-on-failure --no-tests=error -j "$jobs" --timeout 300

echo "== build for Windows (mingw-w64) and test under wine"
scripts/need-packages.sh x86_64-w64-mingw32-g++-posix:g++-mingw-w64-x86-64-posix \
  /usr/lib/wine/wine64:wine64 iconv:libc-bin
# Debian keeps wine's 64-bit loader in wine's own folder, not on PATH.
wine=/usr/lib/wine/wine64
[ -x $wine ] || wine=$(command -v wine64 || command -v wine)
wineserver=$(dirname "$wine")/wineserver
[ -x "$wineserver" ] || wineserver=wineserver
# A prefix of this run's own, made once, and its server kept up for the
# whole pass instead of started again by each test's wine; both go at the
# end with the scratch directory.
export WINEPREFIX=$scratch_root/wine WINEDEBUG=-all
trap '"$wineserver" -k 2>/dev/null || true; rm -rf "$scratch_root"' EXIT
"$wine" wineboot --init </dev/null >/dev/null 2>&1
timeout 60 "$wineserver" --wait </dev/null >/dev/null 2>&1 || true  # the set-up's, ending by itself
"$wineserver" --persistent=900 </dev/null >/dev/null 2>&1 || true
# The first program a wine server runs starts wine's services, which keep
# that program's error stream open for as long as the server lives: started
# here on /dev/null, never on the pipe of a test that ctest waits to close.
"$wine" cmd /c exit </dev/null >/dev/null 2>&1 || true
# Each test is a wine process of its own, and wine can take seconds to
# start one on a loaded machine: the time limit is a few times the usual.
cmake -S . -B build-windows-tests $(generator build-windows-tests) \
  -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DTALMERUNE_WINE="$wine" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTALMERUNE_TESTS=ON -DTALMERUNE_LINUX_BUILD="$top/build" \
  -DTALMERUNE_TEST_TIMEOUT=180 >/dev/null
cmake --build build-windows-tests -j "$jobs"
# Wine's own client and server can fail a process now and then on a loaded
# machine ("wine client error: recvmsg: Connection reset by peer"), a fault
# of the emulation and not of the program: a test that fails here is run
# once more, and a fault of the program fails both times. The Linux passes
# above run every test once.
ctest --test-dir build-windows-tests --output-on-failure --no-tests=error -j "$jobs" --timeout 300 \
  --repeat until-pass:2

echo "== release: scripts/release.sh from the commit checked out, its artifacts checked"
scripts/release.sh "$scratch_root/release" >/dev/null
scripts/check-release.sh "$scratch_root/release"

if [ -x scripts/fuzz.sh ]; then
  echo "== fuzzing"
  scripts/fuzz.sh
fi
echo "== all tests passed"
