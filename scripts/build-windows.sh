#!/usr/bin/env bash
# Cross-builds the Windows program, a talmerune.exe that needs no DLL, with
# Debian's mingw-w64, installing the compiler when it is missing. The path
# of the .exe is the last line printed.
# Usage: scripts/build-windows.sh [--zip]
#   --zip  also makes talmerune-VERSION-windows.zip beside it: the .exe, the
#          README and the manual as text, for a sysop to unpack by the BBS.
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
[ $zip = no ] || scripts/need-packages.sh zip man:man-db col:bsdextrautils

jobs=${TALMERUNE_JOBS:-$(nproc 2>/dev/null || echo 2)}
build=build-windows
[ -f $build/CMakeCache.txt ] || cmake -S . -B $build -GNinja \
  -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DCMAKE_BUILD_TYPE=Release \
  -DTALMERUNE_TESTS=OFF >/dev/null
cmake --build $build -j "$jobs" --target talmerune >&2
exe=$PWD/$build/talmerune.exe

if [ $zip = yes ]; then
  version=$(sed -n 's/^project(talmerune VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
  stage=$build/talmerune-$version-windows
  rm -rf "$stage" && mkdir -p "$stage"
  cp "$exe" "$stage/"
  x86_64-w64-mingw32-strip "$stage/talmerune.exe"
  # Text files with DOS line ends, for Notepad as much as for any editor.
  sed 's/$/\r/' README.md >"$stage/README.txt"
  MANWIDTH=78 MAN_KEEP_FORMATTING= man -l "$build/talmerune.1" 2>/dev/null | col -bx |
    sed 's/$/\r/' >"$stage/MANUAL.txt"
  rm -f "$stage.zip"
  (cd $build && zip -qr "talmerune-$version-windows.zip" "talmerune-$version-windows")
  echo "$PWD/$stage.zip" >&2
fi
echo "$exe"
