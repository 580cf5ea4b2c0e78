#!/usr/bin/env bash
# Shows TALMERUNE at work in one command. Builds the program when needed
# (installing what a fresh Debian machine lacks), then:
#
#   scripts/demo.sh
#       makes a scratch BBS directory with the bundled sample user base (a few
#       dozen users, one for every outcome, dated from today), previews the
#       run with --dry-run, runs it with options that switch levels and flags
#       and write the log, and shows what it produced: the console listing,
#       RATIO.LOG and the colour bulletin as a caller's terminal shows it, and
#       both bulletins as PNG pictures.
#
#   scripts/demo.sh BBS-DIRECTORY [OPTION-WORD...]
#       runs talmerune in that directory with those words, and nothing else.
#
# The build goes to build/ (or to $TALMERUNE_BUILD_DIR).
set -euo pipefail
cd "$(dirname "$0")/.."
top=$PWD
build=${TALMERUNE_BUILD_DIR:-build}
case $build in /*) ;; *) build=$top/$build ;; esac

demo_words=(Ram3 Llow10 Lnor20 Lvip50 FnorD4 FlowC5 Del30 Kil5 FvipD1 Log)

# -- the build ---------------------------------------------------------------
# The project's build files look for GoogleTest, so that build/ serves the
# tests as well.
scripts/need-packages.sh cmake ninja:ninja-build g++ iconv:libc-bin \
  /usr/include/gtest/gtest.h:libgtest-dev
if [ ! -f "$build/build.ninja" ]; then
  echo "== configuring $build" >&2
  cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
ninja -C "$build" talmerune talmerune-userbase >/dev/null
talmerune=$build/talmerune

# -- a BBS of the sysop's own ------------------------------------------------
if [ $# -gt 0 ]; then
  directory=$1
  shift
  cd "$directory" 2>/dev/null || { echo "demo: $directory is no directory (the BBS's, with USERS.BBS)" >&2; exit 1; }
  exec "$talmerune" "$@"
fi

# -- the demonstration on the sample base -------------------------------------
# The BBS's texts are code page 437; show them in the terminal's own charset
# (Unicode under a UTF-8 locale).
charset=$(locale charmap 2>/dev/null || echo UTF-8)
case $charset in
  UTF-8 | utf8) shown_as=UTF-8 ;;
  *) shown_as="$charset//TRANSLIT" ;;
esac
show() { iconv -f CP437 -t "$shown_as" "$@" | sed 's/\r$//'; }
heading() { printf '\n\033[1m== %s\033[0m\n' "$*"; }

scratch=$(mktemp -d /tmp/talmerune-demo.XXXXXX)
"$build/talmerune-userbase" --sample "$scratch" >/dev/null
cd "$scratch"
users=$(( $(stat -c %s USERS.BBS) / 158 ))
heading "A scratch BBS directory with the sample user base: $users users, in $scratch"

heading "What the run would do, touching nothing: talmerune --dry-run ${demo_words[*]}"
"$talmerune" --dry-run "${demo_words[@]}" | show

heading "The run: talmerune ${demo_words[*]}"
# Standard output goes to a file, so the program writes its plain listing
# (on a terminal it would clear the screen and draw in colour).
status=0
"$talmerune" "${demo_words[@]}" >console.txt 2>errors.txt || status=$?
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
cat <<EOF
The run's files are in $scratch:
  USERS.BBS, LASTREAD.BBS, COMBINED.BBS  the rewritten user base
  USERS.BAK, LASTREAD.BAK, COMBINED.BAK  the sample as it was before the run
  talmer.asc, talmer.ans                 the two bulletins
  RATIO.LOG, console.txt                 the log and the console listing
Run your own BBS directory with: scripts/demo.sh BBS-DIRECTORY ${demo_words[*]}
The manual: man $build/talmerune.1
EOF
exit "$status"
