#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Renders the application icon, icons/org.vindle.Vindle.svg, as the PNGs the window embeds and the
# desktop's icon theme takes: icons/png/org.vindle.Vindle-<N>.png for N = 16 to 256 pixels.
# Needs rsvg-convert (Debian package librsvg2-bin). The PNGs are committed; run this only after
# changing the picture.
set -euo pipefail
cd "$(dirname "$0")/icons"

for size in 16 24 32 48 64 128 256; do
    rsvg-convert --width "$size" --height "$size" --format png \
        --output "png/org.vindle.Vindle-$size.png" org.vindle.Vindle.svg
done
