#!/usr/bin/env bash
# Renders the program's icon (packaging/icons/quillane.svg, our own drawing)
# into the hicolor sizes the desktop looks for and into the window icon that
# the program carries built in. Needs rsvg-convert (librsvg2-bin); the results
# are committed, so a build needs none of it. Run from anywhere:
#     tools/make_icons.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
svg="$root/packaging/icons/quillane.svg"
for size in 16 22 24 32 48 64 128 256; do
  out="$root/packaging/icons/hicolor/${size}x${size}/apps/quillane.png"
  mkdir -p "$(dirname "$out")"
  rsvg-convert -w "$size" -h "$size" "$svg" -o "$out"
done
# Twice the title bar's size, so that it stays crisp on a screen at ratio 2.
rsvg-convert -w 64 -h 64 "$svg" -o "$root/resources/data/ICON/MAIN.png"
