#!/usr/bin/env bash
# Makes the phone's three short sounds (assets/sounds/): a soft drop when a
# message arrives in the open chat, a two-note chime for a banner, and a
# quick rising swish when the player's reply is sent. All are synthesised,
# under half a second, and quiet by design: they sit under the Settings
# volume, like voice messages and videos.
#
# Run by hand after changing it (needs sox and ffmpeg); its output is
# committed and the build never runs it.
#   content-src/chat_media/make_phone_sounds.sh [content-dir]
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
content="${1:-$here/../../content}"
sounds="$content/assets/sounds"
mkdir -p "$sounds"
for tool in sox ffmpeg; do
  command -v "$tool" >/dev/null || { echo "missing $tool" >&2; exit 1; }
done

tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT

# bitexact keeps encoder names, dates and random stream serials out of the
# files, so a rerun without changes gives the same bytes.
exact=(-hide_banner -loglevel error -y)
exact_out=(-fflags +bitexact -flags:a +bitexact -map_metadata -1)

# ogg WAV NAME: the mono Ogg Vorbis file the game plays.
ogg() {
  ffmpeg "${exact[@]}" -i "$1" -c:a libvorbis -q:a 2 -ac 1 "${exact_out[@]}" "$sounds/$2.ogg"
}

# message: a round drop, a high note falling a fifth, soft at both ends.
sox -R -n -r 22050 -c 1 "$tmp/message.wav" synth 0.16 sine 1320-880 \
  fade q 0.005 0.16 0.12 gain -n -14
ogg "$tmp/message.wav" message

# banner: two bell-like notes, the second a major third above, each ringing out.
sox -R -n -r 22050 -c 1 "$tmp/note1.wav" synth 0.32 sine 1046.5 sine 2093 fade q 0.004 0.32 0.3 gain -n -3
sox -R -n -r 22050 -c 1 "$tmp/note2.wav" synth 0.36 sine 1318.5 sine 2637 fade q 0.004 0.36 0.34 gain -n -3
sox -R "$tmp/note2.wav" "$tmp/note2_late.wav" pad 0.11 0
sox -R -m "$tmp/note1.wav" "$tmp/note2_late.wav" "$tmp/banner.wav" gain -n -15
ogg "$tmp/banner.wav" banner

# sent: a short swish, filtered noise that rises and fades.
sox -R -n -r 22050 -c 1 "$tmp/sent.wav" synth 0.2 pinknoise sinc 1200-4200 \
  fade q 0.05 0.2 0.14 gain -n -18
ogg "$tmp/sent.wav" sent

echo "sounds written under $sounds"
