#!/usr/bin/env python3
"""The game as a screen reader meets it.

Starts the real game on a private Xvfb display with a D-Bus session bus and
the AT-SPI registry of its own, then reads the game's accessibility tree the
way an assistive technology does (pyatspi over the bus) while the keyboard
alone (xdotool) drives the phone: the lock screen, the home icons, the
contact list, a chat's bubbles and reply buttons, a reply pressed with a key,
a message reached with Tab and its jump-back question, and the media viewer
opened from the gallery.

Usage: screen_reader_test.py [--slow] GAME CONTENT_DIR

--slow triples every wait, for a game built with the sanitizers.

Every element is waited for with a timeout and the whole run stays well
under a minute. Nothing is skipped: a missing display, bus or registry is a
failure, not a pass.
"""

import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

SLOW = 3.0 if "--slow" in sys.argv[1:] else 1.0
STEP_TIMEOUT = 8.0 * SLOW  # seconds one element may take to show in the tree
TOTAL_TIMEOUT = 50.0 * SLOW
AT_SPI_BUS_LAUNCHER = "/usr/libexec/at-spi-bus-launcher"

started = time.monotonic()
failures = []


def fail(message):
    raise SystemExit("FAIL: " + message)


def check(condition, message):
    if not condition:
        failures.append(message)
        print("FAIL: " + message, flush=True)
    return condition


def log(message):
    print("[%5.1fs] %s" % (time.monotonic() - started, message), flush=True)


class Session:
    """The display, the buses and the game, stopped in reverse order."""

    def __init__(self, game, content):
        self.game_binary = game
        self.content = content
        self.folder = tempfile.mkdtemp(prefix="zel-a11y-")
        self.processes = []
        self.env = dict(os.environ)
        self.env.pop("QT_QPA_PLATFORM", None)
        self.env.pop("DBUS_SESSION_BUS_ADDRESS", None)
        self.env.pop("AT_SPI_BUS_ADDRESS", None)
        self.env["XDG_RUNTIME_DIR"] = os.path.join(self.folder, "runtime")
        os.makedirs(self.env["XDG_RUNTIME_DIR"], mode=0o700)
        self.game = None

    def spawn(self, command, **kwargs):
        process = subprocess.Popen(command, env=self.env, stdout=kwargs.pop("stdout", subprocess.DEVNULL),
                                   stderr=kwargs.pop("stderr", subprocess.DEVNULL), start_new_session=True,
                                   **kwargs)
        self.processes.append(process)
        return process

    def start_display(self):
        # Xvfb picks a free display itself and writes its number: tests
        # running side by side never race for one.
        read_end, write_end = os.pipe()
        xvfb = self.spawn(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "540x960x24", "-nolisten", "tcp"],
                          pass_fds=(write_end,))
        os.close(write_end)
        number = b""
        deadline = time.monotonic() + 10
        while not number.endswith(b"\n"):
            if xvfb.poll() is not None or time.monotonic() > deadline:
                fail("Xvfb did not start")
            chunk = os.read(read_end, 16)
            if not chunk:
                fail("Xvfb did not start")
            number += chunk
        os.close(read_end)
        self.env["DISPLAY"] = ":" + number.decode().strip()

    def start_bus(self):
        if not shutil.which("dbus-daemon"):
            fail("dbus-daemon is not installed (scripts/install-deps.sh)")
        bus = self.spawn(["dbus-daemon", "--session", "--nofork", "--print-address=1"], stdout=subprocess.PIPE,
                         text=True)
        address = bus.stdout.readline().strip()
        if not address:
            fail("the D-Bus session bus did not start")
        self.env["DBUS_SESSION_BUS_ADDRESS"] = address
        if not os.access(AT_SPI_BUS_LAUNCHER, os.X_OK):
            fail(AT_SPI_BUS_LAUNCHER + " is missing (Debian's at-spi2-core)")
        self.spawn([AT_SPI_BUS_LAUNCHER, "--launch-immediately"])
        # The accessibility bus is up once the launcher answers on the session bus.
        deadline = time.monotonic() + 5
        while True:
            answer = subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus", "/org/a11y/bus",
                                     "org.a11y.Bus.GetAddress"], env=self.env, capture_output=True, text=True)
            if answer.returncode == 0 and "unix:" in answer.stdout:
                break
            if time.monotonic() > deadline:
                fail("the AT-SPI bus did not start: " + answer.stderr.strip())
            time.sleep(0.1)
        # pyatspi reads the bus address when it is first imported.
        os.environ["DBUS_SESSION_BUS_ADDRESS"] = address
        os.environ["DISPLAY"] = self.env["DISPLAY"]

    def write_save(self):
        """A new player who picked English, has one picture in the gallery and one unread chat."""
        messenger = os.path.join(self.folder, "save", "virtualphone", "messenger")
        gallery = os.path.join(self.folder, "save", "virtualphone", "gallery")
        os.makedirs(messenger)
        os.makedirs(gallery)
        with open(os.path.join(self.folder, "save", "save_info"), "w") as f:
            json.dump({"version": "17"}, f)
        with open(os.path.join(messenger, "persistent_data"), "w") as f:
            json.dump({"user_locale": "en", "user_background_img_path": None}, f)
        # Rachel wrote something the player has not read yet.
        with open(os.path.join(messenger, "previews"), "w") as f:
            json.dump({"rachel": {"last_key": "See you at the cafe!", "last_text": "See you at the cafe!",
                                  "last_speaker": "Rachel", "new": True}}, f)
        with open(os.path.join(gallery, "unlocked_photos"), "w") as f:
            json.dump([{"filepath": "asset://assets/images/chat/cathryn_latte.jpg", "character": "cathryn",
                        "timestamp": 1.0, "type": 0}], f)

    def start_game(self):
        env = dict(self.env)
        env["QT_ACCESSIBILITY"] = "1"
        env["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1"
        env["QT_QPA_PLATFORM"] = "xcb"
        self.game_log = open(os.path.join(self.folder, "game.log"), "w")
        self.game = subprocess.Popen([self.game_binary, "--user-data-dir", os.path.join(self.folder, "save"),
                                      "--asset-root", self.content], env=env, stdout=self.game_log,
                                     stderr=subprocess.STDOUT, start_new_session=True)

    def focus_window(self):
        # Xvfb has no window manager to give the new window the keyboard, as
        # a desktop would: the test gives it.
        found = subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--pid", str(self.game.pid)],
                               env=self.env, capture_output=True, text=True, timeout=STEP_TIMEOUT)
        windows = found.stdout.split()
        if not windows:
            fail("the game's window is not on the display")
        subprocess.run(["xdotool", "windowfocus", "--sync", windows[-1]], env=self.env, check=True,
                       timeout=STEP_TIMEOUT)

    def key(self, *keys):
        for k in keys:
            subprocess.run(["xdotool", "key", "--clearmodifiers", k], env=self.env, check=True)
            time.sleep(0.15)

    def stop(self):
        for process in ([self.game] if self.game else []) + list(reversed(self.processes)):
            if process.poll() is None:
                try:
                    os.killpg(process.pid, signal.SIGTERM)
                except ProcessLookupError:
                    pass
                try:
                    process.wait(timeout=5)
                except subprocess.TimeoutExpired:
                    os.killpg(process.pid, signal.SIGKILL)
                    process.wait()
        if failures and self.game:
            with open(os.path.join(self.folder, "game.log")) as f:
                print("---- the game's output ----\n" + f.read()[-4000:])
        shutil.rmtree(self.folder, ignore_errors=True)


# ---- reading the tree ---------------------------------------------------------

def nodes(root):
    """Every showing node under `root`: (role name, name, description, states, accessible)."""
    import pyatspi
    out = []

    def visit(node, depth):
        if node is None or depth > 60:
            return
        try:
            states = node.getState()
            if not states.contains(pyatspi.STATE_SHOWING) and depth > 0:
                return
            out.append({"role": node.getRoleName(), "name": node.name or "", "description": node.description or "",
                        "focused": states.contains(pyatspi.STATE_FOCUSED), "node": node})
            for i in range(node.childCount):
                visit(node.getChildAtIndex(i), depth + 1)
        except Exception:  # a node that went away while read
            return

    visit(root, 0)
    return out


def find_game():
    import pyatspi
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        if app is not None and app.name and "zel" in app.name.lower():
            return app
    return None


def wait_for(what, found, timeout=STEP_TIMEOUT):
    """Reads the tree until `found(nodes)` gives something; fails after `timeout`."""
    deadline = time.monotonic() + timeout
    last = []
    while True:
        if time.monotonic() - started > TOTAL_TIMEOUT:
            fail("the run took longer than %d s, waiting for %s" % (TOTAL_TIMEOUT, what))
        app = find_game()
        if app is not None:
            last = nodes(app)
            result = found(last)
            if result:
                log("found " + what)
                return result
        if time.monotonic() > deadline:
            shown = "\n".join("  %s %r %r%s" % (n["role"], n["name"], n["description"], " [focused]" if n["focused"] else "")
                              for n in last)
            fail("%s did not show within %.0f s; the tree held:\n%s" % (what, timeout, shown))
        time.sleep(0.15)


def focused_name():
    app = find_game()
    return next((n["name"] for n in nodes(app) if n["focused"]), None) if app else None


def tab_to(session, what, wanted, steps=12):
    """Presses Tab until the focused node is `wanted`, reading the tree after each press."""
    for _ in range(steps):
        if any(n["focused"] and wanted(n) for n in nodes(find_game())):
            log("Tab reached " + what)
            return
        before = focused_name()
        session.key("Tab")
        deadline = time.monotonic() + SLOW
        while focused_name() == before and time.monotonic() < deadline:
            time.sleep(0.05)
    fail("Tab never reached %s (the focus is on %r)" % (what, focused_name()))


def named(role_names, predicate=lambda n: True):
    def find(tree):
        return [n for n in tree if n["role"] in role_names and n["name"] and predicate(n)]
    return find


BUTTON = ("push button", "button", "toggle button")


def main():
    arguments = [a for a in sys.argv[1:] if a != "--slow"]
    if len(arguments) != 2:
        fail("usage: screen_reader_test.py [--slow] GAME CONTENT_DIR")
    session = Session(arguments[0], arguments[1])
    try:
        session.start_display()
        session.start_bus()
        session.write_save()
        session.start_game()
        try:
            import pyatspi  # noqa: F401  (after the bus address is set)
        except ImportError:
            fail("python3-pyatspi is not installed (scripts/install-deps.sh)")
        run(session)
    finally:
        session.stop()
    if failures:
        raise SystemExit("FAIL: %d check(s) failed" % len(failures))
    log("passed")


def run(session):
    wait_for("the lock screen", lambda tree: [n for n in tree if n["role"] == "slider"])
    session.focus_window()
    # The lock screen opens with Space; the home screen has its messenger focused.
    session.key("space")
    home = wait_for("the home icons", named(BUTTON, lambda n: n["name"] in ("Gallery", "Settings")))
    tree = nodes(find_game())
    icons = [n["name"] for n in tree if n["role"] in BUTTON]
    log("home buttons: %s" % icons)
    for name in ("Messenger, 8 new", "Gallery", "rosedrop", "Settings", "Reset", "Credits", "Exit", "Language"):
        check(name in icons, "home icon %r has a name and a role" % name)
    focused = [n["name"] for n in tree if n["focused"]]
    check(focused == ["Messenger, 8 new"], "the messenger has the focus at start: %s" % focused)
    del home

    # Return opens the messenger; Tab from the back control reaches the first row.
    session.key("Return")
    rows = wait_for("the contact rows", named(BUTTON, lambda n: ":" in n["name"] or n["name"].startswith("Tutorial")))
    for row in rows:
        log("contact row: %s %r %r" % (row["role"], row["name"], row["description"]))
    # Never opened, the tutorial holds lines the player has not seen.
    check(any(r["name"] == "Tutorial, new" for r in rows), "the tutorial's row reads its name and that it is new")
    check(any(r["name"] == "Rachel, new: See you at the cafe!" for r in rows),
          "Rachel's row reads her name, that something is new, and her last message")

    session.key("Tab", "Tab")
    wait_for("a focused contact row", lambda tree: [n for n in tree if n["focused"] and n["name"].startswith("Tutorial")])
    session.key("space")
    bubbles = wait_for("the chat's bubbles", lambda tree: [n for n in tree if n["role"] in ("label", "text", "static", "paragraph")
                                                          and n["name"] and n["name"] not in ("Tutorial",)]
                       and [n for n in tree if n["name"] == "Back to the contacts"])
    replies = wait_for("a reply button", named(BUTTON, lambda n: n["name"] not in (
        "Back to the contacts", "Jump back", "Skip") and not n["name"].startswith("Tutorial")), timeout=15 * SLOW)
    tree = nodes(find_game())
    for n in tree:
        if n["role"] not in ("filler", "panel", "frame", "scroll pane", "viewport", "scroll bar", "application"):
            log("chat: %s %r %r" % (n["role"], n["name"], n["description"]))
    del bubbles
    said = [n["name"] for n in tree if n["role"] == "label" and n["name"].startswith("Tutorial: ")]
    check(len(said) >= 2, "the bubbles say who wrote them and what: %s" % said)
    reply_names = [r["name"] for r in replies]
    check(all(reply_names), "every reply button has a name: %s" % reply_names)
    for name in ("Back to the contacts", "Jump back", "Skip"):
        check(any(n["name"] == name and n["role"] in BUTTON + ("check box",) for n in tree),
              "the header's %r control has a name and a role" % name)

    # The keyboard alone answers: the first reply's key, then the tree again.
    # Shift+Tab reaches the answers (a reader says the focused one); Escape
    # gives the keys back to the chat, where the answer's number presses it.
    session.key("shift+Tab")
    wait_for("a reply with the focus", lambda tree: [n for n in tree if n["focused"] and n["role"] in BUTTON
                                                     and n["name"] == reply_names[-1]])
    session.key("Escape")
    wait_for("the chat with the keys again", lambda tree: not [n for n in tree if n["focused"]
                                                               and n["name"] in reply_names])
    chosen = reply_names[0]
    session.key("1" if len(replies) > 1 else "space")
    wait_for("the player's bubble %r after the key" % chosen,
             lambda tree: [n for n in tree if n["role"] == "label" and n["name"].endswith(chosen)]
             and not [n for n in tree if n["role"] in BUTTON and n["name"] == chosen])

    # Tab reaches the messages themselves (a tap on one asks to jump back to it).
    session.key("Tab")
    wait_for("a message with the focus", lambda tree: [n for n in tree if n["focused"] and n["role"] == "label"
                                                       and n["name"].startswith("Tutorial: ")])
    session.key("Return")
    wait_for("the jump-back question", lambda tree: [n for n in tree if n["role"] == "dialog"
                                                     and n["name"] == "Jump back to this message?"])
    wait_for("its focused answer", lambda tree: [n for n in tree if n["focused"] and n["name"] == "Jump back"
                                                 and n["role"] in BUTTON])
    session.key("Escape")
    wait_for("the question gone", lambda tree: not [n for n in tree if n["role"] == "dialog"])
    session.key("Escape")  # from the message back to the chat

    # Back home, then the gallery's picture in the viewer.
    session.key("Escape")
    row = wait_for("the contacts again", named(BUTTON, lambda n: n["name"].startswith("Tutorial")))[0]
    log("contact row: %s %r" % (row["role"], row["name"]))
    # The chat may have gone on after the reply: whichever line came last, the row says it.
    check(row["name"].startswith("Tutorial") and ": " in row["name"] and len(row["name"].split(": ", 1)[1]) > 0,
          "the tutorial's row reads its last message: %r" % row["name"])
    session.key("Escape")
    wait_for("the home screen again", named(BUTTON, lambda n: n["name"] == "Gallery"))
    session.key("Tab", "Return")
    wait_for("a gallery tile", named(BUTTON, lambda n: n["name"] == "Picture"))
    tab_to(session, "the picture's tile", lambda n: n["name"] == "Picture")
    session.key("Return")
    close = wait_for("the media viewer's controls", named(BUTTON, lambda n: n["name"] == "Close"))[0]
    viewer = nodes(close["node"].parent)
    for n in viewer:
        log("viewer: %s %r %r%s" % (n["role"], n["name"], n["description"], " [focused]" if n["focused"] else ""))
    unnamed = [n["role"] for n in viewer[1:] if n["role"] in BUTTON + ("slider", "check box") and not n["name"]]
    check(not unnamed, "every control of the viewer has a name (unnamed: %s)" % unnamed)
    session.key("Escape")
    wait_for("the gallery after Escape", lambda tree: not [n for n in tree if n["name"] == "Close"])


if __name__ == "__main__":
    main()
