#!/usr/bin/env bash
# Cross-builds the Windows program, a talmerune.exe that needs no DLL, with
# Debian's mingw-w64, installing the compiler when it is missing. The path
# of the .exe is the last line printed.
# Usage: scripts/build-windows.sh [--zip]
#   --zip  also makes talmerune-VERSION-windows.zip beside it, as a release
#          has it (scripts/windows-zip.sh): the .exe, README.txt, MANUAL.txt,
#          nightly.cmd and start-bbs.cmd, for a sysop to unpack by the BBS.
# TALMERUNE_JOBS sets how many compiles run at once (default: the cores).
set -euo pipefail
cd "$(dirname "$0")/.."

zip=no
for word in "$@"; do
  case $word in
    --zip) zip=yes ;;
    *) echo "usage: scripts/build-windows.sh [--zip]" >&2; exit 2 ;;
  esac
done

scripts/need-packages.sh cmake ninja:ninja-build \
  x86_64-w64-mingw32-g++-posix:g++-mingw-w64-x86-64-posix

jobs=${TALMERUNE_JOBS:-$(nproc 2>/dev/null || echo 2)}
build=build-windows
[ -f $build/CMakeCache.txt ] || cmake -S . -B $build -GNinja \
  -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DCMAKE_BUILD_TYPE=Release \
  -DTALMERUNE_TESTS=OFF >/dev/null
cmake --build $build -j "$jobs" --target talmerune >&2
exe=$PWD/$build/talmerune.exe

if [ $zip = yes ]; then
  # The zip of a release, as scripts/release.sh makes it (with the manual
  # page of this build).
  scripts/windows-zip.sh "$exe" "$build/talmerune.1" "$build" >&2
fi
echo "$exe"
