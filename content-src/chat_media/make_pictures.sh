#!/usr/bin/env bash
# Draws the pictures that characters send in the chats and that creators post
# in the creator app: small scenes made of gradients and shapes, finished like
# phone photos (soft focus, a little vignette).
#
# Run by hand after changing it (needs imagemagick and fonts-dejavu-core); its
# output is committed and the build never runs it.
#   content-src/chat_media/make_pictures.sh [content-dir]
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
content="${1:-$here/../../content}"
out="$content/assets/images/chat"
mkdir -p "$out"

font_bold=/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf
font=/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf
for f in "$font_bold" "$font"; do
  [ -f "$f" ] || { echo "missing font $f (install fonts-dejavu-core)" >&2; exit 1; }
done

# stars N W H SEED: N small dots scattered over W x H, the same every run.
stars() {
  awk -v n="$1" -v w="$2" -v h="$3" -v seed="$4" 'BEGIN {
    srand(seed)
    for (i = 0; i < n; i++) {
      x = int(rand() * w); y = int(rand() * h); r = (rand() < 0.15) ? 2 : 1
      printf "circle %d,%d %d,%d ", x, y, x + r, y
    }
  }'
}

# The scenes are laid out on a 480 x 640 (or 640 x 480) grid and drawn 2.25
# times larger, as vectors, so the pictures stay sharp full screen on a phone
# (1080 x 1440 and 1440 x 1080).
SCALE=2.25
. "$here/scaled_draw.sh"

# finish SRC DEST: the phone-camera look, then a JPEG without metadata so that
# a rerun without changes gives the same bytes.
finish() {
  local src=$1 dest=$2 size
  size=$(identify -format '%wx%h' "$src")
  convert "$src" -blur 0x1.2 \
    \( -size "$size" radial-gradient:'rgba(0,0,0,0)'-'rgba(0,0,0,0.55)' \) -compose multiply -composite \
    -strip -interlace none -sampling-factor 4:2:0 -quality 72 "$out/$dest"
  rm -f "$src"
}

tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT

# --- tutorial: a sunset over the sea, landscape -----------------------------
draw -size 640x300 gradient:'#ff9a5a'-'#6a3d8f' -flip \
  \( -size 640x180 gradient:'#3b2a5c'-'#101a33' \) -append \
  -fill '#ffd27a' -draw "circle 420,262 420,222" \
  -fill 'rgba(255,210,122,0.55)' -draw "rectangle 380,304 460,309" \
  -fill 'rgba(255,210,122,0.40)' -draw "rectangle 392,320 448,324" \
  -fill 'rgba(255,210,122,0.28)' -draw "rectangle 402,338 438,341" \
  -fill 'rgba(255,210,122,0.18)' -draw "rectangle 410,358 430,360" \
  -fill '#1a1326' -draw "polygon 0,300 0,250 60,262 130,240 210,268 260,300" \
  "$tmp/t.png"
finish "$tmp/t.png" tutorial_sunset.jpg

# --- cathryn: latte art on a cafe table, from above -------------------------
wood=()
for y in $(seq 0 36 640); do wood+=(-draw "line 0,$y 480,$(( y + 14 ))"); done
draw -size 480x640 gradient:'#8a5a3b'-'#5e3a24' \
  -stroke 'rgba(40,20,10,0.35)' -strokewidth 3 "${wood[@]}" -stroke none \
  -fill 'rgba(0,0,0,0.25)' -draw "circle 252,338 252,168" \
  -fill '#f4f1ec' -draw "circle 240,320 240,150" \
  -fill '#e4ded5' -draw "circle 240,320 240,236" \
  -fill '#ffffff' -draw "circle 240,320 240,230" \
  -fill '#b07945' -draw "circle 240,320 240,244" \
  -fill '#c8955f' -draw "circle 240,320 240,262" \
  -fill '#fff6e8' -draw "path 'M 240,372 C 180,330 184,282 214,280 C 230,279 238,292 240,304 C 242,292 250,279 266,280 C 296,282 300,330 240,372 Z'" \
  -fill '#f4f1ec' -draw "roundrectangle 318,300 390,340 18,18" \
  -fill '#d8c9a8' -draw "roundrectangle 60,500 200,530 8,8" \
  -font "$font" -pointsize 15 -fill '#6b5a3a' -annotate +74+521 'sugar' \
  "$tmp/c.png"
finish "$tmp/c.png" cathryn_latte.jpg

# --- lilith: the moon over the rooftops ------------------------------------
draw -size 480x640 gradient:'#05060f'-'#23305a' \
  -fill 'rgba(255,255,255,0.85)' -draw "$(stars 140 480 460 11)" \
  -fill 'rgba(255,250,225,0.14)' -draw "circle 330,170 330,92" \
  -fill '#f3efd9' -draw "circle 330,170 330,118" \
  -fill 'rgba(150,145,120,0.35)' -draw "circle 312,152 312,140" -draw "circle 350,190 350,172" -draw "circle 338,140 338,134" \
  -fill '#0b0d16' -draw "polygon 0,640 0,470 40,470 40,430 110,430 110,480 150,480 150,400 190,372 230,400 230,500 290,500 290,450 340,450 340,410 360,410 360,450 400,450 400,520 480,520 480,640" \
  -fill '#f6c85f' -draw "rectangle 172,420 184,436" -draw "rectangle 60,450 70,462" -draw "rectangle 305,470 317,484" -draw "rectangle 430,540 440,552" \
  "$tmp/l.png"
finish "$tmp/l.png" lilith_moon.jpg

# --- polly: a lamp half built on the workbench, then lit at night -----------
draw -size 480x640 gradient:'#d9cbb4'-'#a88c6a' \
  -fill '#6e4b30' -draw "rectangle 0,470 480,640" \
  -fill '#845a3a' -draw "rectangle 0,470 480,486" \
  -fill '#3e6e8e' -draw "polygon 170,200 310,200 350,330 130,330" \
  -fill 'rgba(255,255,255,0.18)' -draw "polygon 178,206 214,206 188,324 142,324" \
  -fill '#c9b38a' -draw "rectangle 232,330 248,440" \
  -fill '#444' -draw "roundrectangle 180,436 300,472 10,10" \
  -stroke '#222' -strokewidth 4 -fill none -draw "bezier 300,456 360,470 380,540 440,600" -stroke none \
  -fill '#b8b8b8' -draw "polygon 70,520 150,520 160,540 60,540" \
  -fill '#d04a3a' -draw "roundrectangle 330,500 420,520 6,6" \
  "$tmp/p.png"
finish "$tmp/p.png" polly_lamp.jpg

draw -size 480x640 gradient:'#2a2233'-'#120e18' \
  -fill 'rgba(255,200,110,0.16)' -draw "circle 240,300 240,80" \
  -fill 'rgba(255,200,110,0.20)' -draw "circle 240,300 240,170" \
  -fill '#3a2a1e' -draw "rectangle 0,480 480,640" \
  -fill '#f2c46d' -draw "polygon 170,200 310,200 350,330 130,330" \
  -fill '#ffe3a3' -draw "polygon 200,300 280,300 300,330 180,330" \
  -fill '#c9b38a' -draw "rectangle 232,330 248,450" \
  -fill '#333' -draw "roundrectangle 180,446 300,482 10,10" \
  -fill 'rgba(255,200,110,0.25)' -draw "ellipse 240,490 170,18 0,360" \
  -font "$font_bold" -pointsize 22 -fill 'rgba(255,235,190,0.9)' -annotate +150+600 'lamp no. 1' \
  "$tmp/p2.png"
finish "$tmp/p2.png" polly_lamp_lit.jpg

# --- rachel: her bulldog in the park, and his own selfie --------------------
bulldog() {  # CX CY SCALE% as drawing options on the current canvas
  local cx=$1 cy=$2 s=$3
  local -a o=()
  p() { echo $(( $1 * s / 100 )); }
  o+=(-fill '#c99a6b' -draw "ellipse $cx,$(( cy + $(p 90) )) $(p 120),$(p 80) 0,360")
  o+=(-fill '#c99a6b' -draw "ellipse $cx,$cy $(p 95),$(p 80) 0,360")
  o+=(-fill '#f1e3cf' -draw "ellipse $(( cx - $(p 30) )),$(( cy + $(p 38) )) $(p 42),$(p 34) 0,360" -draw "ellipse $(( cx + $(p 30) )),$(( cy + $(p 38) )) $(p 42),$(p 34) 0,360")
  o+=(-fill '#f1e3cf' -draw "ellipse $cx,$(( cy - $(p 40) )) $(p 12),$(p 36) 0,360")
  o+=(-fill '#6e4a2e' -draw "polygon $(( cx - $(p 92) )),$(( cy - $(p 50) )) $(( cx - $(p 60) )),$(( cy - $(p 84) )) $(( cx - $(p 50) )),$(( cy - $(p 56) ))" -draw "polygon $(( cx + $(p 92) )),$(( cy - $(p 50) )) $(( cx + $(p 60) )),$(( cy - $(p 84) )) $(( cx + $(p 50) )),$(( cy - $(p 56) ))")
  o+=(-fill none -stroke '#9c7048' -strokewidth $(( s / 50 + 1 )) -draw "arc $(( cx - $(p 40) )),$(( cy - $(p 60) )) $(( cx + $(p 40) )),$(( cy - $(p 36) )) 200,340" -stroke none)
  o+=(-fill '#1b1410' -draw "circle $(( cx - $(p 36) )),$(( cy - $(p 16) )) $(( cx - $(p 36) + $(p 11) )),$(( cy - $(p 16) ))" -draw "circle $(( cx + $(p 36) )),$(( cy - $(p 16) )) $(( cx + $(p 36) + $(p 11) )),$(( cy - $(p 16) ))")
  o+=(-fill white -draw "circle $(( cx - $(p 33) )),$(( cy - $(p 20) )) $(( cx - $(p 33) + $(p 3) )),$(( cy - $(p 20) ))" -draw "circle $(( cx + $(p 39) )),$(( cy - $(p 20) )) $(( cx + $(p 39) + $(p 3) )),$(( cy - $(p 20) ))")
  o+=(-fill '#2a1d16' -draw "ellipse $cx,$(( cy + $(p 12) )) $(p 20),$(p 13) 0,360")
  o+=(-fill '#e0707a' -draw "ellipse $cx,$(( cy + $(p 52) )) $(p 12),$(p 14) 0,180")
  printf '%s\n' "${o[@]}"
}
mapfile -t dog_park < <(bulldog 240 380 100)
draw -size 480x640 gradient:'#9fd3f0'-'#dff1fb' \
  -fill '#6fae4f' -draw "rectangle 0,330 480,640" \
  -fill '#5d9a41' -draw "ellipse 80,330 140,40 180,360" -draw "ellipse 400,330 160,46 180,360" \
  -fill '#2f6b2a' -draw "circle 420,210 420,130" -fill '#6b4a2e' -draw "rectangle 412,260 428,340" \
  -fill 'rgba(255,255,255,0.9)' -draw "ellipse 110,90 60,18 0,360" -draw "ellipse 150,80 44,20 0,360" \
  "${dog_park[@]}" \
  -fill '#e84a4a' -draw "circle 120,560 120,536" -fill 'rgba(255,255,255,0.8)' -draw "arc 100,540 140,580 200,340" \
  "$tmp/r.png"
finish "$tmp/r.png" rachel_bull_park.jpg

mapfile -t dog_selfie < <(bulldog 250 330 230)
draw -size 480x640 gradient:'#f6e7c8'-'#e2c79b' \
  -fill '#b8d7e6' -draw "rectangle 40,40 200,220" -fill '#fff' -draw "rectangle 116,40 124,220" -draw "rectangle 40,126 200,134" \
  "${dog_selfie[@]}" \
  -font "$font_bold" -pointsize 34 -fill white -stroke '#3a2414' -strokewidth 2 -annotate +60+560 'me. handsome.' \
  "$tmp/b.png"
finish "$tmp/b.png" bull_selfie.jpg

# --- amber: the bookshop shelf --------------------------------------------
shelf=()
colors=('#8e3b46' '#2f5d62' '#d9a441' '#5b4b8a' '#3f7d4e' '#b5562e' '#1f3b5a' '#c9b28f' '#7a2f2f' '#47704a')
for row in 0 1 2; do
  y0=$(( 60 + row * 170 )); x=24; i=$(( row * 3 ))
  while [ $x -lt 440 ]; do
    w=$(( 18 + (i * 7 % 17) )); h=$(( 110 + (i * 13 % 36) ))
    c=${colors[$(( i % ${#colors[@]} ))]}
    shelf+=(-fill "$c" -draw "rectangle $x,$(( y0 + 140 - h )) $(( x + w )),$(( y0 + 140 ))")
    shelf+=(-fill 'rgba(255,255,255,0.35)' -draw "rectangle $x,$(( y0 + 150 - h )) $(( x + w )),$(( y0 + 154 - h ))")
    x=$(( x + w + 3 )); i=$(( i + 1 ))
  done
  shelf+=(-fill '#5b3a22' -draw "rectangle 0,$(( y0 + 140 )) 480,$(( y0 + 156 ))")
done
draw -size 480x640 gradient:'#7a5236'-'#4a2f1e' "${shelf[@]}" \
  -fill '#232a26' -draw "roundrectangle 120,548 360,632 10,10" \
  -font "$font_bold" -pointsize 30 -fill '#f2efe6' -annotate +150+590 'NEW IN!' \
  -font "$font" -pointsize 16 -annotate +152+615 'ask Amber for tea' \
  "$tmp/a.png"
finish "$tmp/a.png" amber_books.jpg

# --- mabel: tomatoes in her garden ----------------------------------------
leaves=() toms=()
for circle in "60,120,70" "200,80,90" "380,140,80" "120,330,90" "320,320,100" "440,420,70" "60,520,80" "260,560,90"; do
  IFS=, read -r x y r <<<"$circle"
  leaves+=(-draw "ellipse $x,$y $r,$(( r * 2 / 3 )) $(( x % 90 )),$(( x % 90 + 360 ))")
done
for circle in "170,250,40" "250,290,46" "210,360,38" "330,230,34" "300,400,44" "140,430,36"; do
  IFS=, read -r x y r <<<"$circle"
  toms+=(-fill '#d7362c' -draw "circle $x,$y $(( x + r )),$y")
  toms+=(-fill 'rgba(255,255,255,0.45)' -draw "ellipse $(( x - r / 3 )),$(( y - r / 3 )) $(( r / 4 )),$(( r / 6 )) 0,360")
  toms+=(-fill '#3c7d2a' -draw "polygon $(( x - 10 )),$(( y - r + 4 )) $x,$(( y - r - 10 )) $(( x + 10 )),$(( y - r + 4 )) $x,$(( y - r + 10 ))")
done
draw -size 480x640 gradient:'#3f7a35'-'#25501f' \
  -fill '#4f9142' "${leaves[@]}" \
  -fill '#8a6a45' -draw "rectangle 232,0 246,640" \
  -stroke '#2f6a24' -strokewidth 5 -fill none -draw "bezier 239,120 160,200 200,300 170,250" -draw "bezier 239,200 320,220 300,300 330,230" -stroke none \
  "${toms[@]}" \
  "$tmp/m.png"
finish "$tmp/m.png" mabel_tomatoes.jpg

# --- alice: a lost-cat poster on a lamp post -------------------------------
draw -size 480x640 gradient:'#8d99a6'-'#5b6672' \
  -fill '#3b4148' -draw "rectangle 60,0 110,640" \
  -fill 'rgba(0,0,0,0.3)' -draw "rectangle 152,112 432,512" \
  -fill '#fbf7e9' -draw "rectangle 140,100 420,500" \
  -font "$font_bold" -pointsize 44 -fill '#c0392b' -annotate +178+160 'LOST CAT' \
  -fill '#f0a04b' -draw "ellipse 280,320 80,60 0,360" -draw "circle 280,250 280,210" \
  -draw "polygon 248,226 254,190 270,214" -draw "polygon 290,214 306,190 312,226" \
  -fill '#222' -draw "circle 266,248 266,243" -draw "circle 294,248 294,243" \
  -font "$font" -pointsize 20 -fill '#333' -annotate +176+430 'answers to "Biscuit"' \
  -pointsize 17 -annotate +176+462 'if found, text Alice!' \
  "$tmp/al.png"
finish "$tmp/al.png" alice_lost_cat.jpg

# --- creators: what they post ---------------------------------------------
draw -size 480x640 gradient:'#f1dcb4'-'#d8b98a' \
  -fill 'rgba(70,170,150,0.85)' -draw "path 'M 120,220 C 150,190 210,200 200,250 C 190,290 130,290 120,220 Z'" \
  -fill 'rgba(90,140,200,0.8)' -draw "path 'M 280,300 C 320,270 370,300 350,340 C 330,380 270,360 280,300 Z'" \
  -fill 'rgba(180,220,200,0.85)' -draw "path 'M 180,420 C 200,390 260,400 250,440 C 240,480 170,470 180,420 Z'" \
  -fill 'rgba(255,255,255,0.6)' -draw "ellipse 150,225 12,6 0,360" -draw "ellipse 305,310 12,6 0,360" -draw "ellipse 205,420 10,5 0,360" \
  -fill 'rgba(140,110,70,0.35)' -draw "$(stars 300 480 640 5)" \
  "$tmp/j1.png"
finish "$tmp/j1.png" juniper_sea_glass.jpg

draw -size 480x640 gradient:'#ffb56b'-'#7c4a8c' \
  -fill '#2d2230' -draw "rectangle 0,0 40,640" -draw "rectangle 440,0 480,640" -draw "rectangle 0,470 480,640" \
  -fill '#3a2c3e' -draw "rectangle 0,470 480,490" \
  -fill '#1c1620' -draw "ellipse 240,430 70,50 0,360" -draw "circle 240,360 240,318" \
  -draw "polygon 206,340 212,292 236,326" -draw "polygon 244,326 268,292 274,340" \
  -stroke '#1c1620' -strokewidth 14 -fill none -draw "bezier 300,450 360,450 360,380 340,360" \
  "$tmp/j2.png"
finish "$tmp/j2.png" juniper_window_cat.jpg

sketch=()
for y in $(seq 80 32 600); do sketch+=(-draw "line 40,$y 440,$y"); done
draw -size 480x640 xc:'#fbfaf5' \
  -stroke 'rgba(120,160,210,0.35)' -strokewidth 1 "${sketch[@]}" \
  -stroke '#444' -strokewidth 3 -fill none \
  -draw "path 'M 240,110 C 180,110 160,170 170,220 L 190,260 L 290,260 L 310,220 C 320,170 300,110 240,110 Z'" \
  -draw "path 'M 190,260 L 150,330 L 180,480 L 300,480 L 330,330 L 290,260'" \
  -draw "line 200,200 280,200" -draw "line 170,330 310,330" \
  -stroke '#c0392b' -draw "line 340,160 420,120" -stroke none \
  -font "$font" -pointsize 18 -fill '#c0392b' -annotate +290+110 'visor: 3mm foam' \
  -fill '#444' -annotate +60+560 'knight, v2 - Sienna' \
  "$tmp/s1.png"
finish "$tmp/s1.png" sienna_sketch.jpg

draw -size 480x640 gradient:'#3b3f58'-'#15172a' \
  -fill 'rgba(255,255,255,0.08)' -draw "circle 240,300 240,60" \
  -fill '#9aa3b5' -draw "path 'M 240,120 C 170,120 150,190 160,250 L 185,300 L 295,300 L 320,250 C 330,190 310,120 240,120 Z'" \
  -fill '#1b1e2c' -draw "roundrectangle 180,210 300,236 8,8" \
  -fill 'rgba(255,255,255,0.5)' -draw "ellipse 200,160 18,30 20,200" \
  -fill '#7d8697' -draw "polygon 185,300 140,360 170,520 310,520 340,360 295,300" \
  -fill '#c0392b' -draw "polygon 240,330 270,380 240,450 210,380" \
  -fill '#d4af37' -draw "rectangle 150,520 330,536" \
  "$tmp/s2.png"
finish "$tmp/s2.png" sienna_knight.jpg

windows=()
for x in 30 170 330; do
  for y in $(seq 240 40 600); do
    if [ $(( (x + y) % 3 )) -ne 0 ]; then windows+=(-draw "rectangle $x,$y $(( x + 16 )),$(( y + 20 ))" -draw "rectangle $(( x + 34 )),$y $(( x + 50 )),$(( y + 20 ))"); fi
  done
done
draw -size 480x640 gradient:'#0c1428'-'#2b2f55' \
  -fill '#101522' -draw "rectangle 10,210 120,640" -draw "rectangle 150,160 280,640" -draw "rectangle 310,230 470,640" \
  -fill '#f7d27a' "${windows[@]}" \
  -fill '#1b1f2b' -draw "rectangle 0,600 480,640" \
  -fill 'rgba(255,220,140,0.35)' -draw "ellipse 240,615 200,10 0,360" \
  -fill '#eef2ff' -draw "circle 400,90 400,72" \
  "$tmp/o1.png"
finish "$tmp/o1.png" odette_windows.jpg

rain=()
for i in $(seq 0 60); do x=$(( i * 37 % 480 )); y=$(( i * 71 % 640 )); rain+=(-draw "line $x,$y $(( x - 6 )),$(( y + 24 ))"); done
draw -size 480x640 gradient:'#1a1024'-'#0a0a12' \
  -fill 'rgba(255,80,160,0.22)' -draw "roundrectangle 70,150 410,290 30,30" \
  -fill none -stroke '#ff5fa8' -strokewidth 6 -draw "roundrectangle 90,170 390,270 22,22" -stroke none \
  -font "$font_bold" -pointsize 46 -fill '#ffd1e8' -annotate +122+237 'OPEN LATE' \
  -fill 'rgba(255,95,168,0.25)' -draw "rectangle 0,470 480,640" \
  -fill 'rgba(255,210,230,0.35)' -draw "ellipse 240,520 150,12 0,360" \
  -stroke 'rgba(200,210,255,0.35)' -strokewidth 2 "${rain[@]}" -stroke none \
  "$tmp/o2.png"
finish "$tmp/o2.png" odette_neon.jpg

# --- developer scripts: labelled test cards --------------------------------
test_card() {  # FILE LABEL
  draw -size 480x640 xc:'#202020' \
    -fill '#c0c0c0' -draw "rectangle 0,0 68,400" -fill '#c0c000' -draw "rectangle 68,0 137,400" \
    -fill '#00c0c0' -draw "rectangle 137,0 205,400" -fill '#00c000' -draw "rectangle 205,0 274,400" \
    -fill '#c000c0' -draw "rectangle 274,0 342,400" -fill '#c00000' -draw "rectangle 342,0 411,400" \
    -fill '#0000c0' -draw "rectangle 411,0 480,400" \
    -fill none -stroke white -strokewidth 4 -draw "circle 240,200 240,60" -stroke none \
    -font "$font_bold" -pointsize 40 -fill white -gravity south -annotate +0+120 "$2" \
    -font "$font" -pointsize 20 -annotate +0+80 'developer test picture' \
    "$tmp/card.png"
  finish "$tmp/card.png" "$1"
}
test_card dev_card_unlock.jpg 'UNLOCKS'
test_card dev_card_no_unlock.jpg 'NO UNLOCK'
test_card dev_card_pixelated.jpg 'PIXELATED'
test_card dev_card_rosedrop.jpg 'CREATOR POST'

echo "pictures written under $out"
