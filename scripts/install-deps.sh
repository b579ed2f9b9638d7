#!/usr/bin/env bash
# Installs, with apt-get, the Debian packages that building, testing and running need.
# Only missing packages are installed; an up-to-date machine is left alone.
set -euo pipefail

packages=(
    g++ cmake make pkg-config git clang-format clang-tidy
    qt6-base-dev qt6-webengine-dev libgl1-mesa-dri
    libsqlite3-dev sqlite3
    mdbtools mdbtools-dev libglib2.0-dev
    libicu-dev libcli11-dev
    libboost-dev libssl-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    xvfb xauth poppler-utils openbox
    wrk curl
    fonts-noto-core fonts-dejavu-core fontconfig
    desktop-file-utils appstream man-db lintian dpkg-dev file
)
packages+=("$@")

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$p")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}" >&2
sudo=()
if [ "$(id -u)" -ne 0 ]; then
    command -v sudo >/dev/null || { echo "Need root or sudo to install: ${missing[*]}" >&2; exit 1; }
    sudo=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
# Another apt-get (an unattended upgrade, a second build) may hold the lock: wait for it.
lock=(-o DPkg::Lock::Timeout=600)
"${sudo[@]}" apt-get "${lock[@]}" update
"${sudo[@]}" apt-get "${lock[@]}" install -y --no-install-recommends "${missing[@]}"
