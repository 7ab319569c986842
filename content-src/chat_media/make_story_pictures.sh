#!/usr/bin/env bash
# Draws the pictures of the characters' second chapters (the Mill Street fair
# week) at the size a phone shows full screen: 1080x1440 portrait or
# 1440x1080 landscape. Each scene is drawn in half-size coordinates and scaled
# by the "affine" at the start of its drawing, so the shapes stay sharp.
#
# Run by hand after changing it (needs imagemagick and fonts-dejavu-core); its
# output is committed and the build never runs it.
#   content-src/chat_media/make_story_pictures.sh [content-dir]
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
content="${1:-$here/../../content}"
out="$content/assets/images/chat"
mkdir -p "$out"

font_bold=/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf
[ -f "$font_bold" ] || { echo "missing font $font_bold (install fonts-dejavu-core)" >&2; exit 1; }

x2="affine 2,0,0,2,0,0"

# stars N W H SEED: N small dots scattered over W x H (half-size), the same every run.
stars() {
  awk -v n="$1" -v w="$2" -v h="$3" -v seed="$4" 'BEGIN {
    srand(seed)
    for (i = 0; i < n; i++) {
      x = int(rand() * w); y = int(rand() * h); r = (rand() < 0.15) ? 2 : 1
      printf "circle %d,%d %d,%d ", x, y, x + r, y
    }
  }'
}

# finish SRC DEST: the phone-camera look, then a JPEG without metadata so that
# a rerun without changes gives the same bytes.
finish() {
  local src=$1 dest=$2 size
  size=$(identify -format '%wx%h' "$src")
  convert "$src" -blur 0x0.8 \
    \( -size "$size" radial-gradient:'rgba(0,0,0,0)'-'rgba(0,0,0,0.5)' \) -compose multiply -composite \
    -strip -interlace none -sampling-factor 4:2:0 -quality 78 "$out/$dest"
  rm -f "$src"
}

tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT

# --- cathryn: three test cakes on the counter, portrait ---------------------
convert -size 1080x1440 gradient:'#f3e3cf'-'#d9bf9f' \
  -draw "$x2 fill '#7a4e32' rectangle 0,470 540,720" \
  -draw "$x2 fill 'rgba(0,0,0,0.18)' rectangle 0,470 540,480" \
  -draw "$x2 fill '#ffffff' ellipse 110,470 95,22 0,360 fill '#f6df6b' rectangle 40,380 180,465 fill '#fff8e0' polygon 40,380 180,380 180,400 160,395 140,410 120,396 100,412 80,396 60,408 40,396" \
  -draw "$x2 fill '#ffffff' ellipse 270,470 95,22 0,360 fill '#4a2a18' rectangle 200,350 340,465 fill '#6b3d22' rectangle 200,395 340,405 fill '#6b3d22' rectangle 200,430 340,440 fill '#2e190e' rectangle 200,340 340,352 fill '#c0392b' circle 270,330 270,318" \
  -draw "$x2 fill '#ffffff' ellipse 430,470 95,22 0,360 fill '#c9833f' rectangle 360,370 500,465 fill '#fbf3e4' rectangle 360,410 500,422 fill '#fbf3e4' rectangle 360,358 500,372 fill '#8b5a2b' circle 395,352 395,344 fill '#8b5a2b' circle 430,352 430,344 fill '#8b5a2b' circle 465,352 465,344 fill '#e67e22' polygon 428,300 438,300 433,340" \
  -draw "$x2 stroke '#6b4a2a' stroke-width 2 line 110,330 110,380 line 270,270 270,318 line 430,270 430,300" \
  -draw "$x2 stroke none fill '#ffffff' rectangle 110,330 165,352 rectangle 270,270 325,292 rectangle 430,270 485,292" \
  -font "$font_bold" -pointsize 22 -fill '#6b4a2a' -annotate +232+690 'lemon' -annotate +552+570 'choc' -annotate +872+570 'carrot' \
  "$tmp/a.png"
finish "$tmp/a.png" cathryn_test_cakes.jpg

# --- rachel: three costumes for Bull on the floor, landscape ----------------
convert -size 1440x1080 gradient:'#c9d6df'-'#93a7b5' \
  -draw "$x2 fill '#b08d6a' rectangle 0,330 720,540" \
  -draw "$x2 fill 'rgba(0,0,0,0.12)' rectangle 0,330 720,340" \
  -draw "$x2 fill '#d62828' polygon 60,250 200,250 240,470 20,470 fill '#f7b32b' polygon 105,330 155,330 130,380 fill '#9b1d1d' rectangle 60,240 200,258" \
  -draw "$x2 fill '#1d1d1d' ellipse 360,380 110,75 0,360 fill '#f4c430' rectangle 275,320 305,440 rectangle 335,306 365,455 rectangle 395,306 425,455 fill 'rgba(255,255,255,0.75)' ellipse 320,300 45,28 0,360 ellipse 400,300 45,28 0,360 stroke '#1d1d1d' stroke-width 4 line 340,250 320,210 line 380,250 400,210 stroke none fill '#1d1d1d' circle 320,210 320,202 circle 400,210 400,202" \
  -draw "$x2 fill '#f1c40f' polygon 520,430 660,430 680,320 630,370 590,300 550,370 500,320 fill '#e74c3c' circle 590,395 590,383 fill '#3498db' circle 545,410 545,402 circle 635,410 635,402 fill '#fff3b0' circle 500,320 500,312 circle 590,300 590,292 circle 680,320 680,312" \
  "$tmp/b.png"
finish "$tmp/b.png" rachel_bull_costumes.jpg

# --- polly: the colander lamp on a teapot, dots of light, portrait ----------
dots=$(awk 'BEGIN { srand(7); for (i = 0; i < 70; i++) { x = int(rand()*540); y = int(rand()*300); printf "circle %d,%d %d,%d ", x, y, x+3, y } }')
convert -size 1080x1440 gradient:'#2b2440'-'#14111f' \
  -draw "$x2 fill 'rgba(255,236,170,0.55)' $dots" \
  -draw "$x2 fill 'rgba(255,230,150,0.18)' circle 270,360 270,180" \
  -draw "$x2 fill '#5a4634' rectangle 0,600 540,720" \
  -draw "$x2 fill '#e8e1d6' ellipse 270,560 80,60 0,360 fill '#e8e1d6' rectangle 250,480 290,505 fill '#d9d1c4' ellipse 270,600 70,12 0,360 stroke '#e8e1d6' stroke-width 12 fill none arc 330,520 390,590 270,90 stroke none fill '#e8e1d6' polygon 195,545 150,520 160,512 205,532" \
  -draw "$x2 fill '#fff2c4' ellipse 270,470 34,20 0,360" \
  -draw "$x2 fill '#c9ccd1' polygon 170,470 370,470 330,370 210,370 fill '#aeb3ba' ellipse 270,370 60,14 0,360" \
  -draw "$x2 fill '#fff6cf' circle 215,450 215,445 circle 245,450 245,445 circle 275,450 275,445 circle 305,450 305,445 circle 335,450 335,445 circle 225,420 225,415 circle 255,420 255,415 circle 285,420 285,415 circle 315,420 315,415 circle 240,392 240,388 circle 270,392 270,388 circle 300,392 300,388" \
  "$tmp/c.png"
finish "$tmp/c.png" polly_colander_lamp.jpg

# --- mabel: Duchess the rose and the Red Giants, landscape ------------------
convert -size 1440x1080 gradient:'#bfe3c0'-'#7fb77e' \
  -draw "$x2 fill '#e9dcc5' rectangle 0,360 720,540 fill 'rgba(0,0,0,0.1)' rectangle 0,360 720,368" \
  -draw "$x2 fill '#3f7d3a' rectangle 176,200 184,420 fill '#4f9a48' ellipse 150,300 30,12 30,210 ellipse 212,330 30,12 -30,150" \
  -draw "$x2 fill '#c2185b' circle 180,170 180,105 fill '#e91e63' circle 180,165 180,120 fill '#f06292' circle 180,160 180,135 fill '#f8bbd0' circle 180,158 180,147" \
  -draw "$x2 fill '#8d6e63' polygon 140,420 220,420 210,470 150,470" \
  -draw "$x2 fill 'rgba(0,0,0,0.2)' ellipse 470,470 160,18 0,360 fill '#c62828' circle 400,410 400,345 fill '#d32f2f' circle 540,400 540,325 fill '#e53935' circle 470,440 470,385" \
  -draw "$x2 fill '#2e7d32' polygon 400,348 385,330 400,338 415,328 410,345 polygon 540,328 522,305 540,318 560,305 552,326 polygon 470,388 455,372 470,378 485,370 480,386" \
  -draw "$x2 fill 'rgba(255,255,255,0.45)' ellipse 380,390 14,8 0,360 ellipse 515,375 16,9 0,360" \
  "$tmp/d.png"
finish "$tmp/d.png" mabel_rose_and_tomatoes.jpg

# --- amber: books wrapped for a blind date, portrait -----------------------
convert -size 1080x1440 gradient:'#f1e7d6'-'#cdb797' \
  -draw "$x2 fill '#6d4c36' rectangle 0,560 540,720" \
  -draw "$x2 fill '#b98b5e' rectangle 90,440 450,560 fill '#a87b50' rectangle 120,330 420,440 fill '#c49a6c' rectangle 150,220 400,330" \
  -draw "$x2 fill 'rgba(0,0,0,0.15)' rectangle 90,552 450,560 rectangle 120,432 420,440 rectangle 150,322 400,330" \
  -draw "$x2 stroke '#f6efe2' stroke-width 4 line 270,440 270,560 line 90,500 450,500 line 270,330 270,440 line 120,385 420,385 line 275,220 275,330 line 150,275 400,275" \
  -draw "$x2 stroke '#c0392b' stroke-width 3 fill none ellipse 270,220 18,10 0,360" \
  -font "$font_bold" -pointsize 44 -fill '#5b3a22' -annotate +260+1080 '?' -annotate +740+1080 '?' -annotate +330+850 '?' -annotate +680+850 '?' -annotate +380+630 '?' -annotate +640+630 '?' \
  "$tmp/e.png"
finish "$tmp/e.png" amber_blind_date_books.jpg

# --- naomi: a tide pool with a crab and a starfish, landscape ---------------
convert -size 1440x1080 gradient:'#9fb4bf'-'#5f7682' \
  -draw "$x2 fill '#6f6a66' ellipse 120,120 180,110 0,360 ellipse 620,90 200,110 0,360 ellipse 90,470 170,110 0,360 ellipse 640,480 180,120 0,360" \
  -draw "$x2 fill '#1f6f7a' ellipse 360,280 260,150 0,360 fill '#2f8f95' ellipse 360,270 230,125 0,360 fill 'rgba(255,255,255,0.18)' ellipse 300,220 90,25 -10,350" \
  -draw "$x2 fill '#2e6b3a' ellipse 200,330 14,50 0,360 ellipse 225,345 12,44 0,360 ellipse 520,210 12,40 0,360" \
  -draw "$x2 fill '#e76f51' polygon 430,330 442,300 455,330 478,318 462,342 475,368 450,358 438,380 430,356 405,360 420,340 405,320" \
  -draw "$x2 fill '#f28c28' ellipse 300,330 34,22 0,360 stroke '#f28c28' stroke-width 5 line 270,330 250,315 line 330,330 350,315 line 275,342 258,356 line 325,342 342,356 stroke none fill '#f28c28' circle 250,312 250,302 circle 350,312 350,302 fill '#1d1d1d' circle 290,318 290,314 circle 310,318 310,314" \
  "$tmp/f.png"
finish "$tmp/f.png" naomi_tide_pool.jpg

# --- lilith: a shooting star over the hill and the oak, portrait ------------
convert -size 1080x1440 gradient:'#04050d'-'#1f2b52' \
  -draw "$x2 fill 'rgba(255,255,255,0.85)' $(stars 160 540 560 23)" \
  -draw "$x2 stroke 'rgba(255,255,255,0.25)' stroke-width 6 line 150,140 370,260 stroke 'rgba(255,255,255,0.6)' stroke-width 3 line 190,162 370,260 stroke '#ffffff' stroke-width 2 line 260,200 370,260 stroke none fill '#ffffff' circle 370,260 370,255" \
  -draw "$x2 fill '#0b0f1c' ellipse 270,760 420,200 0,360" \
  -draw "$x2 fill '#0b0f1c' rectangle 400,470 414,580 circle 407,450 407,400 circle 370,470 370,438 circle 445,470 445,438" \
  -draw "$x2 fill 'rgba(255,214,120,0.9)' circle 120,600 120,597 circle 150,612 150,609 circle 90,618 90,615" \
  "$tmp/g.png"
finish "$tmp/g.png" lilith_meteor.jpg

echo "wrote the second chapters' pictures to $out"
