#!/usr/bin/env bash
# Installs, with apt-get, the Debian packages that building, testing and running need.
# Only missing packages are installed; an up-to-date machine is left alone.
set -euo pipefail

packages=(
    g++ cmake make pkg-config git clang-format clang-tidy
    qt6-base-dev qt6-webengine-dev libgl1-mesa-dri qt6-translations-l10n
    libsqlite3-dev sqlite3
    mdbtools mdbtools-dev libglib2.0-dev
    libicu-dev libcli11-dev
    libboost-dev libssl-dev zlib1g-dev libbrotli-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    xvfb xauth poppler-utils openbox dbus-daemon at-spi2-core
    wrk curl nginx systemd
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
# Another apt-get (an unattended upgrade, a second build) may hold a lock: wait for it, ten
# minutes at most. The install waits for dpkg's lock itself; the update takes the package
# lists' lock, for which apt-get does not wait, so it is asked again while another holds that.
wait_seconds=600
lock=(-o DPkg::Lock::Timeout=$wait_seconds)
log=$(mktemp)
trap 'rm -f "$log"' EXIT
for ((tries = wait_seconds / 5; ; tries--)); do
    if "${sudo[@]}" apt-get "${lock[@]}" update 2>&1 | tee "$log"; then break; fi
    if ! grep -q '^E: Could not get lock' "$log"; then exit 1; fi
    if ((tries <= 1)); then
        echo "install-deps: another apt-get held the package lists for $wait_seconds s" >&2
        exit 1
    fi
    echo "install-deps: waiting for another apt-get to finish" >&2
    sleep 5
done
"${sudo[@]}" apt-get "${lock[@]}" install -y --no-install-recommends "${missing[@]}"
