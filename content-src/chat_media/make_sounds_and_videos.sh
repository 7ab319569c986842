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
      -fill '#2b6a8f' -draw "polygon 0,480 0,300$pts1 270,300 270,480" \
      -fill 'rgba(255,255,255,0.75)' -draw "polygon 0,480 0,360$pts2 270,360 270,480" \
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

echo "voice messages written under $audio, videos under $video"
