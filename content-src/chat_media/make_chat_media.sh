#!/usr/bin/env bash
# Makes the pictures, voice messages and the video that the tutorial and the
# developers' test chat send. Run by hand after changing it (needs imagemagick,
# fonts-dejavu-core, espeak-ng and ffmpeg from scripts/install-deps.sh); its
# output is committed and the build never runs it.
#   content-src/chat_media/make_chat_media.sh [content-dir]
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
content="${1:-$here/../../content}"
images="$content/assets/images/chat"
audio="$content/assets/audio"
video="$content/assets/video"
mkdir -p "$images" "$audio" "$video"

font_bold=/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf
[ -f "$font_bold" ] || { echo "missing font $font_bold (install fonts-dejavu-core)" >&2; exit 1; }
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# picture FILE FROM TO CAPTION: a 540x720 photo-like gradient with a caption,
# small enough to ship (JPEG, no metadata, so reruns give the same bytes).
picture() {
  convert -size 540x720 "gradient:$2-$3" \
    \( -size 540x720 radial-gradient:'rgba(255,255,255,0.35)'-none \) -composite \
    -font "$font_bold" -pointsize 44 -fill white -stroke 'rgba(0,0,0,0.35)' -strokewidth 2 \
    -gravity center -annotate +0+0 "$4" \
    -strip -quality 78 "$1"
}

picture "$images/tutorial_sunset.jpg" '#ff9a5a' '#6a3093' 'Sunset'
picture "$images/dev_unlocked.jpg" '#2bc0e4' '#1d4350' 'img:'
picture "$images/dev_no_unlock.jpg" '#56ab2f' '#184d12' 'img-no-unlock:'
picture "$images/dev_pixelated.jpg" '#e96443' '#904e95' 'img-pixelated:'
picture "$images/dev_rosedrop_post.jpg" '#ff5f6d' '#ffc371' 'rd_add_img'

# voice FILE VOICE TEXT: espeak-ng speech as Ogg Vorbis, mono and quiet on space.
voice() {
  espeak-ng -v "$2" -s 150 -w "$work/voice.wav" "$3"
  ffmpeg -hide_banner -loglevel error -y -i "$work/voice.wav" -ac 1 -ar 22050 -c:a libvorbis -q:a 2 \
    -map_metadata -1 -fflags +bitexact "$1"
}

voice "$audio/tutorial_voice.ogg" en+f3 "Hi! This is a voice message. Tap play to hear it, and find it again in the gallery."
voice "$audio/dev_voice.ogg" en+m3 "Developer test voice message. One, two, three."
voice "$audio/dev_voice_no_unlock.ogg" en+f2 "This voice message does not unlock."

# The video: a short Theora clip with its stand-in picture and its own audio track.
ffmpeg -hide_banner -loglevel error -y -f lavfi -i "testsrc2=size=240x426:rate=15:duration=2" \
  -vf "drawtext=fontfile=$font_bold:text='ZEL video':fontsize=28:fontcolor=white:x=(w-tw)/2:y=h-80" \
  -c:v libtheora -q:v 2 -an -map_metadata -1 -fflags +bitexact "$video/dev_clip.ogv"
ffmpeg -hide_banner -loglevel error -y -i "$video/dev_clip.ogv" -frames:v 1 -q:v 5 -map_metadata -1 \
  -fflags +bitexact "$video/dev_clip_thumb.jpg"
espeak-ng -v en+m3 -s 150 -w "$work/clip.wav" "This is the video's own sound track."
ffmpeg -hide_banner -loglevel error -y -i "$work/clip.wav" -ac 1 -ar 22050 -c:a libvorbis -q:a 2 \
  -map_metadata -1 -fflags +bitexact "$video/dev_clip_audio.ogg"
