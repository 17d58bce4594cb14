#!/usr/bin/env bash
# Installs what building and testing need, builds Folimatic twice (a normal
# build in build-test/, and one with AddressSanitizer and
# UndefinedBehaviorSanitizer in build-sanitize/) and runs every test in both;
# then builds the fuzz targets with Clang in build-fuzz/ and runs each for
# FUZZ_SECONDS seconds (30 by default) on a copy of its corpus. Each build has
# a folder of its own, so that nothing built for start.sh (build/) or for
# another of these is built again.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps test
# A few at a time: the end-to-end tests drive real terminals and want the
# processor now and then.
jobs="$(nproc)"
if ((jobs > 4)); then jobs=4; fi
cmake -S . -B build-test -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFOLIMATIC_TESTS=ON -DFOLIMATIC_SANITIZE=OFF >/dev/null
cmake --build build-test -j"$jobs"
# A test that fails is run once more: the end-to-end tests drive real
# terminals on a shared machine, and one of them (Ctrl-Z then fg, under the
# sanitizers) once hung there without a trace and never again since. A test
# that fails twice fails the run.
(cd build-test && ctest --no-tests=error --output-on-failure --repeat until-pass:2 -j"$jobs")
cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug -DFOLIMATIC_TESTS=ON -DFOLIMATIC_SANITIZE=ON >/dev/null
cmake --build build-sanitize -j"$jobs"
(cd build-sanitize && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
   ctest --no-tests=error --output-on-failure --repeat until-pass:2 -j"$jobs")
echo "All tests passed in both builds."
fuzz_seconds="${FUZZ_SECONDS:-30}"
CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=Debug -DFOLIMATIC_FUZZ=ON -DFOLIMATIC_TESTS=OFF >/dev/null
cmake --build build-fuzz -j"$jobs" --target fuzz_targets
fuzz_work="$(mktemp -d)"
trap 'rm -rf "$fuzz_work"' EXIT
for target in build-fuzz/fuzz/*_fuzz; do
  name="$(basename "$target")"
  # The run adds what it finds to a copy; the corpus in the repo stays as it is.
  mkdir -p "$fuzz_work/$name"
  cp tests/fuzz/corpus/"$name"/* "$fuzz_work/$name/"
  echo "Fuzzing $name for ${fuzz_seconds}s"
  if ! (cd "$fuzz_work" && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
        "$OLDPWD/$target" -max_total_time="$fuzz_seconds" -timeout=10 -rss_limit_mb=2048 \
        -print_final_stats=1 "$name" >"$fuzz_work/$name.log" 2>&1); then
    tail -n 60 "$fuzz_work/$name.log"
    echo "Fuzz target $name failed (a crash, a sanitizer report or a broken invariant)." >&2
    exit 1
  fi
  grep -E '^(Done|stat::number_of_executed_units)' "$fuzz_work/$name.log" || true
done
echo "Every fuzz target ran ${fuzz_seconds}s without a failure."
