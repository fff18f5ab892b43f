#!/usr/bin/env bash
# Installs what the display and its tests need on a Debian machine: only the packages that are
# missing, so a second run asks nothing of the network.
set -euo pipefail
source "$(dirname "$0")/packages.sh"
install_missing setup \
  cmake make g++ pkg-config ca-certificates \
  libsqlite3-dev sqlite3 \
  libgtest-dev libgmock-dev libbenchmark-dev \
  libfreetype-dev libfontconfig-dev fontconfig libcairo2-dev \
  fonts-wqy-zenhei fonts-arphic-uming fonts-liberation fonts-dejavu-core \
  libsdl2-dev libpng-dev libstb-dev libsodium-dev \
  xvfb xauth python3 iproute2 socat
