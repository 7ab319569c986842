#!/usr/bin/env bash
# Draws the gallery's own pictures: the fold chevrons of its section headers
# and the waveform that stands for a voice message on its tiles.
#
# Run by hand after changing it (needs imagemagick); its output is committed
# and the build never runs it.
#   content-src/pictures/make_gallery_sprites.sh [content-dir]
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
content="${1:-$here/../../content}"
sprites="$content/assets/sprites"
images="$content/assets/images"
mkdir -p "$sprites" "$images"

png_opts=(-strip -define png:exclude-chunks=date,time)

# chevron FILE POINTS: a rounded light-grey chevron on a transparent square,
# drawn at four times its size and scaled down for smooth edges.
chevron() {
  local file=$1 points=$2
  convert -size 192x192 xc:none -fill none -stroke '#9aa1ad' -strokewidth 20 \
    -draw "stroke-linecap round stroke-linejoin round polyline $points" \
    -resize 64x64 "${png_opts[@]}" "PNG32:$sprites/$file"
}
chevron gallery_unfolded.png "52,76 96,120 140,76"   # pointing down: open
chevron gallery_folded.png "76,52 120,96 76,140"     # pointing right: closed

# A voice message's tile: a waveform of rounded bars over a deep gradient,
# the same every run.
bars=()
for i in $(seq 0 22); do
  x=$(( 70 + i * 17 ))
  h=$(awk -v i="$i" 'BEGIN { v = sin(i * 0.9) * 0.5 + sin(i * 0.37 + 1) * 0.5; if (v < 0) v = -v; printf "%d", 24 + v * 150 }')
  bars+=(-draw "roundrectangle $(( x - 5 )),$(( 256 - h / 2 )) $(( x + 5 )),$(( 256 + h / 2 )) 5,5")
done
convert -size 512x512 -define gradient:angle=135 'gradient:#4338ca-#0f172a' \
  -fill 'rgba(255,255,255,0.92)' "${bars[@]}" \
  -fill 'rgba(255,255,255,0.10)' -draw "circle 256,256 256,60" \
  -strip -interlace none -sampling-factor 4:2:0 -quality 82 "$images/audio_thumbnail.jpg"
