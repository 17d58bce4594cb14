#!/usr/bin/env bash
# Installs what building and running need, builds Folimatic (Release, in
# build/ beside this script) and starts it in the directory it was run from,
# so that file names typed in it are taken from there.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
"$here/scripts/install-deps" run
cmake -S "$here" -B "$here/build" -DCMAKE_BUILD_TYPE=Release -DFOLIMATIC_TESTS=OFF >/dev/null
cmake --build "$here/build" -j"$(nproc)" --target folimatic
exec "$here/build/folimatic" "$@"
