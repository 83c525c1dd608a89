#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Draws the application icon, a Kickstart ROM chip with a check mark, and writes vindle.png
# (32 x 32). Needs ImageMagick. The PNG is committed; run this only to change the picture.
set -euo pipefail
cd "$(dirname "$0")"

pins=()
for y in 44 84 124 164 204; do
    pins+=(-draw "rectangle 18,$y 60,$((y + 18))" -draw "rectangle 196,$y 238,$((y + 18))")
done

convert -size 256x256 xc:none \
    -fill '#c4c8d0' -stroke '#5d626b' -strokewidth 4 "${pins[@]}" \
    -fill '#2b2f3a' -stroke '#0e1015' -strokewidth 6 -draw 'roundrectangle 46,14 210,246 16,16' \
    -fill '#596070' -stroke none -draw 'circle 128,40 128,52' \
    -fill none -stroke '#3fe07a' -strokewidth 34 \
    -draw 'stroke-linecap round stroke-linejoin round polyline 76,136 112,174 184,84' \
    -filter Lanczos -resize 32x32 -strip PNG32:vindle.png
