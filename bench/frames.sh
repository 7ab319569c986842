#!/usr/bin/env bash
# Frame times of the real game in a real window, as a player's session makes
# them: the game runs on a private X display with --frame-stats, and this
# script plays it with the mouse and the keyboard (xdotool):
#  - long chat: a chat of ENTRIES entries opened, then scrolled up and back
#    down with the wheel;
#  - instant chat: Rachel's chat at the Instant speed, every line and choice
#    taken as fast as the keys come;
#  - gallery: the gallery of what that chat unlocked, a picture and a voice
#    message opened in the viewer, and the video of Naomi's chat played.
# For each it prints the frames after the first (the window's set-up): p50,
# p99 and the longest frame time, how many took over 16 ms, and when those
# were, as JSON. Needs Xvfb and xdotool (scripts/install-deps.sh).
# Usage: bench/frames.sh [entries]   ZEL_BENCH_BUILD names another Release tree.
set -euo pipefail
cd "$(dirname "$0")/.."
entries=${1:-20000}
build=${ZEL_BENCH_BUILD:-build/bench}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZEL_BUILD_BENCH=ON -DZEL_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --parallel "$(nproc)" --target zel-phone long_chat >/dev/null
game="$build/app/zel-phone"
data=$(mktemp -d)
pid=
xvfb=
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null; rm -rf "$data"' EXIT

display=":$((100 + RANDOM % 800))"
Xvfb "$display" -screen 0 1080x1920x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
sleep 1
export DISPLAY=$display QT_QPA_PLATFORM=xcb

# Starts the game on save $1 with the rest as its arguments; waits for its window.
start_game() {
  "$game" --asset-root "$PWD/content" --user-data-dir "$1" --downloads-dir "$data/downloads" "${@:2}" \
    >>"$data/game.log" 2>&1 &
  pid=$!
  for _ in $(seq 100); do
    window=$(xdotool search --pid "$pid" --onlyvisible --name 'ZEL Phone' 2>/dev/null | head -1 || true)
    [ -n "$window" ] && break
    sleep 0.1
  done
  if [ -z "$window" ]; then
    echo "frames.sh: the game showed no window" >&2
    exit 1
  fi
  eval "$(xdotool getwindowgeometry --shell "$window")"
  # The middle of the window, where the chat's bubbles are.
  cx=$((X + WIDTH / 2))
  cy=$((Y + HEIGHT / 2))
  sleep 1.5
}
stop_game() {
  kill -TERM "$pid"
  wait "$pid" 2>/dev/null || true
  pid=
}
click_at() {  # fractions of the window's width and height
  xdotool mousemove "$(python3 -c "print(int($X + $WIDTH * $1))")" "$(python3 -c "print(int($Y + $HEIGHT * $2))")" \
    click 1
}

# A save the game has made itself (one without its version is started afresh).
start_game "$data/fresh"
for _ in $(seq 100); do
  [ -f "$data/fresh/save_info" ] && break
  sleep 0.1
done
stop_game

cp -r "$data/fresh" "$data/long"
"$build/bench/long_chat" "$PWD/content" "$data/long" alice asset://assets/dialogue/alice_chapter_1.dialogue \
  "$entries"
start_game "$data/long" --open-chat alice --frame-stats "$data/long_chat.json"
xdotool mousemove "$cx" "$cy"
for _ in $(seq 3); do
  xdotool click --repeat 60 --delay 25 4
  xdotool click --repeat 60 --delay 25 5
done
sleep 0.5
stop_game

cp -r "$data/fresh" "$data/instant"
printf '{\n\t"chat_speed": "instant"\n}\n' >"$data/instant/virtualphone/settings"
start_game "$data/instant" --open-chat rachel --frame-stats "$data/instant_chat.json"
xdotool mousemove "$cx" "$cy"
# Space takes the continue control, 1 the first response; a hold stops both.
for _ in $(seq 40); do
  xdotool key --delay 60 1 space
done
sleep 0.5
stop_game

cp -r "$data/instant" "$data/media"
start_game "$data/media" --open-chat naomi
for _ in $(seq 25); do
  xdotool key --delay 60 1 space
done
stop_game
start_game "$data/media" --open asset://scenes/gallery/gallery --frame-stats "$data/gallery.json"
# The first tiles of the grid, then the viewer's close by Escape.
for tile in "0.2 0.3" "0.5 0.3" "0.8 0.3" "0.2 0.5"; do
  # shellcheck disable=SC2086
  click_at $tile
  sleep 1.5
  xdotool key Escape
  sleep 0.5
done
stop_game

python3 - "$data" <<'PY'
import json, sys
data = sys.argv[1]
report = {}
for run in ("long_chat", "instant_chat", "gallery"):
    try:
        d = json.load(open(f"{data}/{run}.json"))
    except OSError:
        report[run] = "no frame file"
        continue
    s = d["summary_after_first_frame"]
    late = [f for f in d["frames"][1:] if f[1] > 16.0]
    report[run] = {
        "frames": s["frames"], "p50_ms": s["p50_ms"], "p99_ms": s["p99_ms"], "max_ms": s["max_ms"],
        "over_16_ms": s["over_16_ms"], "first_frame_ms": d["frames"][0][1] if d["frames"] else None,
        "late_frames_at_ms": [[round(a), round(t, 1)] for a, t in late][:20],
        "longest_stalls_ms": [[round(a), round(t, 1)] for a, t in d["longest_stalls"][:5]],
    }
print(json.dumps(report, indent=1))
PY
