#!/usr/bin/env bash
# Fails when a user-visible text of src/ has no finished English translation:
# lupdate runs into a temporary copy of the .ts (the repository's file stays
# as it is) and must find no new text, then lrelease must report no
# unfinished one. The fix is scripts/update-translations.sh, then translating
# the texts it marks unfinished (Qt Linguist, or by hand in the .ts).
set -euo pipefail
cd "$(dirname "$0")/.."
ts=src/resources/translations/lmv_en.ts
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$ts" "$work/lmv_en.ts"

update=$(scripts/update-translations.sh "$work/lmv_en.ts" 2>&1)
release=$("${LRELEASE:-lrelease}" "$work/lmv_en.ts" -qm "$work/lmv_en.qm" 2>&1)
echo "$update"
echo "$release"

# "Found 231 source text(s) (0 new and 231 already existing)"
new=$(sed -n 's/.*Found [0-9]* source text(s) (\([0-9]*\) new.*/\1/p' <<<"$update")
# "Generated 231 translation(s) (231 finished and 0 unfinished)"
unfinished=$(sed -n 's/.*Generated [0-9]* translation(s) ([0-9]* finished and \([0-9]*\) unfinished).*/\1/p' <<<"$release")
if [ -z "$new" ] || [ -z "$unfinished" ]; then
  echo "check-translations: could not read the lupdate/lrelease statistics" >&2
  exit 2
fi
if [ "$new" -ne 0 ] || [ "$unfinished" -ne 0 ] || grep -q 'Ignored .* untranslated' <<<"$release"; then
  echo "check-translations: $new new and $unfinished unfinished text(s) without an English translation:" >&2
  # Each unfinished message: its source line comes just before its translation.
  grep -B1 'type="unfinished"' "$work/lmv_en.ts" | sed -n 's/.*<source>\(.*\)<\/source>.*/  \1/p' >&2
  echo "Run scripts/update-translations.sh and translate them in $ts." >&2
  exit 1
fi
echo "check-translations: every text has an English translation"
