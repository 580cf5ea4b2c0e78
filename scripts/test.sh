#!/usr/bin/env bash
# Builds TALMERUNE and passes every test: the unit and end-to-end tests, the
# same again under AddressSanitizer and UndefinedBehaviorSanitizer, and a
# short fuzzing pass of each fuzz target. Installs what a fresh Debian
# machine lacks. Usage: scripts/test.sh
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

if [ -x scripts/fuzz.sh ]; then
  echo "== fuzzing"
  scripts/fuzz.sh
fi
echo "== all tests passed"
