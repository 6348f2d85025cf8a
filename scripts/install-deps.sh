#!/usr/bin/env bash
# Installs what building, testing and running the program need on Debian 12,
# and the packages named as arguments. Safe to run again: packages already
# present are not fetched anew.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools libgl-dev qt6-translations-l10n
  libpq-dev libpq5 postgresql postgresql-contrib
  libgtest-dev googletest
  fonts-dejavu-core xvfb xauth
  "$@"
)

fail() { printf 'install-deps: error: %s\n' "$*" >&2; exit 1; }

missing=()
for p in "${packages[@]}"; do
  status="$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)"
  case "$status" in
    *"install ok installed"*) ;;
    *) missing+=("$p") ;;
  esac
done
if ((${#missing[@]})); then
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  echo "Installing: ${missing[*]}"
  "${sudo_cmd[@]}" apt-get update -qq || fail "apt-get update failed"
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" \
    || fail "apt-get install failed for: ${missing[*]}"
fi
