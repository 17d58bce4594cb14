#!/usr/bin/env bash
# The four page jobs against mawk doing the same work on large CR LF files.
#
#   bench/page_jobs.sh [PROGRAM]      (default: build/folimatic of this tree)
#
# Makes (once) bench/data/pages-{16M,256M,1G}.txt: CR LF lines with a
# form-feed line after every 60 text lines. On the 256 MB file it runs each
# job end to end through a pseudo-terminal, the answers typed ahead (main
# menu P or F, then P or F, the answers, a key that cuts the finish pause
# short, Q, Q and a key for the farewell), the printer a file
# (FOLIMATIC_PRINTER). Every job reads the whole file:
#   - by form feeds: pages -32768 to 32767, so every page is chosen;
#   - by line count: pages 1 to 32767 at 200 lines per page.
# Then the same selections by mawk one-liners, the ratio job / mawk, and the
# job's peak resident memory on the 16 MB and the 1 GB file (GNU time; apt
# package `time`).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
program=${1:-$root/build/folimatic}
data=$here/data
mkdir -p "$data"

make_file() {  # name size-in-bytes
  local file=$data/$1
  [[ -f $file ]] && return
  # the census benchmark makes the same files
  local twin=$data/census-${1#pages-}
  if [[ -f $twin ]] && ln "$twin" "$file" 2>/dev/null; then return; fi
  echo "making $file" >&2
  python3 - "$file.part" "$2" <<'PY'
import sys
path, size = sys.argv[1], int(sys.argv[2])
block = bytearray()
for n in range(60):
    block += (b"%02d The quick brown fox jumps over the lazy dog; page text of the benchmark." % n)[: 40 + n % 35] + b"\r\n"
block += b"\f\r\n"
chunk = bytes(block) * max(1, (1 << 22) // len(block))
with open(path, "wb") as out:
    written = 0
    while written + len(chunk) <= size:
        out.write(chunk)
        written += len(chunk)
    while written + len(block) <= size:
        out.write(block)
        written += len(block)
PY
  mv "$file.part" "$file"
}

make_file pages-16M.txt $((16 << 20))
make_file pages-256M.txt $((256 << 20))
make_file pages-1G.txt $((1 << 30))

if [[ ! -x /usr/bin/time ]]; then
  echo "GNU time is missing: apt-get install time" >&2
  exit 1
fi
if [[ ! -x $program ]]; then
  echo "$program is not built yet" >&2
  exit 1
fi

out=$data/out
mkdir -p "$out"
export FOLIMATIC_PRINTER=$out/printer

# keys for each job, given the source; after the answers: x cuts the finish
# pause short (the menu ignores it), Q leaves the menu, Q quits, z ends the
# farewell
keys() {  # job source new-file
  case $1 in
    print-selected) printf 'PP%s\\r-32768\\r32767\\rxQQz' "$2" ;;
    save-selected) printf 'FP%s\\r%s\\r-32768\\r32767\\rxQQz' "$2" "$3" ;;
    print-by-count) printf 'PF%s\\r\\r32767\\r200\\rxQQz' "$2" ;;
    format-breaks) printf 'FF%s\\r%s\\r\\r32767\\r200\\rxQQz' "$2" "$3" ;;
  esac
}
finish_text() {
  case $1 in
    print-selected | save-selected) echo "[ Done ]" ;;
    *) echo "[ Finished ]" ;;
  esac
}
# the same selection by mawk; pages wrap at 32767 as the program's do
mawk_job() {  # job source
  case $1 in
    print-selected)
      mawk 'BEGIN { p = 1 } /\f/ { if (++p > 32767) p = -32768 } { print "              " $0 }' "$2" >"$out/mawk" ;;
    save-selected)
      mawk 'BEGIN { p = 1 } /\f/ { if (++p > 32767) p = -32768 } p >= -32768 && p <= 32767' "$2" >"$out/mawk" ;;
    print-by-count)
      mawk 'BEGIN { p = 1 } { c += 1 - gsub(/\f/, " ") }
            c == 200 { p++; c = 0; if (p > 1 && p <= 32767) { print; print "\f\r" } }
            c > 0 && p >= 1 && p <= 32767 { print }
            p > 32767 { exit }' "$2" >"$out/mawk" ;;
    format-breaks)
      mawk 'BEGIN { p = 1 } { gsub(/\f/, " "); c++ }
            c == 200 { if (p >= 1 && p <= 32767) { print; print "\f\r" } p++; c = 0 }
            c > 0 && p >= 1 && p <= 32767 { print }
            p > 32767 { exit }' "$2" >"$out/mawk" ;;
  esac
}

seconds() {  # command...: wall seconds of the command
  local start end
  start=$(date +%s.%N)
  "$@" >/dev/null
  end=$(date +%s.%N)
  echo "$end - $start" | bc
}

run_job() {  # job source [--time-report file]: "to-finish to-exit"
  local job=$1 source=$2
  shift 2
  rm -f "$out/printer" "$out/new.txt"
  : >"$out/printer"
  python3 "$here/pty_page_jobs.py" "$program" "$(keys "$job" "$source" "$out/new.txt")" "$(finish_text "$job")" "$@"
}

big=$data/pages-256M.txt
echo "file: $big ($(stat -c %s "$big") bytes, $(wc -l <"$big") lines)"
printf '%-16s %10s %10s %10s %8s\n' job "job s" "exit s" "mawk s" ratio
for job in print-selected save-selected print-by-count format-breaks; do
  read -r done ended < <(run_job "$job" "$big")
  case $job in
    print-*) produced=$(stat -c %s "$out/printer") ;;
    *) produced=$(stat -c %s "$out/new.txt") ;;
  esac
  m=$(seconds mawk_job "$job" "$big")
  ratio=$(echo "scale=2; $done / $m" | bc)
  printf '%-16s %10s %10s %10.2f %8s   (%s bytes out, mawk %s)\n' "$job" "$done" "$ended" "$m" "$ratio" \
    "$produced" "$(stat -c %s "$out/mawk")"
done

for job in print-selected save-selected print-by-count format-breaks; do
  for size in 16M 1G; do
    report=$(mktemp)
    run_job "$job" "$data/pages-$size.txt" --time-report "$report" >/dev/null
    rss=$(awk -F': ' '/Maximum resident set size/ { print $2 }' "$report")
    echo "peak RSS, $job, $size file: $rss kB"
    rm -f "$report"
  done
done
rm -rf "$out"
