#!/usr/bin/env bash
# Sets up the machine, builds the display and runs it on the built-in controller simulator.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPUMP_TESTS=OFF -DPUMP_BENCH=OFF
cmake --build build -j"$(nproc)"
exec ./build/pump --root ./build/device "$@"
