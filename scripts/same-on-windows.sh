#!/usr/bin/env bash
# Runs the Linux build and the Windows build (under wine) on the same user
# bases with the same words and --now, and compares everything they leave
# byte for byte: every file in the BBS directory and on the mapped drive,
# standard output, the error stream and the exit status. The Linux build
# runs under the C locale and the Windows build under code page 437, where
# both send the BBS's own bytes. In what they print, the separators of a
# path (a backslash on Windows, as Windows writes a path) and the examples
# of a host directory ("D:\DOSBOX\C" on Windows, "/srv/dos/c" on Linux) are
# allowed to differ, and nothing else; where the output names the mapped
# drive's host folder, that name is allowed to differ too, and so is the
# time of the host's own clock that MAINT.UND and a stored version's
# VERSION.REC record (both builds run in the host's time zone, so the
# stored versions' folders, named by the host's date, are the same). Used by the
# Windows test pass (ctest).
#
# Usage: scripts/same-on-windows.sh LINUX_TALMERUNE LINUX_USERBASE_GEN WINDOWS_TALMERUNE_EXE
# TALMERUNE_WINE names wine's loader (default: Debian's /usr/lib/wine/wine64).
set -euo pipefail
absolute() { case $1 in /*) echo "$1" ;; *) echo "$PWD/$1" ;; esac; }
linux=$(absolute "$1") generate=$(absolute "$2") windows=$(absolute "$3")
wine=${TALMERUNE_WINE:-/usr/lib/wine/wine64}
export WINEDEBUG=${WINEDEBUG:--all}
scratch=$(mktemp -d "${TMPDIR:-/tmp}/talmerune-same.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

failed=0 compared=0
# Runs one step in both copies of a BBS (lin/ and win/ under $1) and
# compares what the two builds did.
step() {
  local base=$1 what=$2
  shift 2
  (cd "$base/lin" && LC_ALL=C "$linux" "$@" >../lin.out 2>../lin.err </dev/null;
    echo $? >../lin.status) || true
  local words=() word
  # The drive's host folder as each system writes it; a word as a Windows
  # sysop types it, its characters (code page 437 bytes on the Linux side)
  # in Unicode, which wine reads from its UTF-8 command line.
  for word in "$@"; do
    case $word in
      --drive=C=*) words+=("--drive=C=Z:$(printf '%s' "$base/win/drive" | tr / '\\')") ;;
      *) words+=("$(printf '%s' "$word" | iconv -f CP437 -t UTF-8)") ;;
    esac
  done
  (cd "$base/win" && LC_ALL=C.UTF-8 "$wine" "$windows" "${words[@]}" >../win.out 2>../win.err \
    </dev/null; echo $? >../win.status) || true
  # Where a host path is shown, the drive's folder stands for both: the two
  # are of one length ("/tmp/.../lin/./drive", "Z:/tmp/.../win/drive"),
  # so that lines wrap alike.
  # Each build's separators and examples in one form first: '/' between
  # directories, the Linux example.
  local file
  for file in "$base"/lin.out "$base"/lin.err "$base"/win.out "$base"/win.err; do
    LC_ALL=C sed -i 's|\\|/|g; s|D:/DOSBOX/C|/srv/dos/c|g' "$file"
  done
  for file in "$base"/lin.out "$base"/lin.err; do
    sed -i "s|$base/lin/\./drive|<drive>|g" "$file"
  done
  for file in "$base"/win.out "$base"/win.err; do
    sed -i "s|Z:$base/win/drive|<drive>|g" "$file"
  done
  compared=$((compared + 1))
  local problem=""
  cmp -s "$base/lin.status" "$base/win.status" ||
    problem+=" exit status $(cat "$base/lin.status") against $(cat "$base/win.status");"
  cmp -s "$base/lin.out" "$base/win.out" || problem+=" standard output differs;"
  cmp -s "$base/lin.err" "$base/win.err" || problem+=" the error stream differs;"
  # The lines written from the host's own clock, which no --now sets, are
  # left out of the comparison of MAINT.UND and of each stored version's
  # VERSION.REC.
  diff -r -x MAINT.UND -x VERSION.REC "$base/lin" "$base/win" >"$base/diff" 2>&1 ||
    problem+=" files differ: $(head -c 300 "$base/diff");"
  local record
  while IFS= read -r record; do
    diff <(grep -av '^host-clock \|^stored ' "$base/lin/$record") \
      <(grep -av '^host-clock \|^stored ' "$base/win/$record") >"$base/diff" 2>&1 ||
      problem+=" $record differs: $(head -c 300 "$base/diff");"
  done < <(cd "$base/lin" && find . \( -name MAINT.UND -o -name VERSION.REC \) -print)
  if [ -n "$problem" ]; then
    echo "DIFFERENT: $what:$problem"
    [ -z "${TALMERUNE_SHOW_DIFF:-}" ] || diff "$base/lin.out" "$base/win.out" | head -20
    failed=$((failed + 1))
  else
    echo "same: $what"
  fi
}

# A base in lin/ and an identical copy in win/; its CONFIG.BBS names
# C:\BULL\ for the bulletins, a drive each build is told of by --drive.
make_base() {
  local base=$1
  shift
  mkdir -p "$base/lin"
  "$generate" "$@" --today 12-20-26 "$base/lin" >/dev/null
  printf '\010C:\\BULL\\' | dd of="$base/lin/CONFIG.BBS" bs=1 seek=422 conv=notrunc status=none
  mkdir -p "$base/lin/drive/BULL"
  cp -a "$base/lin" "$base/win"
}

words=(Ram3 Llow10 Lnor20 Lvip50 FnorD4 FlowC5 Del30 Kil5 FvipD1 Log)
for base in sample random; do
  case $base in
    sample) make_base "$scratch/$base" --sample ;;
    random) make_base "$scratch/$base" --users 2000 --seed 11 ;;
  esac
  b=$scratch/$base
  drive="--drive=C=$b/lin/./drive"
  step "$b" "$base: the preview" "${words[@]}" "$drive" --now=2026-12-20T12:00 --dry-run
  step "$b" "$base: the run" "${words[@]}" "$drive" --now=2026-12-20T12:00
  step "$b" "$base: the undo" --undo --now=2026-12-20T13:00
  step "$b" "$base: the undo undone" --undo --now=2026-12-20T14:00
  step "$b" "$base: the next night's run, quiet" "${words[@]}" "$drive" --now=2026-12-21T03:00 --quiet
  step "$b" "$base: the night after, the backups stored" "${words[@]}" "$drive" \
    --now=2026-12-22T03:00
  step "$b" "$base: a word that is no option" Ram3 "Caf$(printf '\202')" "$drive" --now=2026-12-22
  step "$b" "$base: a --drive not understood, its example the host's" Ram3 --drive=C \
    --now=2026-12-22
done
echo "$((compared - failed)) passed, $failed failed"
[ $failed -eq 0 ]
