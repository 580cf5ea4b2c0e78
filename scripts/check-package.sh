#!/usr/bin/env bash
# Builds the Debian package of a configured and built tree with cpack and
# checks what it holds with dpkg-deb, without installing it: the program in
# /usr/bin, its manual, the bash completion, nothing outside /usr. With
# --deb, checks a package made already (a release's) instead.
# Usage: scripts/check-package.sh BUILD-DIRECTORY
#        scripts/check-package.sh --deb PACKAGE.deb
set -euo pipefail
usage="usage: scripts/check-package.sh BUILD-DIRECTORY | --deb PACKAGE.deb"
if [ "${1:-}" = --deb ]; then
  deb=${2:?$usage}
else
  build=${1:?$usage}
  out="$build/package"
  rm -rf "$out"
  (cd "$build" && cpack -G DEB -B package >/dev/null)
  debs=("$out"/talmerune_*.deb)
  [ -f "${debs[0]}" ] || { echo "check-package: cpack made no talmerune .deb in $out" >&2; exit 1; }
  deb=${debs[0]}
fi
contents=$(dpkg-deb -c "$deb")
for path in ./usr/bin/talmerune ./usr/share/man/man1/talmerune.1 \
    ./usr/share/bash-completion/completions/talmerune; do
  grep -q " $path\$" <<<"$contents" || {
    echo "check-package: $deb lacks $path; it holds:" >&2
    echo "$contents" >&2
    exit 1
  }
done
if grep -v ' \./usr/' <<<"$contents" | grep -q .; then
  echo "check-package: $deb puts files outside /usr:" >&2
  grep -v ' \./usr/' <<<"$contents" >&2
  exit 1
fi
[ "$(dpkg-deb -f "$deb" Package)" = talmerune ] || { echo "check-package: wrong package name" >&2; exit 1; }
# The program in the package is the stripped one.
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
dpkg-deb -x "$deb" "$tmp"
if readelf -S "$tmp/usr/bin/talmerune" | grep -q '\.symtab'; then
  echo "check-package: the program in $deb is not stripped" >&2
  exit 1
fi
"$tmp/usr/bin/talmerune" --version >/dev/null
echo "check-package: $deb holds the program, its manual and the bash completion"
