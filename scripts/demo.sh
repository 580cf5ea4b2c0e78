#!/usr/bin/env bash
# Shows TALMERUNE at work in one command. Builds the program and the user base
# generator when needed (saying first what it installs from Debian, if a fresh
# machine lacks anything), then:
#
#   scripts/demo.sh
#       makes a scratch BBS directory with the bundled sample user base (a few
#       dozen users, one for every outcome, dated from today), previews the
#       run with --dry-run, runs it with options that switch levels and flags
#       and write the log, and shows what it produced: the console listing,
#       RATIO.LOG and the colour bulletin as a caller's terminal shows it, and
#       both bulletins as PNG pictures. It says where the scratch directory is
#       and leaves it for a look.
#
#   scripts/demo.sh BBS-DIRECTORY [OPTION-WORD...]
#       runs talmerune in that directory with those words, and nothing else.
#       A relative BBS-DIRECTORY is taken from where you stand, as any command
#       takes it. Put --dry-run first among the words to preview the run: the
#       BBS's files are then only read.
#
# It builds the program and the user base generator alone, without the
# tests, so no test framework is needed. The build is the repository's
# build/ when scripts/test.sh (or anything else) configured it already, with
# the tests or without; else build-demo/, which leaves build/ to be
# configured with the tests by scripts/test.sh. $TALMERUNE_BUILD_DIR names
# another (a relative one taken from where you stand).
set -euo pipefail
caller=$PWD
top=$(cd "$(dirname "$0")/.." && pwd)
if [ -n "${TALMERUNE_BUILD_DIR:-}" ]; then
  build=$TALMERUNE_BUILD_DIR
elif [ -f "$top/build/CMakeCache.txt" ]; then
  build=$top/build
else
  build=$top/build-demo
fi
case $build in /*) ;; *) build=$caller/$build ;; esac

demo_words=(Ram3 Llow10 Lnor20 Lvip50 FnorD4 FlowC5 Del30 Kil5 FvipD1 Log)

# The sysop's directory is checked before anything is built or installed, so
# that a mistyped name costs nothing.
directory=""
if [ $# -gt 0 ]; then
  given=$1
  shift
  case $given in /*) directory=$given ;; *) directory=$caller/$given ;; esac
  if [ ! -d "$directory" ]; then
    echo "demo: $given is no directory (give the BBS's, the one with USERS.BBS)" >&2
    exit 1
  fi
fi

# -- the build ---------------------------------------------------------------
configured=false
[ -f "$build/CMakeCache.txt" ] && configured=true
# Only what the program and the user base generator need: the tests are an
# option of the build that the demo leaves off. The helper says what it will
# install before it does.
packages=(cmake g++)
$configured || packages+=(ninja:ninja-build)
[ -n "$directory" ] || packages+=(iconv:libc-bin)
"$top/scripts/need-packages.sh" "${packages[@]}"
if ! $configured; then
  echo "== configuring $build (the program and the user base generator, no tests)" >&2
  cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DTALMERUNE_TESTS=OFF >/dev/null
fi
cmake --build "$build" --target talmerune talmerune-userbase >/dev/null
talmerune=$build/talmerune

# -- a BBS of the sysop's own ------------------------------------------------
if [ -n "$directory" ]; then
  cd "$directory"
  exec "$talmerune" "$@"
fi

# -- the demonstration on the sample base -------------------------------------
# The program is run under the C locale, where it writes the BBS's code page
# 437 bytes as they are stored; they are shown here in the terminal's own
# charset (Unicode under a UTF-8 locale), as are the bulletins and RATIO.LOG,
# which stay code page 437 whatever the locale.
charset=$(locale charmap 2>/dev/null || echo UTF-8)
case $charset in
  UTF-8 | utf8) shown_as=UTF-8 ;;
  *) shown_as="$charset//TRANSLIT" ;;
esac
show() { iconv -f CP437 -t "$shown_as" "$@" | sed 's/\r$//'; }
heading() { printf '\n\033[1m== %s\033[0m\n' "$*"; }
run_talmerune() { LC_ALL=C "$talmerune" "$@"; }

scratch=$(mktemp -d "${TMPDIR:-/tmp}/talmerune-demo.XXXXXX")
# Whatever stops the demo, the scratch directory is named, never left
# behind unsaid.
trap 'status=$?; [ $status -eq 0 ] || echo "demo: stopped (status $status); its scratch directory is $scratch (rm -r $scratch removes it)" >&2' EXIT
"$build/talmerune-userbase" --sample "$scratch" >/dev/null
cd "$scratch"
users=$(( $(stat -c %s USERS.BBS) / 158 ))
heading "A scratch BBS directory with the sample user base: $users users, in $scratch"

heading "What the run would do, touching nothing: talmerune --dry-run ${demo_words[*]}"
run_talmerune --dry-run "${demo_words[@]}" | show

heading "The run: talmerune ${demo_words[*]}"
# Standard output goes to a file, so the program writes its plain listing
# (on a terminal it would clear the screen and draw in colour).
status=0
run_talmerune "${demo_words[@]}" >console.txt 2>errors.txt || status=$?
show console.txt
show errors.txt >&2
echo "exit status: $status"

heading "RATIO.LOG"
show RATIO.LOG
echo

heading "talmer.ans, the colour bulletin, as a caller's terminal shows it"
# Without its clear-screen sequence, which would wipe what is shown above.
iconv -f CP437 -t "$shown_as" talmer.ans | sed 's/\x1b\[2J//; s/\r$//'
printf '\033[0m\n'

heading "The bulletins as pictures"
if pictures=$("$top/scripts/render_bulletins.sh" "$scratch" "$scratch"); then
  for picture in $pictures; do echo "  $picture"; done
else
  echo "  (no pictures: ansilove could not be installed)"
fi

heading "Done"
cat <<EOF_HINT
The run's files are in $scratch (rm -r $scratch removes them):
  USERS.BBS, LASTREAD.BBS, COMBINED.BBS  the rewritten user base
  USERS.BAK, LASTREAD.BAK, COMBINED.BAK  the sample as it was before the run
  talmer.asc, talmer.ans                 the two bulletins
  RATIO.LOG, console.txt                 the log and the console listing
The manual: man -l $build/talmerune.1
On your own BBS (stopped, or in its nightly event; a copy of it the first
time), first the preview, which only reads the files:
  $0 BBS-DIRECTORY --dry-run ${demo_words[*]}
then, when every verdict is as you want it, the run:
  $0 BBS-DIRECTORY ${demo_words[*]}
EOF_HINT
exit "$status"
