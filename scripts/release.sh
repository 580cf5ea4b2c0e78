#!/usr/bin/env bash
# Makes everything a release puts up for download, from the commit checked
# out (HEAD, as a fresh clone has it): the source archive, the Debian
# package and the Windows zip, each built from that archive as whoever
# downloads it would build it, and SHA256SUMS of the three. The Windows zip
# holds the stripped talmerune.exe (its version information and manifest
# in it), README.txt written for a Windows sysop, MANUAL.txt, nightly.cmd
# and start-bbs.cmd, the text files with CR LF. Prints the paths of the
# four artifacts last, one a line; scripts/check-release.sh checks them.
# Runs on Debian, or on Windows under WSL with a Debian inside. Installs
# what the machine lacks.
# Usage: scripts/release.sh [OUTPUT-DIRECTORY]   (default: dist)
# TALMERUNE_JOBS sets how many compiles run at once (default: the cores).
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-dist}
mkdir -p "$out"
out=$(cd "$out" && pwd)

scripts/need-packages.sh git cmake ninja:ninja-build g++ dpkg-shlibdeps:dpkg-dev \
  x86_64-w64-mingw32-g++-posix:g++-mingw-w64-x86-64-posix
jobs=${TALMERUNE_JOBS:-$(nproc 2>/dev/null || echo 2)}
version=$(sed -n 's/^project(talmerune VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
name=talmerune-$version
if [ -n "$(git status --porcelain --untracked-files=no)" ]; then
  echo "release: the tree has changes that are not committed; the release is HEAD without them" >&2
fi
work=$(mktemp -d "${TMPDIR:-/tmp}/talmerune-release.XXXXXX")
trap 'rm -rf "$work"' EXIT

# The source archive: the commit as it stands, under talmerune-VERSION/.
git archive --format=tar --prefix="$name/" HEAD | gzip -n -9 >"$out/$name.tar.gz"
tar -xzf "$out/$name.tar.gz" -C "$work"
src=$work/$name

# The Debian package, built by cpack from a release build of the archive.
echo "== release: the Debian package" >&2
cmake -S "$src" -B "$work/linux" -GNinja -DCMAKE_BUILD_TYPE=Release -DTALMERUNE_TESTS=OFF >&2
cmake --build "$work/linux" -j "$jobs" >&2
(cd "$work/linux" && cpack -G DEB -B "$work/deb" >&2)
debs=("$work"/deb/talmerune_*.deb)
[ -f "${debs[0]}" ] || { echo "release: cpack made no .deb" >&2; exit 1; }
deb=$out/$(basename "${debs[0]}")
cp "${debs[0]}" "$deb"

# The Windows zip: the program cross-built with mingw-w64, and the files a
# Windows sysop reads and runs, with DOS line ends.
echo "== release: the Windows zip" >&2
cmake -S "$src" -B "$work/windows" -GNinja \
  -DCMAKE_TOOLCHAIN_FILE="$src/cmake/mingw-w64-x86_64.cmake" -DCMAKE_BUILD_TYPE=Release \
  -DTALMERUNE_TESTS=OFF >&2
cmake --build "$work/windows" -j "$jobs" --target talmerune >&2
zip_file=$("$src/scripts/windows-zip.sh" "$work/windows/talmerune.exe" "$work/linux/talmerune.1" \
  "$out")

(cd "$out" && sha256sum "$name.tar.gz" "$(basename "$deb")" "$name-windows.zip" >SHA256SUMS)
echo "$out/$name.tar.gz"
echo "$deb"
echo "$zip_file"
echo "$out/SHA256SUMS"
