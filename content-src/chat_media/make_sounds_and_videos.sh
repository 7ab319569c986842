#!/usr/bin/env bash
# Records the voice messages (speech synthesis, then a small-speaker phone
# sound) and renders the short videos with their companion files: the
# thumbnail "<name>_thumb.jpg" shown in bubbles and gallery tiles, and the
# separate audio track "<name>_audio.ogg" that plays with the silent video.
#
# Run by hand after changing it (needs espeak-ng, sox, ffmpeg and imagemagick);
# its output is committed and the build never runs it.
#   content-src/chat_media/make_sounds_and_videos.sh [content-dir]
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
content="${1:-$here/../../content}"
audio="$content/assets/audio"
video="$content/assets/video"
mkdir -p "$audio" "$video"
for tool in espeak-ng sox ffmpeg convert; do
  command -v "$tool" >/dev/null || { echo "missing $tool" >&2; exit 1; }
done

# The video frames are laid out on a 270 x 480 grid and drawn 720 x 1280.
SCALE=2.666667
. "$here/scaled_draw.sh"

tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT

# bitexact keeps encoder names, dates and random stream serials out of the
# files, so a rerun without changes gives the same bytes.
exact=(-hide_banner -loglevel error -y)
exact_out=(-fflags +bitexact -flags:a +bitexact -flags:v +bitexact -map_metadata -1)

# voice FILE VOICE SPEED PITCH TEXT: one voice message, mono; a FILE ending in
# .mp3 is MP3 at 32 kbit/s, one ending in .ogg is Ogg Vorbis. The chats use
# both, so both decoders get played.
voice() {
  local file=$1 voice=$2 speed=$3 pitch=$4 text=$5
  espeak-ng -v "$voice" -s "$speed" -p "$pitch" -w "$tmp/raw.wav" "$text"
  # A phone's speaker: no deep bass, no sparkle, a short pause on both ends.
  sox -R "$tmp/raw.wav" -r 22050 -c 1 "$tmp/voice.wav" gain -4 highpass 180 lowpass 5200 \
    compand 0.02,0.2 -60,-60,-30,-14,0,-8 -6 pad 0.25 0.35 norm -2
  case "$file" in
    *.mp3) ffmpeg "${exact[@]}" -i "$tmp/voice.wav" -c:a libmp3lame -b:a 32k -ac 1 "${exact_out[@]}" "$audio/$file" ;;
    *.ogg) ffmpeg "${exact[@]}" -i "$tmp/voice.wav" -c:a libvorbis -q:a 1 -ac 1 "${exact_out[@]}" "$audio/$file" ;;
    *) echo "voice: $file is neither .mp3 nor .ogg" >&2; exit 1 ;;
  esac
}

voice tutorial_voice.ogg en-us+f3 150 55 \
  "Hi! This is a voice message. Tap play to hear it, and find it again in the gallery."
voice rachel_voice.mp3 en-us+f4 175 62 \
  "Bull says hi! Well, technically he said woof. Same thing. Okay, we are off to the park!"
voice mabel_voice.mp3 en-gb+f2 130 40 \
  "Hello dear, it's Mabel. Typing takes me ages, so I am talking into the telephone instead. Isn't that clever?"
voice amber_voice.mp3 en-gb+f5 150 50 \
  "It was a dark and stormy night. No, I am not reading you the whole book. Come by the shop and find out."
voice mabel_voice_2.mp3 en-gb+f2 130 40 \
  "Hello dear! The flower show is on Saturday and I can hardly sleep for thinking about it. Wish me luck. Or wish the flowers luck, they do all the work."
voice naomi_voice.mp3 en-us+f2 165 60 \
  "Shh. Listen. That's the tide pool at six in the morning. Little bubbles, the waves, and one crab, clicking away."
voice dev_voice.ogg en-us 160 50 \
  "Developer test voice message. This one unlocks. One, two, three."
voice dev_voice_no_unlock.mp3 en-us 160 50 \
  "Developer test voice message. This one does not unlock."

# waves_frames DIR: 48 frames (720 x 1280) of a wave rolling in under an evening sky.
# Each wave's outline starts on its own crest at the left edge: a corner
# there drawn back along the edge left a light line down the picture.
waves_frames() {
  local dir=$1 i shift y
  mkdir -p "$dir"
  for i in $(seq 0 47); do
    local pts1="" pts2=""
    for x in $(seq 0 12 276); do
      y=$(awk -v x="$x" -v i="$i" 'BEGIN { printf "%d", 300 + 10 * sin((x + i * 6) / 28.0) }')
      pts1+=" $x,$y"
      y=$(awk -v x="$x" -v i="$i" 'BEGIN { printf "%d", 360 + 14 * sin((x - i * 9) / 22.0) + (i % 48) }')
      pts2+=" $x,$y"
    done
    draw -size 270x240 gradient:'#ffb27a'-'#5a6fb0' -flip \
      \( -size 270x240 gradient:'#3f7fa8'-'#1d3d5e' \) -append \
      -fill '#ffe2a8' -draw "circle 200,212 200,192" \
      -fill '#2b6a8f' -draw "polygon 0,480$pts1 270,480" \
      -fill 'rgba(255,255,255,0.75)' -draw "polygon 0,480$pts2 270,480" \
      -fill '#e8d2a6' -draw "polygon 0,480 0,$(( 430 + i / 4 )) 270,$(( 410 + i / 4 )) 270,480" \
      "$dir/$(printf '%03d' "$i").png"
  done
}

# video NAME FRAMES_DIR AUDIO_WAV: the silent Theora video, its thumbnail
# (the first frame) and its audio track as Ogg Vorbis.
video() {
  local name=$1 frames=$2 track=$3
  ffmpeg "${exact[@]}" -framerate 12 -i "$frames/%03d.png" -an -c:v libtheora -q:v 6 -pix_fmt yuv420p "${exact_out[@]}" "$video/$name.ogv"
  convert "$frames/000.png" -strip -interlace none -sampling-factor 4:2:0 -quality 78 "$video/${name}_thumb.jpg"
  ffmpeg "${exact[@]}" -i "$track" -c:a libvorbis -q:a 1 -ac 1 "${exact_out[@]}" "$video/${name}_audio.ogg"
}

# naomi: waves on the beach, with surf.
waves_frames "$tmp/waves"
sox -R -n -r 22050 -c 1 "$tmp/surf.wav" synth 4 brownnoise tremolo 0.5 60 lowpass 1400 fade 0.3 4 0.4 norm -6
video naomi_waves "$tmp/waves" "$tmp/surf.wav"

# developer: a counting test pattern with a beep each second.
mkdir -p "$tmp/dev"
for i in $(seq 0 47); do
  draw -size 270x480 xc:'#202020' \
    -fill '#c0c000' -draw "rectangle 0,0 90,200" -fill '#00c0c0' -draw "rectangle 90,0 180,200" \
    -fill '#c000c0' -draw "rectangle 180,0 270,200" \
    -fill white -draw "rectangle $(( i * 5 )),220 $(( i * 5 + 30 )),250" \
    -font DejaVu-Sans-Bold -pointsize 64 -gravity center -annotate +0+80 "$(( i / 12 + 1 ))" \
    -pointsize 18 -annotate +0+170 'developer test video' \
    "$tmp/dev/$(printf '%03d' "$i").png"
done
sox -R -n -r 22050 -c 1 "$tmp/beeps.wav" synth 0.15 sine 880 pad 0 0.85 repeat 3 norm -8
video dev_clip "$tmp/dev" "$tmp/beeps.wav"

# meteor_frames DIR: 48 frames of a night sky over the hill, a shooting star
# crossing it from frame 12 on and its trail fading after.
meteor_frames() {
  local dir=$1 i stars
  mkdir -p "$dir"
  # The same sky every run: the stars come from a fixed seed.
  stars=$(awk 'BEGIN { srand(7); for (n = 0; n < 70; n++) {
    x = int(rand() * 270); y = int(rand() * 330); r = (rand() < 0.2) ? 1.4 : 0.8;
    printf " circle %d,%d %d,%.1f", x, y, x, y + r } }')
  for i in $(seq 0 47); do
    local -a streak=()
    if [ "$i" -ge 12 ] && [ "$i" -le 30 ]; then
      local t=$(( i - 12 )) hx hy tx ty alpha
      hx=$(( 40 + t * 9 )); hy=$(( 60 + t * 5 ))
      tx=$(( hx - 60 > 40 ? hx - 60 : 40 )); ty=$(( hy - 33 > 60 ? hy - 33 : 60 ))
      alpha=$(awk -v t="$t" 'BEGIN { a = t < 12 ? 0.95 : 0.95 - (t - 12) * 0.13; printf "%.2f", a < 0 ? 0 : a }')
      streak=(-stroke "rgba(255,245,210,$alpha)" -strokewidth 2.2 -draw "line $tx,$ty $hx,$hy" -stroke none
        -fill "rgba(255,255,240,$alpha)" -draw "circle $hx,$hy $hx,$(( hy + 2 ))")
    fi
    draw -size 270x480 gradient:'#0b1030'-'#2a2f5e' \
      -fill '#fffbe8' -draw "$stars" \
      "${streak[@]}" \
      -fill '#141a2c' -draw "path 'M 0,480 L 0,380 Q 80,330 150,360 Q 220,390 270,350 L 270,480 Z'" \
      -fill '#1f2740' -draw "ellipse 88,372 14,7 0,360" \
      "$dir/$(printf '%03d' "$i").png"
  done
}

# lilith: the meteor she filmed on the hill, with crickets.
meteor_frames "$tmp/meteor"
sox -R -n -r 22050 -c 1 "$tmp/crickets.wav" synth 4 sine 4400 tremolo 16 100 tremolo 0.9 80 \
  highpass 3000 gain -24 fade 0.3 4 0.4
sox -R -n -r 22050 -c 1 "$tmp/night.wav" synth 4 brownnoise gain -30 lowpass 500
sox -R -m "$tmp/crickets.wav" "$tmp/night.wav" "$tmp/hill.wav" norm -12
video lilith_meteor "$tmp/meteor" "$tmp/hill.wav"

# bull_frames DIR: 48 frames of a round brown bulldog trotting after a red ball
# across the park, legs in a four-step trot.
bull_frames() {
  local dir=$1 i x bx lift legs
  mkdir -p "$dir"
  for i in $(seq 0 47); do
    x=$(( 10 + i * 4 )); bx=$(( x + 95 + (i % 6) ))
    lift=$(( (i % 4) < 2 ? 3 : 0 ))
    if [ $(( i % 2 )) -eq 0 ]; then legs="line $(( x + 12 )),330 $(( x + 6 )),350 line $(( x + 48 )),330 $(( x + 54 )),350"
    else legs="line $(( x + 12 )),330 $(( x + 18 )),350 line $(( x + 48 )),330 $(( x + 42 )),350"; fi
    draw -size 270x240 gradient:'#9fd3f5'-'#e4f4ff' \
      \( -size 270x240 gradient:'#6dbb4a'-'#3f8a2c' \) -append \
      -fill '#ffffff' -draw "ellipse 60,70 26,10 0,360" -draw "ellipse 190,50 34,12 0,360" \
      -fill '#2f6b25' -draw "ellipse 220,235 60,22 0,360" \
      -fill '#d8312b' -draw "circle $bx,$(( 342 - (i % 6 < 3 ? i % 6 : 6 - i % 6) * 4 )) $bx,$(( 351 - (i % 6 < 3 ? i % 6 : 6 - i % 6) * 4 ))" \
      -stroke '#5a3a1e' -strokewidth 6 -draw "$legs" -stroke none \
      -fill '#9a6a3c' -draw "ellipse $(( x + 30 )),$(( 318 - lift )) 32,20 0,360" \
      -fill '#9a6a3c' -draw "circle $(( x + 64 )),$(( 300 - lift )) $(( x + 64 )),$(( 284 - lift ))" \
      -fill '#f1dcc0' -draw "ellipse $(( x + 72 )),$(( 306 - lift )) 9,6 0,360" \
      -fill '#5a3a1e' -draw "ellipse $(( x + 56 )),$(( 286 - lift )) 6,9 0,360" \
      -fill '#1b1b1b' -draw "circle $(( x + 68 )),$(( 296 - lift )) $(( x + 68 )),$(( 294 - lift ))" \
      -draw "circle $(( x + 77 )),$(( 304 - lift )) $(( x + 77 )),$(( 302 - lift ))" \
      "$dir/$(printf '%03d' "$i").png"
  done
}

# rachel: Bull's part of the Sunday run, with park birds and two happy barks.
bull_frames "$tmp/bull"
sox -R -n -r 22050 -c 1 "$tmp/birds.wav" synth 0.12 sine 2600-3400 pad 0.5 0.38 repeat 3 gain -22
sox -R -n -r 22050 -c 1 "$tmp/bark.wav" synth 0.14 square 220-160 lowpass 900 fade q 0.01 0.14 0.08 \
  pad 1.2 0.5 repeat 1 gain -10
sox -R -n -r 22050 -c 1 "$tmp/park.wav" synth 4 pinknoise gain -34 lowpass 1200
sox -R -m "$tmp/birds.wav" "$tmp/bark.wav" "$tmp/park.wav" "$tmp/run.wav" trim 0 4 norm -10
video rachel_bull_run "$tmp/bull" "$tmp/run.wav"

echo "voice messages written under $audio, videos under $video"
