#!/usr/bin/env bash
# Fails when a user-visible text of src/ has no finished translation: the
# program's texts need their English one (lmv_en.ts), the command line's own
# English texts their Chinese one (lmvcli_zh_CN.ts). lupdate runs into
# temporary copies of the .ts files (the repository's files stay as they are)
# and must find no new text, then lrelease must report no unfinished one. The
# fix is scripts/update-translations.sh, then translating the texts it marks
# unfinished (Qt Linguist, or by hand in the .ts).
set -euo pipefail
cd "$(dirname "$0")/.."
folder=src/resources/translations
files=(lmv_en lmvcli_zh_CN)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for name in "${files[@]}"; do
  cp "$folder/$name.ts" "$work/$name.ts"
done

update=$(scripts/update-translations.sh "$work/${files[0]}.ts" "$work/${files[1]}.ts" 2>&1)
echo "$update"
# One "Found 231 source text(s) (0 new and 231 already existing)" per file, in order.
mapfile -t new < <(sed -n 's/.*Found [0-9]* source text(s) (\([0-9]*\) new.*/\1/p' <<<"$update")
if [ "${#new[@]}" -ne "${#files[@]}" ]; then
  echo "check-translations: could not read the lupdate statistics" >&2
  exit 2
fi

failed=0
for index in "${!files[@]}"; do
  name=${files[$index]}
  release=$("${LRELEASE:-lrelease}" "$work/$name.ts" -qm "$work/$name.qm" 2>&1)
  echo "$release"
  # "Generated 231 translation(s) (231 finished and 0 unfinished)"
  unfinished=$(sed -n 's/.*Generated [0-9]* translation(s) ([0-9]* finished and \([0-9]*\) unfinished).*/\1/p' <<<"$release")
  if [ -z "$unfinished" ]; then
    echo "check-translations: could not read the lrelease statistics of $name.ts" >&2
    exit 2
  fi
  # "Ignored 2 untranslated source text(s)": unfinished ones with an empty translation.
  untranslated=$(sed -n 's/.*Ignored \([0-9]*\) untranslated.*/\1/p' <<<"$release")
  unfinished=$((unfinished + ${untranslated:-0}))
  if [ "${new[$index]}" -ne 0 ] || [ "$unfinished" -ne 0 ]; then
    echo "check-translations: $name.ts: ${new[$index]} new and $unfinished unfinished text(s) without a translation:" >&2
    # Each unfinished message: its source line comes just before its translation.
    grep -B1 'type="unfinished"' "$work/$name.ts" | sed -n 's/.*<source>\(.*\)<\/source>.*/  \1/p' >&2
    failed=1
  fi
done
if [ "$failed" -ne 0 ]; then
  echo "Run scripts/update-translations.sh and translate them in $folder." >&2
  exit 1
fi
echo "check-translations: every text has its translation"
