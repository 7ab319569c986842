#!/usr/bin/env bash
# What scrolling a long conversation with the mouse wheel costs the game,
# against a plain Qt window of 200 bubbles (bench/plain_scroll_window.cpp)
# scrolled the same way, in one run on a private X display:
#  - the game is opened straight into a chat of ENTRIES entries (written by
#    bench/long_chat over the chat's first chapter), the plain window at the
#    size the game opened at;
#  - each is scrolled up from the end with wheel notches at a fixed rate for
#    SECONDS (xdotool), the pointer over the bubbles;
#  - the CPU time the whole process used from the first notch until half a
#    second after the last is taken from /proc/PID/task/*/schedstat, per
#    thread too (threads of the same name added up), as a share of one core.
# The two take turns, RUNS times each, so a change in the machine's load falls
# on both alike; medians are printed as JSON, with the ratio to the plain window.
# Needs Xvfb and xdotool (scripts/install-deps.sh).
# Usage: bench/scroll.sh [runs]   ZEL_BENCH_ENTRIES (20000), ZEL_BENCH_SECONDS
# (10), ZEL_BENCH_NOTCHES_PER_SECOND (20); ZEL_BENCH_BUILD names another
# Release tree (one without a CMake cache is taken as it is);
# ZEL_BENCH_BEFORE names a second game build (a tree holding app/zel-phone,
# taken as it is, such as a copy of an older build) that takes its turns too,
# for before-and-after figures from one run; ZEL_BENCH_FRAME_STATS=1 also has
# the game write its frame times and summarises them.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-5}
entries=${ZEL_BENCH_ENTRIES:-20000}
seconds=${ZEL_BENCH_SECONDS:-10}
rate=${ZEL_BENCH_NOTCHES_PER_SECOND:-20}
chat=alice
build=${ZEL_BENCH_BUILD:-build/bench}
if [ -f "$build/CMakeCache.txt" ] || [ "$build" = build/bench ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZEL_BUILD_BENCH=ON -DZEL_BUILD_TESTS=OFF >/dev/null
  cmake --build "$build" --parallel "$(nproc)" --target zel-phone long_chat plain_scroll_window >/dev/null
fi
game="$build/app/zel-phone"
plain="$build/bench/plain_scroll_window"
picture="$PWD/content/assets/images/chat/alice_lost_cat.jpg"
data=$(mktemp -d)
pid=
xvfb=
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null; rm -rf "$data"' EXIT

display=":$((100 + RANDOM % 800))"
Xvfb "$display" -screen 0 1080x1920x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
sleep 1
export DISPLAY=$display QT_QPA_PLATFORM=xcb

# A save the game has set up itself, then one with the long chat written into
# it; the first start also tells the size the game's window opens at.
setup_log=$("$game" --asset-root "$PWD/content" --user-data-dir "$data/fresh" --quit-after-first-frame 2>/dev/null ||
  true)
size=$(sed -n 's/^INFO: window pos\/size after adjustments: ([0-9-]*, [0-9-]*), (\([0-9]*\), \([0-9]*\))$/\1x\2/p' \
  <<<"$setup_log")
if [ -z "$size" ]; then
  echo "scroll.sh: the game did not log its window size" >&2
  exit 1
fi
cp -r "$data/fresh" "$data/long"
"$build/bench/long_chat" "$PWD/content" "$data/long" "$chat" "asset://assets/dialogue/${chat}_chapter_1.dialogue" \
  "$entries"

# Run time of every thread of $pid so far: "TID NAME NANOSECONDS" lines.
thread_times() {
  local task
  for task in /proc/"$pid"/task/*; do
    # The name may hold spaces; it is the whole of comm.
    printf '%s\t%s\t%s\n' "${task##*/}" "$(cat "$task/comm" 2>/dev/null)" \
      "$(cut -d' ' -f1 "$task/schedstat" 2>/dev/null)"
  done
}

# Scrolls the window of $pid and records its threads' times in $data/$1.N.
measure() {  # name, run number
  local window=
  for _ in $(seq 100); do
    window=$(xdotool search --pid "$pid" --onlyvisible --name . 2>/dev/null | head -1 || true)
    [ -n "$window" ] && break
    sleep 0.1
  done
  if [ -z "$window" ]; then
    echo "scroll.sh: $1 showed no window" >&2
    exit 1
  fi
  eval "$(xdotool getwindowgeometry --shell "$window")"
  # The bubbles of the game sit between its header and its reply panel.
  xdotool mousemove "$((X + WIDTH / 2))" "$((Y + HEIGHT / 2))"
  sleep 2
  thread_times >"$data/$1.$2.before"
  local started
  started=$(date +%s%N)
  xdotool click --repeat "$((seconds * rate))" --delay "$((1000 / rate))" 4
  sleep 0.5
  thread_times >"$data/$1.$2.after"
  echo $(($(date +%s%N) - started)) >"$data/$1.$2.wall"
  kill -TERM "$pid"
  wait "$pid" 2>/dev/null || true
  pid=
}

run_game() {  # run number, name, program
  rm -rf "$data/run" && cp -r "$data/long" "$data/run"
  local stats=()
  [ "${ZEL_BENCH_FRAME_STATS:-}" = 1 ] && stats=(--frame-stats "$data/frames.$2.$1.json")
  "$3" --asset-root "$PWD/content" --user-data-dir "$data/run" --downloads-dir "$data/downloads" \
    --open-chat "$chat" "${stats[@]}" >>"$data/game.log" 2>&1 &
  pid=$!
  measure "$2" "$1"
}
run_plain() {
  "$plain" --size "$size" --picture "$picture" >>"$data/plain.log" 2>&1 &
  pid=$!
  measure plain "$1"
}
before=${ZEL_BENCH_BEFORE:-}
for i in $(seq "$runs"); do
  if [ -z "$before" ]; then
    if ((i % 2)); then run_game "$i" game "$game"; run_plain "$i"; else run_plain "$i"; run_game "$i" game "$game"; fi
    continue
  fi
  # Each of the three follows each other one equally often.
  case $((i % 3)) in
    1) run_game "$i" game "$game"; run_game "$i" game_before "$before/app/zel-phone"; run_plain "$i" ;;
    2) run_game "$i" game_before "$before/app/zel-phone"; run_plain "$i"; run_game "$i" game "$game" ;;
    0) run_plain "$i"; run_game "$i" game "$game"; run_game "$i" game_before "$before/app/zel-phone" ;;
  esac
done

python3 - "$data" "$runs" "$size" "$entries" "$seconds" "$rate" "${before:+game_before}" <<'PY'
import json, os, statistics, sys
data, runs, size, entries, seconds, rate, before = sys.argv[1], int(sys.argv[2]), *sys.argv[3:]
names = ["game", "plain"] + ([before] if before else [])

def times(path):
    out = {}
    for line in open(path):
        tid, name, ns = line.rstrip("\n").split("\t")
        if ns:
            out[tid] = (name, int(ns))
    return out

def one(name, run):
    before = times(f"{data}/{name}.{run}.before")
    after = times(f"{data}/{name}.{run}.after")
    wall = int(open(f"{data}/{name}.{run}.wall").read()) / 1e9
    by_name = {}
    for tid, (thread, ns) in after.items():
        used = ns - before.get(tid, (thread, 0))[1]
        by_name[thread] = by_name.get(thread, 0) + used
    return wall, {k: v / 1e9 for k, v in by_name.items()}

report = {}
for name in names:
    samples = [one(name, r) for r in range(1, runs + 1)]
    shares = [100 * sum(t.values()) / wall for wall, t in samples]
    threads = sorted({k for _, t in samples for k in t})
    report[name] = {
        "cpu_percent_of_a_core": round(statistics.median(shares), 2),
        "cpu_percent_runs": [round(s, 2) for s in shares],
        "cpu_seconds_by_thread": {
            k: round(statistics.median([t.get(k, 0.0) for _, t in samples]), 3) for k in threads
            if statistics.median([t.get(k, 0.0) for _, t in samples]) >= 0.005
        },
    }
report["ratio_to_plain_window"] = {
    name: round(report[name]["cpu_percent_of_a_core"] / report["plain"]["cpu_percent_of_a_core"], 2)
    for name in names if name != "plain"}
report["window_size"] = size
report["entries"] = int(entries)
report["wheel"] = f"{int(seconds) * int(rate)} notches up over {seconds} s"
report["runs"] = runs
for name in names:
    frames = []
    for r in range(1, runs + 1):
        try:
            d = json.load(open(f"{data}/frames.{name}.{r}.json"))
        except OSError:
            continue
        s = d["summary_after_first_frame"]
        frames.append({k: s[k] for k in ("frames", "p50_ms", "p99_ms", "max_ms", "over_16_ms")})
    if frames:
        report[name + "_frames"] = frames
print(json.dumps(report, indent=1))
PY
