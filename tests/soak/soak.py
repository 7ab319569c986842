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

Beside them a restore lane, on a save of its own, kills build/test's zel-save
while it restores a backup over the save or writes one: at a random moment,
or (with strace) at the n-th call of a random system call that changes the
disk. Then a next start (zel-save list or check, or the game started headless)
must find exactly the save from before or exactly the restored one, with no
partial archive left in the downloads folder once a backup or the game has
run there, and a restore run to its end must work.

  tests/soak/soak.py [--cycles N] [--lanes N] [--restore-cycles N] [--seed S] [--build DIR]

Defaults: 30 cycles on 2 lanes (each lane its own display and save) and 40
restore cycles, which end in about a minute. A long run is one command:
  tests/soak/soak.py --cycles 1000 --restore-cycles 1000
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
import zipfile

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


# What a killed archive write may leave beside the archive: our partial name,
# the archive library's temporary file next to it, or (earlier versions) the
# library's file next to the archive itself.
PARTIAL_NAME = re.compile(r"(^\..+\.zelpart(\.[A-Za-z0-9]{6})?$)|(\.(zelbckp|zip)\.[A-Za-z0-9]{6}$)")
CHANGES = ["rename", "unlink", "rmdir", "mkdir", "fsync", "write"]


def tree_of(folder):
    """Every file and folder below `folder`, hidden ones too, with the files'
    bytes; the game's logs are left out."""
    tree = {}
    for path, dirs, files in os.walk(folder):
        relative = os.path.relpath(path, folder)
        if relative == "logs" or relative.startswith("logs" + os.sep):
            continue
        for name in dirs:
            if relative == "." and name == "logs":
                continue
            tree[os.path.normpath(os.path.join(relative, name))] = "<dir>"
        for name in files:
            with open(os.path.join(path, name), "rb") as f:
                tree[os.path.normpath(os.path.join(relative, name))] = f.read()
    return tree


def write_save(folder, rng, chats):
    """A current save with `chats` chats of random length."""
    shutil.rmtree(folder, ignore_errors=True)
    messenger = os.path.join(folder, "virtualphone", "messenger")
    os.makedirs(messenger)
    os.makedirs(os.path.join(folder, "virtualphone", "gallery"))
    with open(os.path.join(folder, "save_info"), "w") as f:
        f.write('{\n\t"version": "17"\n}')
    for n in range(chats):
        name = "soak%02d" % n
        history = [{"type": 2, "tr_key": "line %d of %s" % (i, name)} for i in range(rng.randrange(1, 400))]
        chat = {"chat_name": name, "current_id": "", "data_state": {}, "dialogue_file": "",
                "history": history, "history_markers_state": {}, "next_id": "", "seen_ids": []}
        with open(os.path.join(messenger, "chat_" + name), "w") as f:
            json.dump(chat, f)
    with open(os.path.join(messenger, "contacts_list"), "w") as f:
        f.write("[]")
    with open(os.path.join(messenger, "persistent_data"), "w") as f:
        f.write('{"user_background_img_path":null}')
    with open(os.path.join(folder, "virtualphone", "gallery", "unlocked_photos"), "w") as f:
        f.write("[]")


class RestoreLane:
    """Kills zel-save restore and backup on a save of its own."""

    def __init__(self, args, rng):
        self.args = args
        self.rng = rng
        self.work = tempfile.mkdtemp(prefix="zel-soak-restore-")
        self.save = os.path.join(self.work, "save")
        self.downloads = os.path.join(self.work, "downloads")
        os.makedirs(self.downloads)
        self.strace = shutil.which("strace")
        self.archives = []
        self.trees = []
        self.state = None
        self.calls = {}

    def tool(self, *arguments, killed_at=None, timeout=30):
        command = [self.args.zel_save, "--user-data-dir", self.save] + list(arguments)
        if killed_at:
            syscall, n = killed_at
            command = [self.strace, "-f", "-qq", "-o", "/dev/null", "-e", "trace=" + syscall,
                       "-e", "inject=%s:signal=SIGKILL:when=%d" % (syscall, n)] + command
        return subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                              timeout=timeout).returncode

    def timed_kill(self, *arguments, seconds):
        command = [self.args.zel_save, "--user-data-dir", self.save] + list(arguments)
        tool = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        time.sleep(seconds)
        tool.send_signal(signal.SIGKILL)
        tool.wait()

    def start_game(self):
        env = dict(os.environ)
        env["QT_QPA_PLATFORM"] = "offscreen"
        command = [self.args.game, "--user-data-dir", self.save, "--asset-root", os.path.join(ROOT, "content"),
                   "--downloads-dir", self.downloads, "--quit-after-first-frame"]
        return subprocess.run(command, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                              timeout=60).returncode

    def set_up(self):
        # Two saves and their backups, each save as a restore leaves it.
        for n in range(2):
            write_save(self.save, self.rng, 30 + 10 * n)
            archive = os.path.join(self.work, "save%d.zelbckp" % n)
            if self.tool("backup", archive) != 0:
                return ["zel-save backup failed while setting up"]
            self.archives.append(archive)
        for archive in self.archives:
            if self.tool("restore", archive) != 0:
                return ["zel-save restore failed while setting up"]
            self.trees.append(tree_of(self.save))
        self.state = 1
        # How often a restore and a backup make each system call, so that a
        # kill at the n-th call can fall anywhere in them.
        if self.strace:
            trace = os.path.join(self.work, "trace")
            for verb, target in (("restore", self.archives[0]), ("backup", os.path.join(self.work, "x.zelbckp"))):
                subprocess.run([self.strace, "-f", "-qq", "-o", trace, "-e", "trace=" + ",".join(CHANGES),
                                self.args.zel_save, "--user-data-dir", self.save, verb, target],
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=60)
                with open(trace) as f:
                    text = f.read()
                self.calls[verb] = {c: max(1, len(re.findall(r"\b%s\(" % c, text))) for c in CHANGES}
            os.remove(trace)
            self.state = 0
        # And how long a restore takes, for the kills at a random moment.
        started = time.monotonic()
        if self.tool("restore", self.archives[1 - self.state]) != 0:
            return ["zel-save restore failed while setting up"]
        self.duration = time.monotonic() - started
        self.state = 1 - self.state
        return []

    def kill(self, verb, *arguments):
        if self.strace and self.rng.random() < 0.7:
            syscall = self.rng.choice(CHANGES)
            n = self.rng.randint(1, self.calls[verb][syscall])
            self.tool(verb, *arguments, killed_at=(syscall, n))
            return "at %s %d" % (syscall, n)
        seconds = self.rng.uniform(0.0, 1.5 * self.duration)
        self.timed_kill(verb, *arguments, seconds=seconds)
        return "after %.3f s" % seconds

    def next_start(self):
        how = self.rng.choice(["zel-save list", "zel-save check", "the game"])
        if how == "the game":
            code = self.start_game()
        else:
            code = self.tool(how.split()[1])
        return how, code

    def restore_cycle(self):
        problems = []
        target = 1 - self.state
        when = self.kill("restore", self.archives[target])
        how, code = self.next_start()
        if code != 0:
            problems.append("%s exited with %d" % (how, code))
        tree = tree_of(self.save)
        if tree == self.trees[self.state]:
            found = "the old save"
        elif tree == self.trees[target]:
            found = "the new save"
            self.state = target
        else:
            found = "neither save"
            problems.append("after the kill %s finds neither the old save nor the new one" % how)
        if not problems:
            after = 1 - self.state
            if self.tool("restore", self.archives[after]) != 0:
                problems.append("the next restore failed")
            elif tree_of(self.save) != self.trees[after]:
                problems.append("the next restore did not restore the backup")
            self.state = after
        return "restore killed %s, then %s: %s" % (when, how, found), problems

    def backup_cycle(self):
        problems = []
        target = os.path.join(self.downloads, "ZEL-Phone-backup-20250101-1200.zelbckp")
        when = self.kill("backup", target)
        if self.rng.random() < 0.5:
            how = "another backup"
            code = self.tool("backup", os.path.join(self.downloads, "ZEL-Phone-backup-20250101-1300.zelbckp"))
        else:
            how = "the game"
            code = self.start_game()
        if code != 0:
            problems.append("%s exited with %d" % (how, code))
        left = sorted(name for name in os.listdir(self.downloads) if PARTIAL_NAME.search(name))
        if left:
            problems.append("partial archives left after %s: %s" % (how, ", ".join(left)))
        if os.path.exists(target):
            try:
                with zipfile.ZipFile(target) as archive:
                    if archive.testzip() is not None or archive.namelist()[0] != "save_info":
                        problems.append("the killed backup's name holds a damaged archive")
            except zipfile.BadZipFile:
                problems.append("the killed backup's name holds half an archive")
        if tree_of(self.save) != self.trees[self.state]:
            problems.append("a backup changed the save")
        for name in os.listdir(self.downloads):
            os.remove(os.path.join(self.downloads, name))
        return "backup killed %s, then %s" % (when, how), problems


def run_restore_lane(lane, cycles, failures, lock):
    problems = lane.set_up()
    if problems:
        failures.append((lane, "restore lane set-up", problems))
        return
    for cycle in range(1, cycles + 1):
        if failures:
            return
        line, problems = lane.restore_cycle() if lane.rng.random() < 0.7 else lane.backup_cycle()
        line = "restore cycle %d: %s" % (cycle, line)
        with lock:
            print(line + (": " + "; ".join(problems) if problems else ": ok"), flush=True)
        if problems:
            failures.append((lane, line, problems))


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
    parser.add_argument("--restore-cycles", type=int, default=40)
    parser.add_argument("--seed", type=int, default=None)
    parser.add_argument("--build", default=os.path.join(ROOT, "build", "test"))
    args = parser.parse_args()
    args.game = os.path.join(args.build, "app", "zel-phone")
    args.zel_save = os.path.join(args.build, "tools", "zel-save", "zel-save")
    for tool in ("Xvfb", "xdotool"):
        if not shutil.which(tool):
            print("soak: needs %s (scripts/install-deps.sh installs it)" % tool, file=sys.stderr)
            return 2
    for binary in (args.game, args.zel_save):
        if not os.access(binary, os.X_OK):
            print("soak: no %s; build it first" % binary, file=sys.stderr)
            return 2
    seed = args.seed if args.seed is not None else random.randrange(1 << 30)
    print("soak: %d cycles on %d lanes and %d restore cycles, seed %d"
          % (args.cycles, args.lanes, args.restore_cycles, seed), flush=True)
    lock = threading.Lock()
    lanes = [Lane(n + 1, args, random.Random(seed + n), lock) for n in range(args.lanes)]
    restore_lane = RestoreLane(args, random.Random(seed + args.lanes))
    failures, counter = [], [0]
    started = time.monotonic()
    threads = [threading.Thread(target=run_lane, args=(lane, args.cycles, failures, counter, lock)) for lane in lanes]
    threads.append(threading.Thread(target=run_restore_lane, args=(restore_lane, args.restore_cycles, failures, lock)))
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
        if restore_lane not in [f[0] for f in failures]:
            shutil.rmtree(restore_lane.work, ignore_errors=True)
        return 1
    for lane in lanes:
        shutil.rmtree(lane.save, ignore_errors=True)
    shutil.rmtree(restore_lane.work, ignore_errors=True)
    played = ", ".join("%s %d" % (name[len(CHAT_PREFIX):], length) for lane in lanes
                       for name, length in sorted(lane.histories.items()))
    print("soak: %d cycles and %d restore cycles passed in %.0f s (history entries at the end: %s)"
          % (counter[0], args.restore_cycles, time.monotonic() - started, played or "none"))
    return 0


if __name__ == "__main__":
    sys.exit(main())
