#!/usr/bin/env bash
# Makes the zip a Windows sysop unpacks beside the BBS, from a built
# talmerune.exe and the built manual page: talmerune-VERSION-windows.zip in
# OUTPUT-DIRECTORY holding the stripped .exe, README.txt (written for
# Windows, contrib/windows/README.txt), MANUAL.txt (the manual as ASCII
# text), nightly.cmd and start-bbs.cmd, the text files with CR LF. Takes
# the files of the source tree it is in. Prints the zip's path.
# Usage: scripts/windows-zip.sh TALMERUNE.EXE TALMERUNE.1 OUTPUT-DIRECTORY
set -euo pipefail
usage="usage: scripts/windows-zip.sh TALMERUNE.EXE TALMERUNE.1 OUTPUT-DIRECTORY"
absolute() { case $1 in /*) echo "$1" ;; *) echo "$PWD/$1" ;; esac; }
exe=$(absolute "${1:?$usage}") page=$(absolute "${2:?$usage}") out=$(absolute "${3:?$usage}")
cd "$(dirname "$0")/.."
scripts/need-packages.sh zip man:man-db col:bsdextrautils \
  x86_64-w64-mingw32-strip:binutils-mingw-w64-x86-64
version=$(sed -n 's/^project(talmerune VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
name=talmerune-$version-windows
work=$(mktemp -d "${TMPDIR:-/tmp}/talmerune-zip.XXXXXX")
trap 'rm -rf "$work"' EXIT
stage=$work/$name
mkdir -p "$stage" "$out"
cp "$exe" "$stage/talmerune.exe"
x86_64-w64-mingw32-strip "$stage/talmerune.exe"
crlf() { sed 's/\r*$/\r/'; }
sed "s/@VERSION@/$version/g" contrib/windows/README.txt | crlf >"$stage/README.txt"
# The manual as plain ASCII text: groff's ASCII output, its overstrikes taken out.
LC_ALL=C MANWIDTH=78 MAN_KEEP_FORMATTING= man -l "$page" 2>/dev/null | col -bx | crlf \
  >"$stage/MANUAL.txt"
for script in nightly.cmd start-bbs.cmd; do
  crlf <"contrib/windows/$script" >"$stage/$script"
done
rm -f "$out/$name.zip"
(cd "$work" && zip -qrX "$out/$name.zip" "$name")
echo "$out/$name.zip"
