#!/usr/bin/env bash
# Brings the translators' files up to date with the user-visible texts of
# src/: the English translation of the program (every text but the command
# line's own ones, written in English) and the Chinese translation of those
# command-line texts (src/cli only). Arguments: the two .ts files to update
# instead of the repository's. New texts appear unfinished, vanished ones are
# dropped. Source lines are left out of the files so that they change only
# when texts change, which keeps merges of parallel branches quiet.
set -euo pipefail
cd "$(dirname "$0")/.."
program_ts=${1:-src/resources/translations/lmv_en.ts}
cli_ts=${2:-src/resources/translations/lmvcli_zh_CN.ts}
lupdate=${LUPDATE:-lupdate}
mapfile -t program_sources < <(find src -mindepth 1 -maxdepth 1 ! -name cli ! -name CMakeLists.txt | sort)
"$lupdate" -no-obsolete -locations none -source-language zh_CN -target-language en \
  -I src "${program_sources[@]}" -ts "$program_ts"
"$lupdate" -no-obsolete -locations none -source-language en -target-language zh_CN \
  -I src src/cli -ts "$cli_ts"
