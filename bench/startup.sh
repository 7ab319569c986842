#!/usr/bin/env bash
# Whole-process start-up figures of the game against a minimal Qt Widgets
# window, in one run on a private X display:
#  - time from process start to the first painted frame (median of N runs of
#    each, taking turns so that a change in the machine's load falls on all
#    alike; each program is told when it was started, as the kernel keeps a
#    process's start time only in 10 ms ticks), and whether every run of the game mapped its window with the
#    start screen already in it. The minimal window opens at the size the game
#    opened at on this display, since filling the first frame costs by area;
#    it is also timed at the game's unscaled 540x960, the figure earlier runs
#    of this script gave,
#  - resident memory while each sits still (the game on its start screen),
#  - CPU used while the game sits still on its home screen.
# Chat mode (--chat NAME) times instead the first frame of the game started
# straight into a conversation (--open-chat NAME --quit-after-first-frame),
# once on a fresh save and once with a chat of 20,000 entries (ZEL_BENCH_ENTRIES,
# written over ZEL_BENCH_SCRIPT, by default the chat's first chapter), taking
# turns with the start screen, and gives both against it.
# Needs Xvfb (apt-get install xvfb). Usage: bench/startup.sh [--chat NAME] [runs]
# ZEL_BENCH_BUILD names another build tree to measure (one without a CMake
# cache, such as a copy of an older build's programs, is taken as it is).
# ZEL_BENCH_BASELINE names a second one (taken as it is) whose game's first
# frame is timed in the same turns, for an old-against-new figure from one run.
set -euo pipefail
cd "$(dirname "$0")/.."
chat=
if [ "${1:-}" = --chat ]; then
  chat=${2:?"--chat needs a chat name"}
  shift 2
fi
runs=${1:-40}
build=${ZEL_BENCH_BUILD:-build/bench}
if [ -f "$build/CMakeCache.txt" ] || [ "$build" = build/bench ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZEL_BUILD_BENCH=ON -DZEL_BUILD_TESTS=OFF >/dev/null
  cmake --build "$build" --parallel "$(nproc)" --target zel-phone minimal_window long_chat >/dev/null
fi
game="$build/app/zel-phone"
minimal="$build/bench/minimal_window"
data=$(mktemp -d)
trap 'kill "$xvfb" 2>/dev/null || true; rm -rf "$data"' EXIT

display=":$((100 + RANDOM % 800))"
Xvfb "$display" -screen 0 1080x1920x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
sleep 1
export DISPLAY=$display QT_QPA_PLATFORM=xcb

first_frame() {  # prints the milliseconds the program reported
  sed -n 's/^INFO: first frame painted after \([0-9.]*\) ms$/\1/p'
}
median() { sort -n | awk '{a[NR]=$1} END {print (NR%2 ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2)}'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.2f", a / b}'; }

if [ -n "$chat" ]; then
  entries=${ZEL_BENCH_ENTRIES:-20000}
  # The script the long chat's lines come from: the chat's first chapter unless ZEL_BENCH_SCRIPT names one.
  script=${ZEL_BENCH_SCRIPT:-asset://assets/dialogue/${chat}_chapter_1.dialogue}
  # A save the game has set up itself, then one with the long chat written into it.
  "$game" --asset-root "$PWD/content" --user-data-dir "$data/fresh" --quit-after-first-frame >/dev/null 2>&1 || true
  cp -r "$data/fresh" "$data/long"
  "$build/bench/long_chat" "$PWD/content" "$data/long" "$chat" "$script" "$entries"
  : >"$data/start_ms"
  : >"$data/chat_ms"
  : >"$data/long_ms"
  # Each run on a copy, so the chat every run opens is the same one.
  run_on() {  # save, output file, arguments
    rm -rf "$data/run" && cp -r "$data/$1" "$data/run"
    ZEL_LAUNCHED_AT_NS=$(date +%s%N) "$game" --asset-root "$PWD/content" --user-data-dir "$data/run" \
      --quit-after-first-frame "${@:3}" 2>/dev/null | first_frame >>"$data/$2"
  }
  for i in $(seq "$runs"); do
    case $((i % 3)) in
      0) run_on fresh start_ms; run_on fresh chat_ms --open-chat "$chat"; run_on long long_ms --open-chat "$chat" ;;
      1) run_on fresh chat_ms --open-chat "$chat"; run_on long long_ms --open-chat "$chat"; run_on fresh start_ms ;;
      2) run_on long long_ms --open-chat "$chat"; run_on fresh start_ms; run_on fresh chat_ms --open-chat "$chat" ;;
    esac
  done
  start_ms=$(median <"$data/start_ms")
  chat_ms=$(median <"$data/chat_ms")
  long_ms=$(median <"$data/long_ms")
  cat <<JSON
{
  "first_frame_ms": {"start_screen": $start_ms, "chat": $chat_ms, "chat_${entries}_entries": $long_ms},
  "ratio_to_start_screen": {"chat": $(ratio "$chat_ms" "$start_ms"), "chat_${entries}_entries": $(ratio "$long_ms" "$start_ms")},
  "chat": "$chat",
  "runs": $runs
}
JSON
  exit 0
fi

# The first run sets the save up, and tells the size the game's window opens at.
setup_log=$("$game" --user-data-dir "$data/game" --quit-after-first-frame 2>/dev/null || true)
game_size=$(sed -n 's/^INFO: window pos\/size after adjustments: ([0-9-]*, [0-9-]*), (\([0-9]*\), \([0-9]*\))$/\1x\2/p' <<<"$setup_log")
if [ -z "$game_size" ]; then
  echo "startup.sh: the game did not log its window size" >&2
  exit 1
fi
: >"$data/game_ms"
: >"$data/minimal_ms"
: >"$data/unscaled_ms"
: >"$data/baseline_ms"
baseline=${ZEL_BENCH_BASELINE:-}
if [ -n "$baseline" ]; then
  "$baseline/app/zel-phone" --user-data-dir "$data/baseline" --quit-after-first-frame >/dev/null 2>&1 || true
fi
empty_first_shows=0
run_game() {
  local log
  log=$(ZEL_LAUNCHED_AT_NS=$(date +%s%N) "$game" --user-data-dir "$data/game" --quit-after-first-frame 2>/dev/null)
  first_frame <<<"$log" >>"$data/game_ms"
  grep -qx 'INFO: first shown with StartZelPhone' <<<"$log" || empty_first_shows=$((empty_first_shows + 1))
}
run_minimal() { ZEL_LAUNCHED_AT_NS=$(date +%s%N) "$minimal" --size "$game_size" 2>/dev/null | first_frame >>"$data/minimal_ms"; }
run_unscaled() { ZEL_LAUNCHED_AT_NS=$(date +%s%N) "$minimal" --size 540x960 2>/dev/null | first_frame >>"$data/unscaled_ms"; }
run_baseline() {
  [ -z "$baseline" ] && return 0
  ZEL_LAUNCHED_AT_NS=$(date +%s%N) "$baseline/app/zel-phone" --user-data-dir "$data/baseline" \
    --quit-after-first-frame 2>/dev/null | first_frame >>"$data/baseline_ms"
}
# A program started right after another one's window closed starts slower;
# in this order each of the three follows each other one equally often (and
# the baseline, when there is one, comes at every place in turn).
for i in $(seq "$runs"); do
  ((i % 4 == 0)) && run_baseline
  if ((i % 2)); then run_game; run_minimal; ((i % 4 == 1)) && run_baseline; run_unscaled
  else run_game; ((i % 4 == 2)) && run_baseline; run_unscaled; run_minimal; fi
  ((i % 4 == 3)) && run_baseline
done
game_ms=$(median <"$data/game_ms")
minimal_ms=$(median <"$data/minimal_ms")
unscaled_ms=$(median <"$data/unscaled_ms")
baseline_json=
if [ -n "$baseline" ]; then
  baseline_ms=$(median <"$data/baseline_ms")
  baseline_json="
  \"baseline_first_frame_ms\": {\"game\": $baseline_ms, \"ratio\": $(ratio "$baseline_ms" "$minimal_ms"),
                              \"build\": \"$baseline\"},"
fi

rss_kib() {  # starts a program, waits, prints its resident memory
  "$@" >/dev/null 2>&1 &
  local pid=$!
  sleep 3
  local rss
  rss=$(awk '/^VmRSS/ {print $2}' "/proc/$pid/status")
  kill "$pid"; wait "$pid" 2>/dev/null || true
  echo "$rss"
}
game_rss=$(rss_kib "$game" --user-data-dir "$data/game")
minimal_rss=$(rss_kib "$minimal" --size "$game_size" --stay)

"$game" --user-data-dir "$data/game" --open home >/dev/null 2>&1 &
pid=$!
sleep 3
ticks() { awk '{print $14 + $15}' "/proc/$pid/stat"; }
before=$(ticks)
sleep 10
after=$(ticks)
kill "$pid"; wait "$pid" 2>/dev/null || true
hz=$(getconf CLK_TCK)
idle_pct=$(awk -v t=$((after - before)) -v hz="$hz" 'BEGIN {printf "%.2f", 100 * t / hz / 10}')

cat <<JSON
{
  "first_frame_ms": {"game": $game_ms, "minimal_window": $minimal_ms,
                     "ratio": $(awk -v a="$game_ms" -v b="$minimal_ms" 'BEGIN {printf "%.2f", a / b}'),
                     "window_size": "$game_size",
                     "minimal_window_540x960": $unscaled_ms,
                     "ratio_to_540x960": $(awk -v a="$game_ms" -v b="$unscaled_ms" 'BEGIN {printf "%.2f", a / b}')},
  "game_runs_first_shown_without_the_start_screen": $empty_first_shows,$baseline_json
  "resident_mib": {"game_start_screen": $(awk -v k="$game_rss" 'BEGIN {printf "%.1f", k / 1024}'),
                   "minimal_window": $(awk -v k="$minimal_rss" 'BEGIN {printf "%.1f", k / 1024}')},
  "home_screen_idle_cpu_percent": $idle_pct,
  "runs": $runs
}
JSON
