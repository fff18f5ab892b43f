#!/usr/bin/env bash
# Sets up the machine, builds and runs the tests: once normally, once under AddressSanitizer
# and UndefinedBehaviorSanitizer, and the CAN-thread and network-link tests under ThreadSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
jobs="$(nproc)"

cmake -S . -B build/test -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build/test -j"$jobs"
(cd build/test && ctest --output-on-failure -j"$jobs" --timeout 300)

cmake -S . -B build/asan -DCMAKE_BUILD_TYPE=Debug -DPUMP_SANITIZE=ON -DPUMP_BENCH=OFF
cmake --build build/asan -j"$jobs"
(cd build/asan && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --output-on-failure -j"$jobs" --timeout 600)

cmake -S . -B build/tsan -DCMAKE_BUILD_TYPE=Debug -DPUMP_TSAN=ON -DPUMP_BENCH=OFF
cmake --build build/tsan -j"$jobs" --target test_machine_can test_netlink_link test_netlink_start test_operation_boomlog
(cd build/tsan && TSAN_OPTIONS=halt_on_error=1 ctest --output-on-failure -R '^(CanThread|KeyThread|Link|Intake\.|Writer\.)' --timeout 600)
