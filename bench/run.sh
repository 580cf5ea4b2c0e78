#!/usr/bin/env bash
# How the maintenance run compares with the least that any rewrite of the
# user files must do: copy USERS.BBS, LASTREAD.BBS and COMBINED.BBS to their
# .BAK names and force the copies to the disk. For each size of user base it
# generates the base, warms it into the page cache, then takes turns timing
# the run (standard output to /dev/null) and the copy, and prints the median
# wall times, their ratio, the peak resident memory of each, and the read
# and write system calls of the run; then the fastest turn of each; then the
# processor time (user and system) of the run, which other work on a busy
# machine disturbs far less than the wall time, so that one change to the
# program can be weighed against another.
#
# Usage: bench/run.sh [N...]        (default: 10000 100000 1000000)
# Environment: BENCH_RUNS (timed runs of each, default 7), BENCH_OUT (the
# scratch directory, default bench/out), BENCH_WORDS (the option words).
set -euo pipefail
cd "$(dirname "$0")/.."
top=$PWD
build=$top/build-bench
out=${BENCH_OUT:-$top/bench/out}
runs=${BENCH_RUNS:-7}
words=${BENCH_WORDS:-"Ram3 Llow10 Lnor20 Lvip50 FnorD4 FlowC5 Del30 Kil5 FvipD1 Log"}
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(10000 100000 1000000)

# --- what the machine lacks -------------------------------------------------
scripts/need-packages.sh cmake ninja:ninja-build g++ /usr/bin/time:time strace

# --- the program and the generator, optimised ------------------------------
tests=OFF; [ -f /usr/include/gtest/gtest.h ] && tests=ON
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTALMERUNE_TESTS=$tests >/dev/null
ninja -C "$build" talmerune talmerune-userbase >/dev/null
program=$build/talmerune
generator=$build/talmerune-userbase

now_ns() { date +%s%N; }
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
fastest() { sort -n | head -1; }
# The "Maximum resident set size" of a /usr/bin/time -v report, in KiB.
peak_rss() { awk -F': ' '/Maximum resident set size/ { print $2 }' "$1"; }
# The processor seconds (user and system) of a /usr/bin/time -v report.
cpu_seconds() {
  awk -F': ' '/User time \(seconds\)/ { u = $2 } /System time \(seconds\)/ { s = $2 }
    END { printf "%.2f\n", u + s }' "$1"
}
# The user seconds alone: the program's own work, without the kernel's.
user_seconds() { awk -F': ' '/User time \(seconds\)/ { print $2 }' "$1"; }
# Calls of one system call in a strace -c report.
calls_of() { awk -v name="$2" '$NF == name { print $4; found = 1 } END { if (!found) print 0 }' "$1"; }

user_files=(USERS LASTREAD COMBINED)

# Settles the disk so that one timed run does not pay for the last one's
# write-back, and makes sure the BBS files are in the page cache.
settle() {
  sync
  cat USERS.BBS LASTREAD.BBS COMBINED.BBS CONFIG.BBS >/dev/null
}

# The copy: the three files to their .BAK names, then forced to the disk.
baseline() {
  /usr/bin/time -v -o "$1" sh -c \
    'cp USERS.BBS USERS.BAK && cp LASTREAD.BBS LASTREAD.BAK &&
     cp COMBINED.BBS COMBINED.BAK && sync USERS.BAK LASTREAD.BAK COMBINED.BAK'
}
undo_baseline() { rm -f USERS.BAK LASTREAD.BAK COMBINED.BAK; }

# The run. Afterwards the .BAK files hold the base as it was: renaming them
# back puts the same base in place for the next run, without a copy.
maintenance() {
  # shellcheck disable=SC2086
  /usr/bin/time -v -o "$1" "$program" $words >/dev/null
}
undo_maintenance() {
  for f in "${user_files[@]}"; do mv -f "$f.BAK" "$f.BBS"; done
  rm -f talmer.asc talmer.ans RATIO.LOG MAINT.TMP
}

rows=()
best_rows=()
cpu_rows=()
for n in "${sizes[@]}"; do
  dir=$out/$n
  rm -rf "$dir"
  mkdir -p "$dir"
  echo "== $n users: generating the base in $dir" >&2
  "$generator" --users "$n" --seed 1990 "$dir"
  (
    cd "$dir"
    bytes=$(cat USERS.BBS LASTREAD.BBS COMBINED.BBS | wc -c)
    settle
    : >program.times
    : >baseline.times
    for ((i = 1; i <= runs; i++)); do
      settle
      start=$(now_ns); baseline baseline.$i.time; stop=$(now_ns)
      echo $((stop - start)) >>baseline.times
      undo_baseline
      settle
      start=$(now_ns); maintenance program.$i.time || true; stop=$(now_ns)
      echo $((stop - start)) >>program.times
      [ -f USERS.BAK ] || { echo "the run left no USERS.BAK" >&2; exit 1; }
      undo_maintenance
      echo "   run $i: copy $(tail -1 baseline.times) ns, maintenance $(tail -1 program.times) ns" >&2
    done
    # One more run under strace, untimed, to count its system calls.
    settle
    # shellcheck disable=SC2086
    strace -c -f -o program.strace "$program" $words >/dev/null
    undo_maintenance

    program_ns=$(median <program.times)
    baseline_ns=$(median <baseline.times)
    program_best=$(fastest <program.times)
    baseline_best=$(fastest <baseline.times)
    program_rss=$(for f in program.*.time; do peak_rss "$f"; done | sort -n | tail -1)
    baseline_rss=$(for f in baseline.*.time; do peak_rss "$f"; done | sort -n | tail -1)
    reads=$(calls_of program.strace read)
    writes=$(calls_of program.strace write)
    awk -v n="$n" -v p="$program_ns" -v b="$baseline_ns" -v pr="$program_rss" \
      -v br="$baseline_rss" -v r="$reads" -v w="$writes" -v bytes="$bytes" 'BEGIN {
        printf "| %s | %.1f MB | %.3f s | %.3f s | %.2f | %d KiB | %d KiB | %d | %d |\n",
          n, bytes / 1e6, p / 1e9, b / 1e9, p / b, pr, br, r, w
      }' >row
    awk -v n="$n" -v p="$program_best" -v b="$baseline_best" 'BEGIN {
        printf "| %s | %.3f s | %.3f s | %.2f |\n", n, p / 1e9, b / 1e9, p / b
      }' >best
    for f in program.*.time; do cpu_seconds "$f"; done >program.cpu
    for f in program.*.time; do user_seconds "$f"; done >program.user
    awk -v n="$n" -v m="$(median <program.cpu)" -v f="$(fastest <program.cpu)" \
      -v u="$(median <program.user)" 'BEGIN {
        printf "| %s | %.2f s | %.2f s | %.2f s |\n", n, m, f, u
      }' >cpu
    # The timings stay for a look afterwards; the user base goes, to give
    # the disk back.
    rm -f ./*.BBS ./*.BAK talmer.asc talmer.ans RATIO.LOG
  )
  rows+=("$(cat "$dir/row")")
  best_rows+=("$(cat "$dir/best")")
  cpu_rows+=("$(cat "$dir/cpu")")
done

echo
echo "Option words: $words; median of $runs runs; peak RSS the largest of the runs."
echo
echo "| Users | User files | Run | Copy and sync | Ratio | Peak RSS run | Peak RSS copy | read calls | write calls |"
echo "|---:|---:|---:|---:|---:|---:|---:|---:|---:|"
printf '%s\n' "${rows[@]}"
echo
echo "The fastest turn of each, for a machine that is busy with other work:"
echo
echo "| Users | Run | Copy and sync | Ratio |"
echo "|---:|---:|---:|---:|"
printf '%s\n' "${best_rows[@]}"
echo
echo "Processor time (user and system) of the run:"
echo
echo "| Users | Median | Least | Median of the user time alone |"
echo "|---:|---:|---:|---:|"
printf '%s\n' "${cpu_rows[@]}"
