#!/usr/bin/env bash
# Sets up the machine, builds the display and runs it on the built-in controller simulator. Its
# options go to the display after --root build/device (pump --help; a later --root wins), with
# paths in them taken from the folder the script was started in.
set -euo pipefail
caller="$PWD"
cd "$(dirname "$0")/.."
top="$PWD"
./scripts/setup.sh
# Configured once; the build step itself configures again when a CMake file changed.
if [ ! -f build/CMakeCache.txt ]; then
  cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPUMP_TESTS=OFF -DPUMP_BENCH=OFF
fi
cmake --build build -j"$(nproc)"
cd "$caller"
exec "$top/build/pump" --root "$top/build/device" "$@"
