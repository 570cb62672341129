#!/usr/bin/env bash
# Installs what is missing, checks the translations, builds, and runs every
# test: first the unit tests under AddressSanitizer and UndefinedBehaviorSanitizer,
# then a short run of every fuzz target, then the whole suite.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

# Every user-visible text has its English translation.
scripts/check-translations.sh

# Only the unit test programs are built with the sanitizers.
cmake -S . -B build-asan -G Ninja -DLMV_SANITIZE=ON -DLMV_BUILD_BENCH=OFF >/dev/null
unit_tests=$(ctest --test-dir build-asan -L unit -N | sed -n 's/^ *Test *#[0-9]*: *//p')
cmake --build build-asan -j "$(nproc)" --target $unit_tests
ctest --test-dir build-asan -L unit -j 2 --output-on-failure

# Every fuzz target over its seed corpus, then a few seconds of fuzzing each.
scripts/fuzz.sh 5

scripts/build.sh build
ctest --test-dir build -j 2 --output-on-failure
