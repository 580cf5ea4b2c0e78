#!/usr/bin/env bash
# How each command of the program compares with the least that it must do
# with the disk (its floor, bench/floor.cpp): the run with and without Log
# against reading the three user files and writing the same byte counts to
# new files, with the same syncs, renames and directory sync; the nightly
# run, which finds the night before's .BAK files and keeps them in the
# store, against the same with the floor's own store; the preview against
# reading the files, and beside it the preview's lines written alone by the
# floor to the same standard output (what passing them on costs the
# system); the undo against reading what it checks, its renames and its
# syncs. For each size of user base it generates the base,
# warms it into the page cache, then takes turns, each turn every command
# and its floor one after the other on the same files, with standard output
# a pipe (as cron gives) and /dev/null. It prints the median wall times,
# the ratios to the floors, the processor time and the peak resident memory
# of each, and the read and write calls of one run under strace.
#
# Then, at BENCH_LARGE users (5,000,000 by default), only the preview and
# the undo against their floors, on a base a run has maintained once: the
# undo there reads about 7.6 GB of files, which must stay in the page cache
# to be timed at all, so the size is skipped, and says so, where the
# machine has less memory (or disk) to give. Last, the ratios of the
# preview and the undo at every size, in one table.
#
# Usage: bench/run.sh [N...]        (default: 10000 100000 1000000)
# Environment: BENCH_RUNS (turns, default 7), BENCH_OUT (the scratch
# directory, default bench/out), BENCH_WORDS (the option words of the run,
# which must hold Log), BENCH_BUILD (the build directory, default
# build-bench), BENCH_LARGE (the size of the last part, default 5000000;
# empty for none).
set -euo pipefail
cd "$(dirname "$0")/.."
top=$PWD
build=${BENCH_BUILD:-$top/build-bench}
out=${BENCH_OUT:-$top/bench/out}
runs=${BENCH_RUNS:-7}
# The commands run in the scratch directory: relative paths are the
# repository's.
case $build in /*) ;; *) build=$top/$build ;; esac
case $out in /*) ;; *) out=$top/$out ;; esac
words=${BENCH_WORDS:-"Ram3 Llow10 Lnor20 Lvip50 FnorD4 FlowC5 Del30 Kil5 FvipD1 Log"}
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(10000 100000 1000000)
# shellcheck disable=SC2206
log_words=($words)
no_log_words=()
for w in "${log_words[@]}"; do [ "$w" = Log ] || no_log_words+=("$w"); done

# --- what the machine lacks -------------------------------------------------
scripts/need-packages.sh cmake ninja:ninja-build g++ strace

# --- the program and the generator, optimised; the floors and the meter ----
tests=OFF; [ -f /usr/include/gtest/gtest.h ] && tests=ON
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTALMERUNE_TESTS=$tests >/dev/null
ninja -C "$build" talmerune talmerune-userbase >/dev/null
for tool in floor measure; do
  if [ ! -x "$build/$tool" ] || [ "bench/$tool.cpp" -nt "$build/$tool" ]; then
    g++ -std=c++20 -O2 -Wall -Wextra -o "$build/$tool" "bench/$tool.cpp"
  fi
done
program=$build/talmerune
generator=$build/talmerune-userbase
floor=$build/floor
measure=$build/measure

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
# Calls of one system call in a strace -c report.
calls_of() { awk -v name="$2" '$NF == name { print $4; found = 1 } END { if (!found) print 0 }' "$1"; }

user_files=(USERS LASTREAD COMBINED)

# Settles the disk so that one timed command does not pay for the last
# one's write-back, and makes sure the BBS files are in the page cache.
settle() {
  sync
  cat ./*.BBS >/dev/null
}

# One timed command: `timed NAME pipe|null COMMAND...` appends the line of
# bench/measure.cpp (wall ns, user s, system s, peak KiB, status) to NAME.
timed() {
  local name=$1 how=$2
  shift 2
  settle
  "$measure" "$how" "$@" >>"$name.times"
}

# After a run the .BAK files hold the base as it was: renaming them back
# puts the same base in place for the next turn, without a copy.
put_back_run() {
  for f in "${user_files[@]}"; do mv -f "$f.BAK" "$f.BBS"; done
  rm -f talmer.asc talmer.ans RATIO.LOG MAINT.UND
}
remove_floor_files() { rm -f ./*.FLO ./*.FLR FLOOR.UND FLOOR.JNL 'FLOOR.JN$'; }

# Median wall seconds, median processor seconds, largest peak KiB of the
# turns in NAME.times.
stats() {
  awk '{ print $1 }' "$1.times" | median >w
  awk '{ print $2 + $3 }' "$1.times" | median >c
  awk '$5 != 0 { bad = 1 } END { exit bad }' "$1.times" ||
    { echo "$1 exited with a failure status" >&2; exit 1; }
  echo "$(cat w) $(cat c) $(awk '{ print $4 }' "$1.times" | sort -n | tail -1)"
}

# The table rows of `pairs` (program, floor, the command's name) for users
# N, with a pipe and /dev/null, into ./rows; with a pipe into ./memory.
table_rows() {
  local n=$1 how pair pw pc pm fw fc fm
  shift
  local pairs=("$@")
  for how in pipe null; do
    for pair in "${pairs[@]}"; do
      # shellcheck disable=SC2086
      set -- $pair
      read -r pw pc pm <<<"$(stats "$1-$how")"
      read -r fw fc fm <<<"$(stats "$2-$how")"
      shift 2
      awk -v n="$n" -v what="$*" -v how="$how" -v pw="$pw" -v pc="$pc" -v fw="$fw" -v fc="$fc" 'BEGIN {
        printf "| %s | %s | %s | %.3f s | %.2f s | %.3f s | %.2f s | %.2f |\n",
          n, what, how == "pipe" ? "a pipe" : "/dev/null", pw / 1e9, pc, fw / 1e9, fc, pw / fw
      }' >>rows
      if [ "$how" = pipe ]; then echo "| $n | $* | $pm KiB | $fm KiB |" >>memory; fi
    done
  done
}

# The undo's turns on the base a run left: each undo leaves the other
# version to undo again. Its floor reads and swaps hard links of the same
# six files, so that it leaves the undo's files as they are.
undo_turns() {
  local f i how
  for f in "${user_files[@]}"; do ln -f "$f.BBS" "$f.FBB"; ln -f "$f.BAK" "$f.FBK"; done
  local undo_floor=("$floor" swap . USERS.FBB USERS.FBK LASTREAD.FBB LASTREAD.FBK
    COMBINED.FBB COMBINED.FBK -- USERS.FBB USERS.FBK LASTREAD.FBB LASTREAD.FBK
    COMBINED.FBB COMBINED.FBK -- FLOOR.UND)
  for ((i = 1; i <= runs; i++)); do
    for how in pipe null; do
      timed "floor-undo-$how" "$how" "${undo_floor[@]}"
      # The .BAK files the undo reads, warm as the .BBS files are.
      cat ./*.BAK >/dev/null
      timed "undo-$how" "$how" "$program" --undo
    done
  done
  echo "   $runs turns of the undo" >&2
}

# `new_base N DIR NOTE`: DIR made anew with a generated base of N users,
# the same base for the same N every time; NOTE ends the line that says so.
new_base() {
  rm -rf "$2"
  mkdir -p "$2"
  echo "== $1 users: generating the base in $2$3" >&2
  "$generator" --users "$1" --seed 1990 "$2"
}

summary_rows=()
memory_rows=()
ratio_rows=()
for n in "${sizes[@]}"; do
  dir=$out/$n
  new_base "$n" "$dir" ""
  (
    cd "$dir"
    rm -f ./*.times
    settle
    # One run under strace, untimed: its system calls, and the sizes of
    # what it writes, which the floor of the run then writes.
    strace -c -f -o program.strace "$program" "${log_words[@]}" >/dev/null
    out_sizes=()
    for f in "${user_files[@]}"; do out_sizes+=("$f.FLO:$(stat -c %s "$f.BBS"):sync"); done
    # The run syncs the reports too, before the swap.
    report_sizes=("ASC.FLO:$(stat -c %s talmer.asc):sync" "ANS.FLO:$(stat -c %s talmer.ans):sync")
    log_size="LOG.FLO:$(stat -c %s RATIO.LOG):sync"
    put_back_run
    inputs=(USERS.BBS LASTREAD.BBS COMBINED.BBS)
    # The preview's lines, written alone by the floor: what the system
    # takes to pass them on.
    preview_bytes=$("$program" --dry-run "${log_words[@]}" | wc -c)
    run_floor=("$floor" rewrite . "${inputs[@]}" -- "${out_sizes[@]}" "${report_sizes[@]}"
      "$log_size" -- FLOOR.UND)
    no_log_floor=("$floor" rewrite . "${inputs[@]}" -- "${out_sizes[@]}" "${report_sizes[@]}"
      -- FLOOR.UND)

    for ((i = 1; i <= runs; i++)); do
      for how in pipe null; do
        timed "floor-log-$how" "$how" "${run_floor[@]}"; remove_floor_files
        timed "run-log-$how" "$how" "$program" "${log_words[@]}"; put_back_run
        timed "floor-nolog-$how" "$how" "${no_log_floor[@]}"; remove_floor_files
        timed "run-nolog-$how" "$how" "$program" "${no_log_words[@]}"; put_back_run
        timed "floor-read-$how" "$how" "$floor" read "${inputs[@]}" CONFIG.BBS
        timed "preview-$how" "$how" "$program" --dry-run "${log_words[@]}"
        timed "output-$how" "$how" "$floor" write "$preview_bytes"
      done
      echo "   turn $i of $runs: runs and previews" >&2
    done

    # The nightly run: each finds the .BAK files of the one before, checks
    # them against MAINT.UND and keeps them in the store (MAINT.OLD), which
    # --keep 2 makes remove its oldest version from the third night on. Its
    # floor does the same with its own outputs of the night before, in
    # FLOOR.OLD. The first night of each sets the scene, untimed; the base
    # a run leaves is the next one's, of the same sizes.
    nightly_words=("${log_words[@]}" --keep 2)
    "$program" "${nightly_words[@]}" >/dev/null
    night_sizes=()
    for f in "${user_files[@]}"; do night_sizes+=("$f.FLO:$(stat -c %s "$f.BBS"):sync"); done
    night_sizes+=("ASC.FLO:$(stat -c %s talmer.asc):sync" "ANS.FLO:$(stat -c %s talmer.ans):sync"
      "LOG.FLO:$(stat -c %s RATIO.LOG):sync")
    nightly_floor=("$floor" rewrite . "${inputs[@]}" -- "${night_sizes[@]}" -- FLOOR.UND
      -- FLOOR.OLD 2)
    "${nightly_floor[@]}"
    for ((i = 1; i <= runs; i++)); do
      for how in pipe null; do
        timed "floor-nightly-$how" "$how" "${nightly_floor[@]}"
        timed "run-nightly-$how" "$how" "$program" "${nightly_words[@]}"
      done
    done
    echo "   $runs turns of the nightly run" >&2
    rm -rf FLOOR.OLD
    remove_floor_files

    # The undo, on the base a run leaves.
    "$program" "${log_words[@]}" >/dev/null
    undo_turns

    table_rows "$n" "run-log floor-log Run with Log" "run-nolog floor-nolog Run without Log" \
      "run-nightly floor-nightly Nightly run with Log" \
      "preview floor-read Preview" "output floor-read The preview's lines alone" \
      "undo floor-undo Undo"
    echo "| $n | $(calls_of program.strace read) | $(calls_of program.strace write) |" >calls
    # The timings stay for a look afterwards; the user base goes, to give
    # the disk back.
    rm -f ./*.BBS ./*.BAK ./*.FBB ./*.FBK talmer.asc talmer.ans RATIO.LOG MAINT.UND
    rm -rf MAINT.OLD
    remove_floor_files
  )
  summary_rows+=("$(cat "$dir/rows")")
  memory_rows+=("$(cat "$dir/memory")")
  call_rows+=("$(cat "$dir/calls")")
  ratio_rows+=("$(grep -E "^\| [0-9]+ \| (Preview|The preview's lines alone|Undo) \|" "$dir/rows")")
done

# --- the preview and the undo at BENCH_LARGE users --------------------------
large=${BENCH_LARGE-5000000}
large_note=""
if [ -n "$large" ]; then
  # 758 bytes of user files a user; the undo reads two versions of them.
  files_kib=$((large * 758 * 2 / 1024))
  memory_kib=$(awk '$1 == "MemAvailable:" { print $2 }' /proc/meminfo)
  mkdir -p "$out"
  disk_kib=$(df -Pk "$out" | awk 'NR == 2 { print $4 }')
  gb() { awk -v k="$1" 'BEGIN { printf "%.1f GB", k * 1024 / 1e9 }'; }
  if [ "$memory_kib" -lt $((files_kib + 1048576)) ] || [ "$disk_kib" -lt $((files_kib + 2097152)) ]; then
    large_note="At $large users the preview and the undo were not timed: the undo reads $(gb "$files_kib") of files, which must stay in the page cache, and this machine has $(gb "$memory_kib") of memory available and $(gb "$disk_kib") of disk in $out."
    echo "== $large users: skipped. $large_note" >&2
  else
    dir=$out/$large
    new_base "$large" "$dir" " (preview and undo only)"
    (
      cd "$dir"
      rm -f ./*.times rows memory
      # A base maintained once, the .BAK files beside it for the undo.
      "$program" "${log_words[@]}" >/dev/null
      preview_bytes=$("$program" --dry-run "${log_words[@]}" | wc -c)
      settle
      for ((i = 1; i <= runs; i++)); do
        for how in pipe null; do
          timed "floor-read-$how" "$how" "$floor" read USERS.BBS LASTREAD.BBS COMBINED.BBS CONFIG.BBS
          timed "preview-$how" "$how" "$program" --dry-run "${log_words[@]}"
          timed "output-$how" "$how" "$floor" write "$preview_bytes"
        done
      done
      echo "   $runs turns of the preview" >&2
      undo_turns
      table_rows "$large" "preview floor-read Preview" "output floor-read The preview's lines alone" \
        "undo floor-undo Undo"
      rm -f ./*.BBS ./*.BAK ./*.FBB ./*.FBK talmer.asc talmer.ans RATIO.LOG MAINT.UND
      remove_floor_files
    )
    ratio_rows+=("$(cat "$dir/rows")")
    memory_rows+=("$(cat "$dir/memory")")
  fi
fi

echo
echo "Option words: $words; median of $runs turns; peak memory the largest of the turns."
echo
echo "| Users | Command | Standard output | Wall | Processor | Floor wall | Floor processor | Ratio |"
echo "|---:|---|---|---:|---:|---:|---:|---:|"
printf '%s\n' "${summary_rows[@]}"
echo
echo "| Users | Command | Peak memory | Floor's |"
echo "|---:|---|---:|---:|"
printf '%s\n' "${memory_rows[@]}"
echo
if [ -n "$large" ]; then
  echo "The preview and the undo against their floors at every size (at $large users on a"
  echo "base maintained once):"
else
  echo "The preview and the undo against their floors at every size:"
fi
echo
echo "| Users | Command | Standard output | Wall | Processor | Floor wall | Floor processor | Ratio |"
echo "|---:|---|---|---:|---:|---:|---:|---:|"
printf '%s\n' "${ratio_rows[@]}"
[ -z "$large_note" ] || { echo; echo "$large_note"; }
echo
echo "System calls of one run with Log:"
echo
echo "| Users | read calls | write calls |"
echo "|---:|---:|---:|"
printf '%s\n' "${call_rows[@]}"
