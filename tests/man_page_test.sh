#!/usr/bin/env bash
# Renders the manual page as man shows it on an 80-column terminal: groff
# must not warn about anything, the page must hold its sections, a synopsis
# line and an example of each command, and name the program's version, and
# every error text the program can show must be explained there.
#   tests/man_page_test.sh SOURCE_DIR VERSION
set -euo pipefail
source="$1" version="$2"
page="$source/docs/folimatic.1"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

MANWIDTH=80 MAN_KEEP_FORMATTING= man --warnings -l "$page" >"$scratch/page.txt" 2>"$scratch/warnings.txt" </dev/null ||
  { cat "$scratch/warnings.txt" >&2; fail "man could not render the page"; }
if [[ -s $scratch/warnings.txt ]]; then
  cat "$scratch/warnings.txt" >&2
  fail "man warned while rendering the page"
fi
grep -q "^\.TH FOLIMATIC 1 .* \"Folimatic $version\"" "$page" || fail "the page's title does not name Folimatic $version"
for section in NAME SYNOPSIS DESCRIPTION COMMANDS ENVIRONMENT FILES "EXIT STATUS" DIAGNOSTICS EXAMPLES; do
  grep -qx "$section" "$scratch/page.txt" || fail "the rendered page has no $section section"
done
# The synopsis has a line for each command, and the page an example of it.
synopsis="$(sed -n '/^SYNOPSIS$/,/^[A-Z]/p' "$scratch/page.txt")"
for command in check save format print; do
  grep -Eq "^ +folimatic $command " <<<"$synopsis" || fail "the synopsis does not show folimatic $command"
  sed -n '/^EXAMPLES$/,/^[A-Z]/p' "$scratch/page.txt" | grep -Eq "^ +folimatic $command " ||
    fail "no example runs folimatic $command"
done
widest="$(LC_ALL=C.UTF-8 wc -L <"$scratch/page.txt")"
((widest <= 80)) || fail "the rendered page is $widest columns wide"

# Every text of an error number, as the error trap words them, and the
# messages of the trap and the questions, in the source's running text (a
# roff source escapes its hyphens and spells the other texts as they stand).
unescaped="$(sed -e 's/\\-/-/g' -e 's/\\(aq/'"'"'/g' -e 's/\\&//g' "$page" | tr '\n' ' ')"
texts=0
while IFS= read -r text; do
  [[ $unescaped == *"$text"* ]] || fail "the page does not explain \"$text\""
  texts=$((texts + 1))
done < <(sed -n 's/^ *\(case [^:]*\|default\): return "\(.*\)";$/\2/p' "$source/app/error_trap.cpp")
((texts >= 17)) || fail "found only $texts error texts in app/error_trap.cpp"
for message in "** ERROR - Invalid file name" "** ERROR - File or path not found" \
               "** ERROR - Disk drive not ready" "Quit Program Selected !  Program will halt" \
               "Hit any key to return to system" "Redo from start" "Overflow"; do
  [[ $unescaped == *"$message"* ]] || fail "the page does not show \"$message\""
done
echo "the manual page renders without warnings"
