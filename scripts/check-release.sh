#!/usr/bin/env bash
# Checks what scripts/release.sh made, without installing anything: the
# four artifacts there and their sums right; the source archive whole; the
# Debian package as scripts/check-package.sh checks one; the Windows zip
# holding exactly talmerune.exe (stripped, with its version information and
# its manifest), README.txt (Windows-first), MANUAL.txt, nightly.cmd and
# start-bbs.cmd, each text file ASCII (or UTF-8 with a BOM) with CR LF.
# Usage: scripts/check-release.sh DIRECTORY
set -euo pipefail
dir=$(cd "${1:?usage: scripts/check-release.sh DIRECTORY}" && pwd)
cd "$(dirname "$0")/.."
scripts/need-packages.sh unzip x86_64-w64-mingw32-objdump:binutils-mingw-w64-x86-64 \
  strings:binutils
version=$(sed -n 's/^project(talmerune VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
name=talmerune-$version
fail() { echo "check-release: $*" >&2; exit 1; }

debs=("$dir"/talmerune_"$version"_*.deb)
for file in "$dir/$name.tar.gz" "${debs[0]}" "$dir/$name-windows.zip" "$dir/SHA256SUMS"; do
  [ -f "$file" ] || fail "$file is missing"
done
(cd "$dir" && sha256sum --quiet -c SHA256SUMS) || fail "a sum in $dir/SHA256SUMS does not match"
[ "$(wc -l <"$dir/SHA256SUMS")" -eq 3 ] || fail "SHA256SUMS does not hold the three artifacts"

listing=$(tar -tzf "$dir/$name.tar.gz")
for path in CMakeLists.txt src/main.cpp scripts/release.sh contrib/windows/README.txt; do
  grep -qx "$name/$path" <<<"$listing" || fail "the source archive lacks $name/$path"
done
! grep -q "^$name/build" <<<"$listing" || fail "the source archive holds a build directory"

scripts/check-package.sh --deb "${debs[0]}" >/dev/null

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
unzip -q "$dir/$name-windows.zip" -d "$tmp"
zipped=$(cd "$tmp" && find . -type f | sort | tr '\n' ' ')
wanted="./$name-windows/MANUAL.txt ./$name-windows/README.txt ./$name-windows/nightly.cmd ./$name-windows/start-bbs.cmd ./$name-windows/talmerune.exe "
[ "$zipped" = "$wanted" ] || fail "the zip holds $zipped, not $wanted"
w=$tmp/$name-windows
exe=$w/talmerune.exe
x86_64-w64-mingw32-objdump -h "$exe" | grep -q ' \.rsrc ' || fail "talmerune.exe has no resources"
! x86_64-w64-mingw32-objdump -h "$exe" | grep -q ' \.debug_' || fail "talmerune.exe is not stripped"
strings -el "$exe" | grep -qx "$version" || fail "talmerune.exe has no version information"
strings -el "$exe" | grep -qx FileVersion || fail "talmerune.exe has no FileVersion"
for mark in 'longPathAware' '{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}' 'requestedExecutionLevel'; do
  grep -qF "$mark" "$exe" || fail "the manifest of talmerune.exe lacks $mark"
done
# Where wine is at hand, the .exe of the zip runs and names its release;
# nightly.cmd, its folders set to a scratch BBS, makes a night's run and
# logs its line; start-bbs.cmd, before a swap cut short that cannot be
# healed, leaves the emulator unstarted and ends with 1.
wine=${TALMERUNE_WINE:-/usr/lib/wine/wine64}
if [ -x "$wine" ]; then
  export WINEDEBUG=-all
  said=$("$wine" "$exe" --version </dev/null 2>/dev/null | tr -d '\r')
  [ "$said" = "talmerune $version" ] || fail "talmerune.exe --version says \"$said\" under wine"
  windows_path() { printf 'Z:%s' "$1" | tr / '\\'; }
  bbs=$tmp/drive/BBS
  mkdir -p "$bbs"
  : >"$bbs/USERS.BBS"; : >"$bbs/LASTREAD.BBS"; : >"$bbs/COMBINED.BBS"
  head -c 1024 /dev/zero >"$bbs/CONFIG.BBS"  # the bulletins in the BBS's folder
  set_to() {  # the batch file $1 with each "set NAME=" line given the value after it
    local file=$1 name value
    shift
    while [ $# -gt 0 ]; do
      name=$1 value=$2
      shift 2
      value=${value//\\/\\\\}
      sed -i "s|^set \"$name=.*\"\r\$|set \"$name=$value\"\r|" "$file"
    done
  }
  cp "$w/nightly.cmd" "$w/start-bbs.cmd" "$tmp/"
  set_to "$tmp/nightly.cmd" BBS "$(windows_path "$bbs")" DRIVE_C "$(windows_path "$tmp/drive")" \
    TALMERUNE "$(windows_path "$exe")"
  (cd "$tmp" && "$wine" cmd /c nightly.cmd </dev/null >/dev/null 2>&1) ||
    fail "nightly.cmd did not end with 0 under wine: $(cat "$bbs/maint.err" 2>/dev/null)"
  grep -q '; exit 0'$'\r''*$' "$bbs/maint.log" || fail "nightly.cmd logged no night's line"
  [ -f "$bbs/USERS.BAK" ] || fail "nightly.cmd made no run"
  echo "damaged" >"$bbs/MAINT.JNL"
  set_to "$tmp/start-bbs.cmd" BBS "$(windows_path "$bbs")" TALMERUNE "$(windows_path "$exe")" \
    EMULATOR "$(windows_path "$tmp/no-emulator.exe")"
  status=0
  # By its path: a bare start-bbs.cmd is read by wine's command interpreter
  # as its own START.
  (cd "$tmp" && "$wine" cmd /c "$(windows_path "$tmp/start-bbs.cmd")" </dev/null \
     >"$tmp/start.out" 2>&1) || status=$?
  [ $status -eq 1 ] || fail "start-bbs.cmd ended with $status before a damaged journal, not 1"
  grep -q "The BBS is not started" "$tmp/start.out" ||
    fail "start-bbs.cmd did not say it stopped: $(cat "$tmp/start.out")"
fi
# A parenthesis in a rem line upsets some command interpreters (wine's
# takes the script's block after it for another).
! LC_ALL=C grep -qi '^rem .*[()]' "$w/nightly.cmd" "$w/start-bbs.cmd" ||
  fail "a rem line of a batch file holds a parenthesis"
for text in README.txt MANUAL.txt nightly.cmd start-bbs.cmd; do
  file=$w/$text
  [ -s "$file" ] || fail "$text is empty"
  ! LC_ALL=C grep -q $'[^\r]$' "$file" || fail "$text has a line without CR LF"
  if [ "$(head -c 3 "$file")" = $'\xef\xbb\xbf' ]; then
    iconv -f UTF-8 -t UTF-8 "$file" >/dev/null || fail "$text is no valid UTF-8"
  else
    ! LC_ALL=C grep -q $'[^\t\r -~]' "$file" || fail "$text is neither ASCII nor UTF-8 with a BOM"
  fi
done
# README.txt is written for a Windows sysop, from its first line.
head -n 1 "$w/README.txt" | grep -q "TALMERUNE $version for Windows" || fail "README.txt is not Windows-first"
for said in 'mount c d:\dosbox\c' '--drive C=D:\DOSBOX\C' '--dry-run' 'nightly.cmd' 'schtasks' \
    '"\"D:\My BBS\nightly.cmd\""' 'start-bbs.cmd' '--go-back --quiet' '--undo' '--backups' \
    '--restore' 'MANUAL.txt'; do
  grep -qF -- "$said" "$w/README.txt" || fail "README.txt does not say $said"
done
grep -q 'EXIT STATUS' "$w/MANUAL.txt" || fail "MANUAL.txt is not the manual"
grep -qF -- '--go-back --quiet' "$w/start-bbs.cmd" || fail "start-bbs.cmd does not heal first"
grep -qF 'if errorlevel 1' "$w/start-bbs.cmd" || fail "start-bbs.cmd does not stop on a failure"
grep -qF -- '--quiet --drive' "$w/nightly.cmd" || fail "nightly.cmd is not the night's run"
echo "check-release: $dir holds the source archive, the Debian package, the Windows zip and their sums"
