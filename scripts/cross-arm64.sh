#!/usr/bin/env bash
# Cross-builds the display, the controller simulator and the test server for arm64 in build/arm64
# (Debian's cross compiler, the toolchain file cmake/aarch64-linux-gnu.cmake); with --test it
# builds the tests too and runs them under qemu-user, each built program through the emulator.
# The host gets a second dpkg architecture, arm64, the cross compiler, qemu-user-static and the
# arm64 copies of the libraries the build needs.
set -euo pipefail
cd "$(dirname "$0")/.."
usage() {
  echo "usage: scripts/cross-arm64.sh [--test] [-j N]"
  echo "  --test  also build the tests and run them under qemu-aarch64-static"
  echo "  -j N    build and test jobs (default: the number of processors)"
}
run_tests=0
jobs="$(nproc)"
while [ $# -gt 0 ]; do
  case "$1" in
    --test) run_tests=1 ;;
    -j) [ $# -ge 2 ] || { usage >&2; exit 2; }; jobs="$2"; shift ;;
    -j[0-9]*) jobs="${1#-j}" ;;
    -h|--help) usage; exit 0 ;;
    *) echo "cross-arm64: unknown option $1" >&2; usage >&2; exit 2 ;;
  esac
  shift
done

./scripts/setup.sh
source scripts/packages.sh
if ! dpkg --print-foreign-architectures | grep -qx arm64; then
  echo "cross-arm64: adding the dpkg architecture arm64"
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  $SUDO dpkg --add-architecture arm64
fi
# Both copies of a library must be of one version: apt may upgrade the native one to match, and
# --no-remove stops it before it would take a native package away.
install_missing cross-arm64 --no-remove \
  g++-aarch64-linux-gnu qemu-user-static libc6:arm64 libstdc++6:arm64 \
  libsqlite3-dev:arm64 libfreetype-dev:arm64 libfontconfig-dev:arm64 libsdl2-dev:arm64 \
  libpng-dev:arm64 libsodium-dev:arm64 libgtest-dev:arm64 libgmock-dev:arm64

cmake -S . -B build/arm64 -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/aarch64-linux-gnu.cmake" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPUMP_BENCH=OFF
if [ "$run_tests" -eq 0 ]; then
  cmake --build build/arm64 -j"$jobs" --target pump kora-sim pumptest-server
  echo "cross-arm64: built build/arm64/pump, build/arm64/sim/kora-sim, build/arm64/tools/pumptest-server"
  exit 0
fi
cmake --build build/arm64 -j"$jobs"
(cd build/arm64 && ctest --output-on-failure -j"$jobs" --timeout 900)
