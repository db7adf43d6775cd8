#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when missing,
# and any further packages named as arguments.
#
#   scripts/setup.sh [PACKAGE...]
set -euo pipefail

packages=(
  g++ cmake ninja-build pkg-config
  libgtest-dev libgmock-dev
  zlib1g-dev libjpeg62-turbo-dev libpng-dev
  libsqlite3-dev libicu-dev
  libcairo2-dev libfreetype-dev libfontconfig-dev fonts-dejavu-core
  default-jdk-headless
  libx11-dev libxtst-dev libxrender-dev libxfixes-dev xvfb xauth
  twm openbox xclip xsel
  icewm i3-wm
  python3-tk
  "$@"
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
fi
