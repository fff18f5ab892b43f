#!/usr/bin/env bash
# Installs what the display and its tests need on a Debian machine.
set -euo pipefail
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
$SUDO apt-get update
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends \
  cmake make g++ pkg-config ca-certificates \
  libsqlite3-dev sqlite3 \
  libgtest-dev libgmock-dev libbenchmark-dev \
  libfreetype-dev libfontconfig-dev fontconfig \
  fonts-wqy-zenhei fonts-arphic-uming fonts-liberation fonts-dejavu-core \
  libsdl2-dev libpng-dev libstb-dev \
  xvfb xauth python3 iproute2
