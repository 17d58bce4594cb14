#!/usr/bin/env bash
# Installs what is needed, builds Folimatic twice (a normal build, and one
# with AddressSanitizer and UndefinedBehaviorSanitizer) and runs every test
# in both.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps
jobs="$(nproc)"
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$jobs"
(cd build && ctest --output-on-failure -j"$jobs")
cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug -DFOLIMATIC_SANITIZE=ON >/dev/null
cmake --build build-sanitize -j"$jobs"
(cd build-sanitize && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j"$jobs")
echo "All tests passed in both builds."
