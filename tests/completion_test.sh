#!/usr/bin/env bash
# Sources the bash completion and calls its function as bash would, with the
# words of a command line and the word being completed, in a folder of known
# files and with an lpstat that knows two destinations; each case gives the
# replies expected, sorted and joined by "|". The completion must be bound to
# folimatic and say nothing on standard error.
#   tests/completion_test.sh SOURCE_DIR
set -euo pipefail
source_dir="$1"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

mkdir -p "$scratch/files/docs" "$scratch/bin"
touch "$scratch/files/report.txt" "$scratch/files/notes one.txt" "$scratch/files/docs/a.txt"
printf '#!/bin/sh\n[ "$1" = -e ] && printf "office\\nlab\\n"\n' >"$scratch/bin/lpstat"
chmod +x "$scratch/bin/lpstat"

# LINE: the command line up to the cursor; a trailing blank starts an empty
# word. Bash gives "-o NAME=VALUE" as three words, so the cases spell it so.
complete_line() {  # LINE PATH (for the completion only)
  (
    cd "$scratch/files"
    # shellcheck source=/dev/null
    source "$source_dir/completion/folimatic.bash"
    [[ $(complete -p folimatic) == "complete -F _folimatic folimatic" ]] || echo "not bound: $(complete -p folimatic)" >&2
    read -ra COMP_WORDS <<<"$1"
    [[ $1 == *" " ]] && COMP_WORDS+=("")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    PATH="$2" _folimatic
    printf '%s\n' "${COMPREPLY[@]}" | LC_ALL=C sort | paste -sd '|'
  )
}

cases=(
  "folimatic |--help|--version|check|format|print|save"
  "folimatic f|format"
  "folimatic --|--help|--version"
  "folimatic print -|-d|-l|-n|-o|-p|-q|-t"
  "folimatic print -q -o a = b -|-d|-l|-n|-o|-p|-t"
  "folimatic format -|-l|-p|-q"
  "folimatic check -q -|"
  "folimatic save -p 3-7 r|report.txt"
  "folimatic check report.txt n|notes one.txt"
  "folimatic format -l 60 d|docs"
  "folimatic check |docs|notes one.txt|report.txt"
  "folimatic save report.txt |docs|notes one.txt|report.txt"
  "folimatic save report.txt new.txt |"
  "folimatic print report.txt |"
  "folimatic print -d |lab|office"
  "folimatic print -d o|office"
  "folimatic print -t |"
  "folimatic print -l |"
  "folimatic print -o media = |"
  "folimatic print -o media =|"
  "folimatic frobnicate |"
)
for entry in "${cases[@]}"; do
  line="${entry%%|*}" expected="${entry#*|}"
  got="$(complete_line "$line" "$scratch/bin:$PATH" 2>"$scratch/stderr")"
  [[ ! -s $scratch/stderr ]] || fail "'$line' wrote on standard error: $(cat "$scratch/stderr")"
  [[ $got == "$expected" ]] || fail "'$line' completed to '$got', not '$expected'"
done

# Without lpstat (no CUPS clients) -d offers nothing, quietly.
got="$(complete_line "folimatic print -d " "$scratch/files" 2>"$scratch/stderr")"
[[ -z $got && ! -s $scratch/stderr ]] || fail "-d without lpstat gave '$got' and '$(cat "$scratch/stderr")'"
echo "the bash completion completed ${#cases[@]} command lines, and -d without lpstat"
