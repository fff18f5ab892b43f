# Sourced by the set-up scripts: install_missing PREFIX [APT-OPTION...] PACKAGE... installs those
# of the packages that are missing, with one apt-get update first, or says that all are installed
# (PREFIX begins the lines it writes; the options, "-" first, go to apt-get install). NAME asks for
# the native copy of a package, NAME:ARCH for another architecture's; a host that keeps a second
# architecture lists each of its libraries once per architecture, and only the copy asked for
# (or an architecture-independent one) counts.
install_missing() {
  local prefix="$1"
  shift
  local options=()
  while [ $# -gt 0 ] && [ "${1#-}" != "$1" ]; do
    options+=("$1")
    shift
  done
  local native
  native="$(dpkg --print-architecture)"
  local -A installed=()
  local name arch status
  while read -r name arch status; do
    if [ "$status" = "ii" ]; then installed["$name:$arch"]=1; fi
  done < <(dpkg-query -W -f='${Package} ${Architecture} ${db:Status-Abbrev}\n' "${@%%:*}" 2>/dev/null || true)
  local missing=() package
  for package in "$@"; do
    name="${package%%:*}"
    arch="$native"
    if [ "$name" != "$package" ]; then arch="${package#*:}"; fi
    if [ -z "${installed[$name:$arch]:-}" ] && [ -z "${installed[$name:all]:-}" ]; then
      missing+=("$package")
    fi
  done
  if [ "${#missing[@]}" -eq 0 ]; then
    echo "$prefix: all $# packages are installed"
    return 0
  fi
  local sudo=""
  if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
  echo "$prefix: installing ${missing[*]}"
  $sudo apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${options[@]}" "${missing[@]}"
}
