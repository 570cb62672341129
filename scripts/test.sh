#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: first the unit tests
# under AddressSanitizer and UndefinedBehaviorSanitizer, then the whole suite.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

scripts/build.sh build-asan -DLMV_SANITIZE=ON -DLMV_BUILD_BENCH=OFF
ctest --test-dir build-asan -L unit -j 2 --output-on-failure

scripts/build.sh build
ctest --test-dir build -j 2 --output-on-failure
