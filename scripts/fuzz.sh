#!/usr/bin/env bash
# A short fuzzing pass of every fuzz target (fuzz/*_fuzz.cpp), under
# AddressSanitizer and UndefinedBehaviorSanitizer, so that every change is
# fuzzed: the option words, the last-call date text, MAINT.JNL (its seeds the
# journals of cut commands the program wrote), MAINT.UND and a stored
# version's VERSION.REC, and whole runs over arbitrary BBS files. Each target starts from its seeds in fuzz/corpus/ and
# runs for FUZZ_SECONDS (20 by default); all run side by side. Fails on any
# finding, and prints the executions of each target.
# Usage: scripts/fuzz.sh [seconds]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-${FUZZ_SECONDS:-20}}

# libFuzzer's runtime comes with clang's runtime libraries, of the clang
# that is installed.
scripts/need-packages.sh cmake ninja:ninja-build --fuzzer-runtime

# The library is built with the fuzzer's coverage too, so the fuzzer is
# guided by the run's own branches, not only by the targets'.
cmake -S . -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTALMERUNE_FUZZ=ON -DTALMERUNE_TESTS=OFF -DTALMERUNE_SANITIZE=ON \
  -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link" >/dev/null
ninja -C build-fuzz

targets=()
for source in fuzz/*_fuzz.cpp; do targets+=("$(basename "$source" .cpp)"); done
[ ${#targets[@]} -gt 0 ] || { echo "no fuzz target"; exit 1; }

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
pids=()
for target in "${targets[@]}"; do
  # New inputs go to a scratch corpus; the seeds in the tree stay as they are.
  mkdir -p "build-fuzz/corpus/$target" "build-fuzz/findings/$target"
  "build-fuzz/$target" "build-fuzz/corpus/$target" "fuzz/corpus/$target" \
    -max_total_time="$seconds" -max_len=8192 -timeout=10 -print_final_stats=1 \
    -artifact_prefix="build-fuzz/findings/$target/" >"build-fuzz/$target.log" 2>&1 &
  pids+=($!)
done

failed=0
for i in "${!targets[@]}"; do
  target=${targets[$i]}
  if wait "${pids[$i]}"; then
    execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "build-fuzz/$target.log" | tail -1)
    echo "$target: ${execs:-?} executions in ${seconds} s, no finding"
  else
    failed=1
    echo "$target: FINDING (inputs in build-fuzz/findings/$target/)"
    tail -n 60 "build-fuzz/$target.log"
  fi
done
exit $failed
