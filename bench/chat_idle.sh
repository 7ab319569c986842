#!/usr/bin/env bash
# CPU an open conversation uses while nothing in it moves: the game opens a
# chat, is left to settle, then its CPU time is read from /proc over a window.
# Usage: bench/chat_idle.sh [chat] [seconds] [game binary]
set -euo pipefail
cd "$(dirname "$0")/.."
chat=${1:-alice}
seconds=${2:-20}
game=${3:-}
if [ -z "$game" ]; then
  build=build/bench
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZEL_BUILD_BENCH=ON -DZEL_BUILD_TESTS=OFF >/dev/null
  cmake --build "$build" --parallel "$(nproc)" --target zel-phone >/dev/null
  game="$build/app/zel-phone"
fi
data=$(mktemp -d)
trap 'kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null; rm -rf "$data"' EXIT

QT_QPA_PLATFORM=offscreen "$game" --asset-root "$PWD/content" --user-data-dir "$data/game" \
  --downloads-dir "$data/downloads" --open-chat "$chat" >/dev/null 2>&1 &
pid=$!
sleep 8  # the chat plays its opening messages up to the first choice
ticks() { awk '{print $14 + $15}' "/proc/$pid/stat"; }
before=$(ticks)
sleep "$seconds"
after=$(ticks)
hz=$(getconf CLK_TCK)
awk -v t=$((after - before)) -v hz="$hz" -v s="$seconds" -v chat="$chat" \
  'BEGIN {printf "{\"open_chat_idle_cpu_percent\": %.2f, \"chat\": \"%s\", \"seconds\": %d}\n", 100 * t / hz / s, chat, s}'
