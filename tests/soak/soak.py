#!/usr/bin/env python3
"""Crash-and-fault loop: plays the real game on a played save and kills it.

Each cycle starts build/test/app/zel-phone under a private Xvfb display, either
straight into a chat or through the start screen, presses random keys, and
after a random 0.5 to 6 seconds ends it with SIGKILL, SIGTERM, or SIGTERM and
then SIGKILL. After every cycle the save must hold up:

  - every save file parses as JSON;
  - no temporary file of an atomic write is left anywhere in the save (a
    SIGKILL in the middle of a write may leave one, but the next start must
    clear it);
  - nothing was judged damaged (the damaged/ folder stays empty);
  - no chat history shrank, unless that run's log shows a rollback (the keys
    sent never jump back, so only a script can roll a chat back).

  tests/soak/soak.py [--cycles N] [--lanes N] [--seed S] [--build DIR]

Defaults: 30 cycles on 2 lanes (each lane its own display and save), which
ends in about a minute. A long run is one command:
  tests/soak/soak.py --cycles 1000
Exits 1 on the first broken cycle, naming it and keeping its save folder.
"""
import argparse
import json
import os
import random
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
KEYS = ["space", "space", "space", "Return", "1", "2", "3", "s"]
TEMP_NAME = re.compile(r"^\..+\.zeltmp\.[A-Za-z0-9]{6}$")
CHAT_PREFIX = "chat_"
# Held by the running game beside the save; a killed game leaves it for the next start.
LOCK_NAME = ".zel-phone.lock"


def no_constants(name):
    raise ValueError("not JSON: " + name)


def free_display():
    d = 150
    while os.path.exists("/tmp/.X11-unix/X%d" % d) or os.path.exists("/tmp/.X%d-lock" % d):
        d += 1
    return d


class Lane:
    def __init__(self, number, args, rng, lock):
        self.number = number
        self.args = args
        self.rng = rng
        self.lock = lock
        self.save = tempfile.mkdtemp(prefix="zel-soak-%d-" % number)
        self.histories = {}
        self.pending_temps = set()
        self.display = None
        self.xvfb = None

    def start_display(self):
        with self.lock:
            self.display = free_display()
            self.xvfb = subprocess.Popen(
                ["Xvfb", ":%d" % self.display, "-screen", "0", "540x960x24", "-nolisten", "tcp"],
                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            for _ in range(50):
                if os.path.exists("/tmp/.X11-unix/X%d" % self.display):
                    break
                time.sleep(0.05)

    def stop_display(self):
        if self.xvfb:
            self.xvfb.terminate()
            self.xvfb.wait()

    def env(self):
        env = dict(os.environ)
        env["DISPLAY"] = ":%d" % self.display
        env.pop("QT_QPA_PLATFORM", None)
        return env

    def chats(self):
        folder = os.path.join(self.save, "virtualphone", "messenger")
        if not os.path.isdir(folder):
            return []
        return sorted(f[len(CHAT_PREFIX):] for f in os.listdir(folder) if f.startswith(CHAT_PREFIX))

    def run_game(self, extra, seconds, ending):
        command = [self.args.game, "--user-data-dir", self.save, "--asset-root", os.path.join(ROOT, "content")]
        game = subprocess.Popen(command + extra, env=self.env(), stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL)
        end = time.monotonic() + seconds
        time.sleep(min(0.3, seconds))
        while time.monotonic() < end and game.poll() is None:
            subprocess.run(["xdotool", "key", self.rng.choice(KEYS)], env=self.env(),
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            time.sleep(self.rng.uniform(0.05, 0.25))
        if game.poll() is None:
            if ending == "SIGKILL":
                game.send_signal(signal.SIGKILL)
            else:
                game.send_signal(signal.SIGTERM)
                if ending == "SIGTERM+SIGKILL":
                    time.sleep(self.rng.uniform(0.0, 0.3))
                    if game.poll() is None:
                        game.send_signal(signal.SIGKILL)
        try:
            game.wait(timeout=15)
        except subprocess.TimeoutExpired:
            game.kill()
            game.wait()
            return "the game did not end within 15 s of " + ending
        return None

    def check(self, ending="SIGTERM"):
        problems = []
        temps = set()
        for folder, _, files in os.walk(self.save):
            relative = os.path.relpath(folder, self.save)
            top = relative.split(os.sep)[0]
            for name in files:
                path = os.path.join(folder, name)
                shown = os.path.join(relative, name)
                if relative == "." and name == LOCK_NAME:
                    if "SIGKILL" not in ending:
                        problems.append("lock file left after " + ending)
                    continue
                if TEMP_NAME.match(name):
                    if shown in self.pending_temps:
                        problems.append("temporary file not cleared by the next start: " + shown)
                    elif "SIGKILL" not in ending:
                        problems.append("temporary file left after " + ending + ": " + shown)
                    temps.add(shown)
                    continue
                if top == "damaged":
                    problems.append("a save file was judged damaged: " + shown)
                    continue
                if top in ("logs", "custom_translations"):
                    continue
                try:
                    with open(path, "rb") as f:
                        value = json.loads(f.read().decode("utf-8"), parse_constant=no_constants)
                except Exception as error:
                    problems.append("%s does not parse: %s" % (shown, error))
                    continue
                if top == "virtualphone" and name.startswith(CHAT_PREFIX):
                    length = len(value.get("history", [])) if isinstance(value, dict) else -1
                    before = self.histories.get(name, 0)
                    if length < before and not self.rolled_back():
                        problems.append("history of %s shrank from %d to %d" % (name, before, length))
                    self.histories[name] = length
        self.pending_temps = temps
        return problems

    def rolled_back(self):
        try:
            with open(os.path.join(self.save, "logs", "zel-phone.log"), encoding="utf-8", errors="replace") as f:
                return "INFO: rolling back" in f.read()
        except OSError:
            return False

    def warm_up(self):
        # A played save to start from: the tutorial, played for a few seconds.
        self.run_game(["--open-chat", "tutorial"], 4.0, "SIGTERM")
        return self.check()


def run_lane(lane, cycles, failures, counter, lock):
    lane.start_display()
    try:
        problems = lane.warm_up()
        if problems:
            failures.append((lane, "warm-up", problems))
            return
        while not failures:
            with lock:
                if counter[0] >= cycles:
                    return
                counter[0] += 1
                cycle = counter[0]
            seconds = lane.rng.uniform(0.5, 6.0)
            ending = lane.rng.choice(["SIGKILL", "SIGTERM", "SIGTERM+SIGKILL"])
            if lane.rng.random() < 0.3:
                extra, what = [], "start screen"
            else:
                chat = lane.rng.choice(["tutorial"] + lane.chats())
                extra, what = ["--open-chat", chat], "chat " + chat
            hung = lane.run_game(extra, seconds, ending)
            problems = lane.check(ending) + ([hung] if hung else [])
            line = "cycle %d (lane %d): %s, %s after %.1f s" % (cycle, lane.number, what, ending, seconds)
            with lock:
                print(line + (": " + "; ".join(problems) if problems else ": ok"), flush=True)
            if problems:
                failures.append((lane, line, problems))
    finally:
        lane.stop_display()


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--cycles", type=int, default=30)
    parser.add_argument("--lanes", type=int, default=2)
    parser.add_argument("--seed", type=int, default=None)
    parser.add_argument("--build", default=os.path.join(ROOT, "build", "test"))
    args = parser.parse_args()
    args.game = os.path.join(args.build, "app", "zel-phone")
    for tool in ("Xvfb", "xdotool"):
        if not shutil.which(tool):
            print("soak: needs %s (scripts/install-deps.sh installs it)" % tool, file=sys.stderr)
            return 2
    if not os.access(args.game, os.X_OK):
        print("soak: no game at %s; build it first" % args.game, file=sys.stderr)
        return 2
    seed = args.seed if args.seed is not None else random.randrange(1 << 30)
    print("soak: %d cycles on %d lanes, seed %d" % (args.cycles, args.lanes, seed), flush=True)
    lock = threading.Lock()
    lanes = [Lane(n + 1, args, random.Random(seed + n), lock) for n in range(args.lanes)]
    failures, counter = [], [0]
    started = time.monotonic()
    threads = [threading.Thread(target=run_lane, args=(lane, args.cycles, failures, counter, lock)) for lane in lanes]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    if failures:
        for lane, line, problems in failures:
            print("soak: FAILED at %s: %s (save kept in %s)" % (line, "; ".join(problems), lane.save),
                  file=sys.stderr)
        for lane in lanes:
            if lane not in [f[0] for f in failures]:
                shutil.rmtree(lane.save, ignore_errors=True)
        return 1
    for lane in lanes:
        shutil.rmtree(lane.save, ignore_errors=True)
    played = ", ".join("%s %d" % (name[len(CHAT_PREFIX):], length) for lane in lanes
                       for name, length in sorted(lane.histories.items()))
    print("soak: %d cycles passed in %.0f s (history entries at the end: %s)"
          % (counter[0], time.monotonic() - started, played or "none"))
    return 0


if __name__ == "__main__":
    sys.exit(main())
