#!/bin/sh
# Renders every icon file of the program from lumacast.svg. Run it after changing the
# drawing and commit what it writes. Needs rsvg-convert (librsvg2-bin), png2icns
# (icnsutils), ImageMagick's convert and python3.
set -eu
cd "$(dirname "$0")"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# rsvg-convert drops the alpha channel of an image that is fully opaque; the icons keep
# 32 bits a pixel, so ImageMagick writes the final RGBA file.
render() {
  rsvg-convert --width "$1" --height "$1" --format png lumacast.svg --output "$work/render.png"
  convert "$work/render.png" -strip "PNG32:$2"
}

render 32 32x32.png
render 128 128x128.png
render 256 128x128@2x.png

for size in 16 32 48 128 256; do
  render "$size" "$work/icns-$size.png"
done
png2icns icon.icns "$work"/icns-16.png "$work"/icns-32.png "$work"/icns-48.png \
  "$work"/icns-128.png "$work"/icns-256.png >/dev/null

for size in 16 24 32 48 64 256; do
  render "$size" "$work/ico-$size.png"
done
python3 write_ico.py icon.ico "$work"/ico-16.png "$work"/ico-24.png "$work"/ico-32.png \
  "$work"/ico-48.png "$work"/ico-64.png "$work"/ico-256.png
