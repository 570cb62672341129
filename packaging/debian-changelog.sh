#!/usr/bin/env bash
# Writes CHANGELOG.md in the form of a Debian changelog, which is what dpkg and
# lintian read from /usr/share/doc/lmv/changelog.gz of a native package.
# Usage: debian-changelog.sh CHANGELOG.md VERSION "NAME <EMAIL>" OUTPUT
# Fails when the newest entry is not VERSION, so a package never describes
# an older version than the one it holds.
set -euo pipefail
input=$1 version=$2 maintainer=$3 output=$4

fail() { echo "$input: $*" >&2; exit 1; }

entries=()   # "VERSION DATE" per heading, in the file's order
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Split the file into one list of items per entry: $work/0, $work/1, ...
n=-1
lineno=0
while IFS= read -r line || [ -n "$line" ]; do
  lineno=$((lineno + 1))
  if [[ $line =~ ^##\ ([0-9][0-9A-Za-z.+~]*)\ \(([0-9]{4}-[0-9]{2}-[0-9]{2})\)$ ]]; then
    n=$((n + 1))
    entries+=("${BASH_REMATCH[1]} ${BASH_REMATCH[2]}")
    : >"$work/$n"
    continue
  fi
  [ "$n" -ge 0 ] || continue # the file's own introduction
  [ ${#line} -le 76 ] || fail "line $lineno is longer than 76 characters"
  case $line in
    '') ;;
    '- '*) echo "  * ${line#- }" >>"$work/$n" ;;
    '  '[!\ ]*) echo "    ${line#  }" >>"$work/$n" ;;
    *) fail "line $lineno is neither a '## VERSION (DATE)' heading nor an item" ;;
  esac
done <"$input"

[ ${#entries[@]} -gt 0 ] || fail "no '## VERSION (YYYY-MM-DD)' heading"
newest=${entries[0]%% *}
[ "$newest" = "$version" ] || fail "the newest entry is $newest, the program is $version"

{
  for i in "${!entries[@]}"; do
    read -r entry_version entry_date <<<"${entries[$i]}"
    [ -s "$work/$i" ] || fail "the entry for $entry_version has no items"
    stamp=$(LC_ALL=C date -u -R -d "$entry_date") || fail "$entry_date is not a date"
    [ "$i" -eq 0 ] || echo
    echo "lmv ($entry_version) unstable; urgency=medium"
    echo
    cat "$work/$i"
    echo
    echo " -- $maintainer  $stamp"
  done
} >"$output"
