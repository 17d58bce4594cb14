#!/usr/bin/env bash
# The page-break census against grep + wc and mawk on large CR LF files.
#
#   bench/census.sh [PROGRAM]      (default: build/folimatic of this tree)
#
# Makes (once) bench/data/census-{16M,256M,1G}.txt: CR LF lines with a
# form-feed line after every 60 text lines. Times, on the 256 MB file, the
# whole census job through a pseudo-terminal (keys typed ahead: C, the name,
# Enter, a key for the final wait, then Q), `grep -c` + `wc -l`, and a mawk
# one-liner counting the same two numbers; then the program's peak resident
# memory on the 16 MB and the 1 GB file (GNU time; apt package `time`).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
program=${1:-$root/build/folimatic}
data=$here/data
mkdir -p "$data"

make_file() {  # name size-in-bytes
  local file=$data/$1
  [[ -f $file ]] && return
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

make_file census-16M.txt $((16 << 20))
make_file census-256M.txt $((256 << 20))
make_file census-1G.txt $((1 << 30))

if [[ ! -x /usr/bin/time ]]; then
  echo "GNU time is missing: apt-get install time" >&2
  exit 1
fi

seconds() {  # command...: wall seconds of the command
  local start end
  start=$(date +%s.%N)
  "$@" >/dev/null
  end=$(date +%s.%N)
  echo "$end - $start" | bc
}

big=$data/census-256M.txt
echo "file: $big ($(stat -c %s "$big") bytes)"
echo "expected: $(grep -c $'\f' "$big") form-feed lines, $(wc -l <"$big") lines in all"

if [[ -x $program ]]; then
  echo "census job (pty, keys typed ahead): $(python3 "$here/pty_census.py" "$program" "$big")"
else
  echo "census job: $program is not built yet" >&2
fi
echo "grep -c + wc -l: $(seconds bash -c 'grep -c $'"'"'\f'"'"' "$1"; wc -l <"$1"' _ "$big") s"
echo "mawk: $(seconds mawk '/\f/ { breaks++; next } { lines++ } END { print breaks + 0, lines + 0 }' "$big") s"
echo "mawk says: $(mawk '/\f/ { breaks++; next } { lines++ } END { print breaks + 0, lines + 0 }' "$big")"

if [[ -x $program ]]; then
  for size in 16M 1G; do
    report=$(mktemp)
    result=$(python3 "$here/pty_census.py" "$program" "$data/census-$size.txt" --time-report "$report")
    rss=$(awk -F': ' '/Maximum resident set size/ { print $2 }' "$report")
    echo "peak RSS, $size file: $rss kB ($result)"
    rm -f "$report"
  done
fi
