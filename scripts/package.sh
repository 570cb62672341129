#!/usr/bin/env bash
# Builds into the folder given as $1 (default: build) and makes the Debian
# package lmv_<version>_<arch>.deb there. Install it with
#   sudo apt install ./build/lmv_*.deb
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build}
scripts/build.sh "$dir"
(cd "$dir" && cpack -G DEB)
ls "$dir"/lmv_*.deb
