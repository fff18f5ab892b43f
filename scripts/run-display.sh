#!/usr/bin/env bash
# Sets up the machine, builds the display and runs it on the built-in controller simulator.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
# Configured once; the build step itself configures again when a CMake file changed.
if [ ! -f build/CMakeCache.txt ]; then
  cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPUMP_TESTS=OFF -DPUMP_BENCH=OFF
fi
cmake --build build -j"$(nproc)"
exec ./build/pump --root ./build/device "$@"
