#!/usr/bin/env bash
# Installs what the display and its tests need on a Debian machine: only the packages that are
# missing, so a second run asks nothing of the network.
set -euo pipefail
packages=(
  cmake make g++ pkg-config ca-certificates
  libsqlite3-dev sqlite3
  libgtest-dev libgmock-dev libbenchmark-dev
  libfreetype-dev libfontconfig-dev fontconfig libcairo2-dev
  fonts-wqy-zenhei fonts-arphic-uming fonts-liberation fonts-dejavu-core
  libsdl2-dev libpng-dev libstb-dev libsodium-dev
  xvfb xauth python3 iproute2 socat
)
# One line per installed copy of a package: a host that also keeps another architecture's
# libraries lists those too, and only a native (or architecture-independent) copy counts.
native="$(dpkg --print-architecture)"
declare -A installed=()
while read -r name arch status; do
  if [ "$status" = "ii" ] && { [ "$arch" = "$native" ] || [ "$arch" = "all" ]; }; then
    installed["$name"]=1
  fi
done < <(dpkg-query -W -f='${Package} ${Architecture} ${db:Status-Abbrev}\n' "${packages[@]}" 2>/dev/null || true)
missing=()
for package in "${packages[@]}"; do
  if [ -z "${installed[$package]:-}" ]; then
    missing+=("$package")
  fi
done
if [ "${#missing[@]}" -eq 0 ]; then
  echo "setup: all ${#packages[@]} packages are installed"
  exit 0
fi
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "setup: installing ${missing[*]}"
$SUDO apt-get update
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
