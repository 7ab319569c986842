#!/usr/bin/env bash
# Resident memory of the real game with a long chat open against the same game
# with a short one: each save holds one chat of ENTRIES entries (written by
# long_chat), the game opens it, settles, and its VmRSS is read from /proc.
# Runs alternate between the sizes; the medians are printed as JSON.
# Usage: bench/chat_rss.sh [runs] [seconds] [short entries] [long entries]
# ZEL_BENCH_BUILD names another Release build tree to measure.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-3}
seconds=${2:-4}
short=${3:-1000}
long=${4:-100000}
chat=alice
script=asset://assets/dialogue/alice_chapter_1.dialogue
build=${ZEL_BENCH_BUILD:-build/bench}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZEL_BUILD_BENCH=ON -DZEL_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --parallel "$(nproc)" --target zel-phone long_chat >/dev/null
game="$build/app/zel-phone"
data=$(mktemp -d)
pid=
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null; rm -rf "$data"' EXIT

start_game() {
  QT_QPA_PLATFORM=offscreen "$game" --asset-root "$PWD/content" --user-data-dir "$1" \
    --downloads-dir "$data/downloads" "${@:2}" >/dev/null 2>&1 &
  pid=$!
}

# A save the game has made itself (a save without its version is started
# afresh), then the long chat written into it.
start_game "$data/fresh"
for _ in $(seq 100); do
  [ -f "$data/fresh/save_info" ] && break
  sleep 0.2
done
sleep 1
kill "$pid" && wait "$pid" 2>/dev/null || true
pid=
for entries in "$short" "$long"; do
  cp -r "$data/fresh" "$data/save_$entries"
  "$build/bench/long_chat" "$PWD/content" "$data/save_$entries" "$chat" "$script" "$entries"
done

rss_kib() {
  local entries=$1
  rm -rf "$data/run" && cp -r "$data/save_$entries" "$data/run"
  start_game "$data/run" --open-chat "$chat"
  sleep "$seconds"
  awk '/^VmRSS:/ {print $2}' "/proc/$pid/status"
  kill "$pid" && wait "$pid" 2>/dev/null || true
  pid=
}

short_kib=()
long_kib=()
for ((i = 0; i < runs; i++)); do
  short_kib+=("$(rss_kib "$short")")
  long_kib+=("$(rss_kib "$long")")
done
python3 - "$short" "$long" "${short_kib[*]}" "${long_kib[*]}" <<'PY'
import json, statistics, sys
short, long = int(sys.argv[1]), int(sys.argv[2])
s = [int(v) / 1024 for v in sys.argv[3].split()]
l = [int(v) / 1024 for v in sys.argv[4].split()]
print(json.dumps({
    "rss_mib_%d_entries" % short: round(statistics.median(s), 1),
    "rss_mib_%d_entries" % long: round(statistics.median(l), 1),
    "rss_mib_difference": round(statistics.median(l) - statistics.median(s), 1),
    "samples_mib": {str(short): [round(v, 1) for v in s], str(long): [round(v, 1) for v in l]},
}))
PY
