#!/usr/bin/env bash
# Builds every libFuzzer target of fuzz/ with clang into build-fuzz, then runs each
# one over its seed corpus (fuzz/corpus/<target>) and fuzzes it for the given number
# of seconds (default 5; 0 means until stopped). Further arguments go to every
# target, e.g. `scripts/fuzz.sh 0 -runs=10000000`. Stops at the first finding; the
# input that caused it is kept in build-fuzz/findings/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-5}
shift || true
dir=build-fuzz

CC=clang CXX=clang++ cmake -S . -B "$dir" -G Ninja \
  -DLMV_BUILD_FUZZ=ON -DLMV_BUILD_TESTS=OFF -DLMV_BUILD_BENCH=OFF >/dev/null
cmake --build "$dir" -j "$(nproc)" --target lmv_fuzzers

mkdir -p "$dir/findings"
export LSAN_OPTIONS="suppressions=$PWD/fuzz/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
# Qt is built without frame pointers, so allocation stacks that pass through it end in
# garbage frames; ASan keeps every distinct one for good, which slows each run and grows
# memory until a long run hits the RSS limit; the first four frames name the caller. A smaller
# quarantine keeps memory down too; later options in ASAN_OPTIONS win.
export ASAN_OPTIONS="malloc_context_size=4:quarantine_size_mb=64${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
while read -r name executable; do
  # What the fuzzer learns stays in the build tree; the checked-in seeds are only read.
  corpora=("$dir/corpus/$name")
  mkdir -p "${corpora[0]}"
  [ -d "fuzz/corpus/$name" ] && corpora+=("fuzz/corpus/$name")
  log="$dir/$name.log"
  if ! "$executable" -max_total_time="$seconds" -timeout=5 -rss_limit_mb=2048 -print_final_stats=1 \
      -artifact_prefix="$dir/findings/$name-" "$@" "${corpora[@]}" </dev/null >"$log" 2>&1; then
    cat "$log"
    echo "fuzz: $name found a fault (input saved under $dir/findings/)" >&2
    exit 1
  fi
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  echo "fuzz: $name passed, ${runs:-?} runs"
done <"$dir/fuzz/fuzzers.txt"
