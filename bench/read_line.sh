#!/usr/bin/env bash
# Reading lines through the file channels against cat and mawk.
#
#   bench/read_line.sh [BUILD_DIR]      (default: build of this tree)
#
# Makes (once) bench/data/read-line-256M.txt: CR LF lines of 40 to 74 bytes
# with a form-feed line after every 60 of them. Builds nothing: it runs
# BUILD_DIR/bench_read_line. Times `cat FILE > /dev/null`, a mawk line count
# with RS='\r\n' and bench_read_line, three runs each, and prints the median
# wall time of each and its ratio to cat; `cat FILE | cat` is shown as well.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
build=${1:-$root/build}
[[ $build = /* ]] || build=$root/$build
reader=$build/bench_read_line
data=$here/data
file=$data/read-line-256M.txt
mkdir -p "$data"

if [[ ! -x $reader ]]; then
  echo "no $reader: build the target bench_read_line first" >&2
  exit 1
fi

if [[ ! -f $file ]]; then
  echo "making $file" >&2
  python3 "$here/make_text.py" "$file" $((256 << 20))
fi

# Wall seconds of one run of the command (its output is dropped).
seconds() {
  local start end
  start=$(date +%s%N)
  "$@" >/dev/null
  end=$(date +%s%N)
  echo $(( (end - start) / 1000000 ))
}

# The median of three runs, in milliseconds.
median() {
  local runs=()
  for _ in 1 2 3; do runs+=("$(seconds "$@")"); done
  printf '%s\n' "${runs[@]}" | sort -n | sed -n 2p
}

# The file is read once first, so that every command finds it cached.
cat "$file" >/dev/null

lines_mawk=$(mawk 'END{print NR}' RS='\r\n' "$file")
lines_reader=$("$reader" "$file")
if [[ $lines_mawk != "$lines_reader" ]]; then
  echo "line counts differ: mawk $lines_mawk, bench_read_line $lines_reader" >&2
  exit 1
fi

cat_ms=$(median cat "$file")
# cat to /dev/null may hand the copying to the kernel; through a pipe every
# byte is read into a buffer, as any reader of lines must.
piped_ms=$(median sh -c 'cat "$1" | cat' sh "$file")
mawk_ms=$(median mawk 'END{print NR}' RS='\r\n' "$file")
reader_ms=$(median "$reader" "$file")

ratio() { awk -v a="$1" -v b="$cat_ms" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }'; }

echo "$(basename "$file"): $(stat -c %s "$file") bytes, $lines_reader lines (median of 3 runs)"
printf '%-18s %10s %10s\n' command ms "x cat"
printf '%-18s %10s %10s\n' cat "$cat_ms" "$(ratio "$cat_ms")"
printf '%-18s %10s %10s\n' "cat | cat" "$piped_ms" "$(ratio "$piped_ms")"
printf '%-18s %10s %10s\n' mawk "$mawk_ms" "$(ratio "$mawk_ms")"
printf '%-18s %10s %10s\n' bench_read_line "$reader_ms" "$(ratio "$reader_ms")"
