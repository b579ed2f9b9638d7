#!/usr/bin/env bash
# Draws the desktop icon at the hicolor theme's sizes from packaging/icons/scalable/zarvel.svg.
# The pictures are committed; run this only after changing the drawing.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh" librsvg2-bin
icons=$root/packaging/icons
for size in 16 24 32 48 64 128 256; do
    mkdir -p "$icons/${size}x${size}"
    rsvg-convert -w "$size" -h "$size" "$icons/scalable/zarvel.svg" -o "$icons/${size}x${size}/zarvel.png"
done
