#!/bin/sh
# Renders the committed PNGs from the two drawings; needs rsvg-convert
# (librsvg2-bin). Run by hand after changing an SVG; the build only uses the PNGs.
# Up to 32 px the whole-pixel small drawing stays sharp; above it the large one.
set -eu
cd "$(dirname "$0")"
for size in 16 24 32; do
    rsvg-convert -w "$size" -h "$size" vornal-16.svg -o "vornal-$size.png"
done
for size in 48 64 128 256; do
    rsvg-convert -w "$size" -h "$size" vornal.svg -o "vornal-$size.png"
done
