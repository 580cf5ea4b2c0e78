#!/usr/bin/env bash
# Renders the two bulletins of a run, talmer.ans and talmer.asc, to PNG as a
# caller's terminal shows them: 80 columns of the PC's code page 437 font,
# 16 colours. Installs Debian's ansilove when it is missing.
#
# Usage: scripts/render_bulletins.sh [BULLETIN-DIRECTORY [OUTPUT-DIRECTORY]]
#   BULLETIN-DIRECTORY  where the run wrote the bulletins (default: .)
#   OUTPUT-DIRECTORY    where the pictures go (default: the bulletin directory)
# Writes talmer.ans.png and talmer.asc.png and prints their paths.
set -euo pipefail

bulletins=${1:-.}
output=${2:-$bulletins}

if ! command -v ansilove >/dev/null 2>&1; then
  echo "== installing Debian's package ansilove, which draws the bulletins as pictures" >&2
  SUDO=""; [ "$(id -u)" -eq 0 ] || SUDO=sudo
  export DEBIAN_FRONTEND=noninteractive
  if ! { $SUDO apt-get update -qq && $SUDO apt-get install -y -qq ansilove; } </dev/null >&2; then
    echo "render_bulletins: cannot install ansilove (apt-get install ansilove)" >&2
    exit 1
  fi
fi

mkdir -p "$output"
status=0
for name in talmer.ans talmer.asc; do
  if [ ! -f "$bulletins/$name" ]; then
    echo "render_bulletins: no $bulletins/$name: run talmerune there first" >&2
    status=1
    continue
  fi
  # Both files are drawn as ANSI text: the ASC bulletin is the same picture
  # without colour sequences. 80 columns, the VGA font of code page 437.
  ansilove -q -t ans -c 80 -f 80x25 -o "$output/$name.png" "$bulletins/$name" >&2
  echo "$output/$name.png"
done
exit $status
