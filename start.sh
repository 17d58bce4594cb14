#!/usr/bin/env bash
# Installs what is needed, builds Folimatic and starts it.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DFOLIMATIC_TESTS=OFF >/dev/null
cmake --build build -j"$(nproc)" --target folimatic
exec build/folimatic
