#!/usr/bin/env bash
# Brings a .ts file up to date with the user-visible texts of src/ (default:
# the English translation). New texts appear unfinished, vanished ones are
# dropped. Source lines are left out of the file so that it changes only when
# texts change, which keeps merges of parallel branches quiet.
set -euo pipefail
cd "$(dirname "$0")/.."
ts=${1:-src/resources/translations/lmv_en.ts}
"${LUPDATE:-lupdate}" -no-obsolete -locations none -source-language zh_CN -target-language en \
  src -ts "$ts"
