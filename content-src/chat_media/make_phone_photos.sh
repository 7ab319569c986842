#!/usr/bin/env bash
# Draws the newer chat pictures (those creators post in their creator-app
# chats, and Naomi's beach clean-up) at phone-camera size (1080 x 1440,
# portrait): small scenes of gradients and shapes, finished like phone photos
# (soft focus, a little vignette).
#
# Run by hand after changing it (needs imagemagick); its output is committed
# and the build never runs it.
#   content-src/chat_media/make_phone_photos.sh [content-dir]
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
content="${1:-$here/../../content}"
out="$content/assets/images/chat"
mkdir -p "$out"

tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT

W=1080
H=1440

# finish SRC DEST: the phone-camera look, then a JPEG without metadata so that
# a rerun without changes gives the same bytes.
finish() {
  convert "$1" -blur 0x1.2 \
    \( -size ${W}x${H} radial-gradient:'rgba(0,0,0,0)'-'rgba(0,0,0,0.5)' \) -compose multiply -composite \
    -strip -interlace none -sampling-factor 4:2:0 -quality 70 "$out/$2"
}

# dots N SEED COLOUR R: N discs of radius up to R scattered over the frame.
dots() {
  awk -v n="$1" -v seed="$2" -v w=$W -v h=$H -v r="$4" 'BEGIN {
    srand(seed)
    for (i = 0; i < n; i++) {
      x = int(rand() * w); y = int(rand() * h); s = 1 + int(rand() * r)
      printf "circle %d,%d %d,%d ", x, y, x + s, y
    }
  }'
}

# --- juniper: a rock pool at low tide, a starfish and a crab -----------------
convert -size ${W}x${H} gradient:'#7fd3e6'-'#1e6f8a' \
  -fill '#6b5b4b' -draw "ellipse 540,1500 760,520 180,360" \
  -fill '#2b8fa8' -draw "ellipse 540,980 380,230 0,360" \
  -fill 'rgba(255,255,255,0.25)' -draw "ellipse 470,900 160,40 0,360" \
  -fill '#ff8a5c' -draw "polygon 540,850 565,930 650,930 580,980 610,1060 540,1010 470,1060 500,980 430,930 515,930" \
  -fill '#d94b3a' -draw "ellipse 760,1160 60,38 0,360" \
  -stroke '#d94b3a' -strokewidth 10 -draw "line 710,1150 670,1120" -draw "line 810,1150 850,1120" -stroke none \
  -fill 'rgba(255,255,255,0.5)' -draw "$(dots 60 3 x 4)" \
  "$tmp/j1.png"
finish "$tmp/j1.png" juniper_tide_pool.jpg

# --- juniper: driftwood on the sand at dusk ---------------------------------
convert -size ${W}x900 gradient:'#f6b08a'-'#7a5ea8' -flip \
  \( -size ${W}x540 gradient:'#e7cfa3'-'#b89466' \) -append \
  -fill '#ffd9a0' -draw "circle 780,700 780,620" \
  -fill 'rgba(40,60,110,0.6)' -draw "rectangle 0,860 1080,905" \
  -fill '#8a6a4a' -draw "roundrectangle 160,1080 900,1150 35,35" \
  -fill '#6f523a' -draw "polygon 700,1090 880,960 905,985 740,1120" \
  -fill '#a0805f' -draw "roundrectangle 220,1095 840,1112 8,8" \
  -fill 'rgba(255,255,255,0.35)' -draw "$(dots 40 5 x 3)" \
  "$tmp/j2.png"
finish "$tmp/j2.png" juniper_driftwood.jpg

# --- sienna: the knight's helmet on the workbench ---------------------------
convert -size ${W}x${H} gradient:'#3a2a24'-'#1a1210' \
  -fill '#6b4a32' -draw "rectangle 0,1080 1080,1440" \
  -fill 'rgba(255,200,120,0.18)' -draw "circle 540,420 540,40" \
  -fill '#b8c0c8' -draw "path 'M 360,1060 L 360,620 Q 360,380 540,380 Q 720,380 720,620 L 720,1060 Z'" \
  -fill '#8a939c' -draw "rectangle 380,700 700,740" \
  -fill '#1a1210' -draw "rectangle 420,760 660,790" \
  -fill '#d94b3a' -draw "path 'M 540,380 Q 620,250 700,300 Q 630,330 560,400 Z'" \
  -fill '#f2e3c8' -draw "roundrectangle 760,1150 960,1190 10,10" \
  -fill '#4a8fd8' -draw "roundrectangle 120,1160 300,1220 14,14" \
  "$tmp/s1.png"
finish "$tmp/s1.png" sienna_helmet.jpg

# --- sienna: the costume fair, the knight among the crowd -------------------
convert -size ${W}x${H} gradient:'#ffd36e'-'#e0603a' \
  -fill 'rgba(255,255,255,0.8)' -draw "$(dots 90 9 x 6)" \
  -fill '#7a2e6a' -draw "rectangle 0,1100 1080,1440" \
  -fill '#9aa3ad' -draw "path 'M 430,1100 L 430,760 Q 430,560 540,560 Q 650,560 650,760 L 650,1100 Z'" \
  -fill '#1a1210' -draw "rectangle 470,700 610,725" \
  -fill '#d94b3a' -draw "path 'M 540,560 Q 600,460 660,500 Q 610,520 560,580 Z'" \
  -fill '#3d2a6a' -draw "circle 190,1010 190,930" -draw "rectangle 110,1010 270,1300" \
  -fill '#2a6a5a' -draw "circle 890,1000 890,915" -draw "rectangle 805,1000 975,1300" \
  -fill '#ffffff' -draw "roundrectangle 300,180 780,300 30,30" \
  -fill '#e0603a' -draw "roundrectangle 330,210 750,270 20,20" \
  "$tmp/s2.png"
finish "$tmp/s2.png" sienna_fair.jpg

# --- odette: a bridge's lamps doubled in the river --------------------------
convert -size ${W}x${H} gradient:'#0c1330'-'#1d2b55' \
  -fill 'rgba(255,255,255,0.7)' -draw "$(dots 70 13 x 2)" \
  -fill '#05070f' -draw "path 'M 0,820 Q 540,560 1080,820 L 1080,880 Q 540,640 0,880 Z'" \
  -fill '#05070f' -draw "rectangle 0,860 1080,900" \
  -fill '#0f1a3a' -draw "rectangle 0,900 1080,1440" \
  -fill '#ffd27a' -draw "circle 160,770 160,756" -draw "circle 360,700 360,686" -draw "circle 540,676 540,662" \
  -draw "circle 720,700 720,686" -draw "circle 920,770 920,756" \
  -fill 'rgba(255,210,122,0.35)' -draw "rectangle 150,940 170,1180" -draw "rectangle 350,960 370,1120" \
  -draw "rectangle 530,950 550,1220" -draw "rectangle 710,960 730,1120" -draw "rectangle 910,940 930,1180" \
  "$tmp/o1.png"
finish "$tmp/o1.png" odette_bridge.jpg

# --- odette: the bakery's window at four in the morning ---------------------
convert -size ${W}x${H} gradient:'#141a2e'-'#06080f' \
  -fill '#2a2230' -draw "rectangle 140,360 940,1240" \
  -fill '#ffcf7a' -draw "rectangle 220,480 860,1000" \
  -fill '#c8803a' -draw "ellipse 360,900 90,45 0,360" -draw "ellipse 560,910 100,48 0,360" -draw "ellipse 740,900 80,42 0,360" \
  -fill '#e8a85a' -draw "ellipse 440,820 70,35 0,360" -draw "ellipse 660,820 75,36 0,360" \
  -fill '#2a2230' -draw "rectangle 536,480 544,1000" \
  -fill '#f2e3c8' -draw "roundrectangle 300,400 780,450 12,12" \
  -fill 'rgba(255,207,122,0.25)' -draw "polygon 220,1000 860,1000 1000,1440 80,1440" \
  "$tmp/o2.png"
finish "$tmp/o2.png" odette_bakery.jpg

# --- naomi: the day's bags on the beach, and the seagull who stayed ---------
convert -size ${W}x760 gradient:'#9fd8f0'-'#e9f4f8' \
  \( -size ${W}x120 gradient:'#2f86b0'-'#4aa3c8' \) \
  \( -size ${W}x560 gradient:'#e9d6ae'-'#cdb283' \) -append \
  -fill 'rgba(255,255,255,0.7)' -draw "rectangle 0,872 1080,886" \
  -fill '#3b4a5a' -draw "ellipse 300,1150 120,140 0,360" -draw "ellipse 520,1180 130,120 0,360" \
  -fill '#2e3b48' -draw "ellipse 410,1010 110,120 0,360" -draw "ellipse 700,1190 110,110 0,360" \
  -fill '#f2f2f2' -draw "polygon 410,895 430,870 440,900" -draw "polygon 520,1065 540,1045 548,1070" \
  -fill '#ffffff' -draw "ellipse 880,1040 46,30 0,360" -draw "circle 915,1008 915,990" \
  -fill '#9aa3ad' -draw "polygon 850,1030 800,1010 860,1050" \
  -fill '#f0a030' -draw "polygon 930,1005 960,1010 930,1015" \
  -fill '#222222' -draw "circle 920,1003 920,999" \
  -stroke '#d08a2a' -strokewidth 5 -draw "line 875,1068 872,1100" -draw "line 890,1068 893,1100" -stroke none \
  "$tmp/n1.png"
finish "$tmp/n1.png" naomi_clean_up.jpg
