"""Drives the real Contarella program from outside, as a person would.

Each test runs in a world of its own: a temporary HOME with its own XDG directories, an Xvfb
display, a private session bus (dbus-run-session) with the accessibility bus on it, and openbox
as the window manager. Keys go to the focused window through XTEST (xdotool), texts are read
through AT-SPI (pyatspi), and pixels from screenshots of the root window (ImageMagick).

Runs with /usr/bin/python3, which has pyatspi; standard library otherwise.

A test script calls main(test) with the program and the build directory as its arguments;
test(session) gets a Session and raises Failure (or any exception) on a mismatch. The player's
steps that every test takes are here too: Game.start (the name prompt and the greeting),
read_question, answer, expect_verdict, next_question and close_box; Session.plant_record and
check_record for the record files.
"""

import os
import re
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import traceback
from pathlib import Path

SCREEN_WIDTH = 1280
SCREEN_HEIGHT = 800
# The whole test, inside the 900 s that CTest allows, so that our own clean-up still runs.
SESSION_LIMIT = 600
DEFAULT_WAIT = 20.0

# What the game tells a screen reader about each control: the accessible description of the
# control with that name in the design, or, where it has none, its accessible name.
CONTROL_DESCRIPTIONS = {
    "lblNum1": "primo fattore",
    "lblNum2": "secondo fattore",
    "lblMessage": "giudizio",
    "lblconto": "tempo restante",
    "lblScore": "risposte esatte",
    "lblScore1": "risposte errate",
    "lblScore2": "risposte totali",
    "cmdNext": "nuovo calcolo",
    "cmdExit": "esci dal gioco",
    "lblnome1": "sfidante",
    "lblnome": "chi detiene il record",
    "lblpunti": "punti del record",
}
CONTROL_NAMES = {"txtAnswer": "Risultato"}

MAIN_TITLE = "Gioca con la Contarella"
APP_TITLE = "Contarella"
NAME_PROMPT = "Come ti chiami?"
CONGRATULATION = "Ok! Ho registrato il tuo record: C A M P I O N E"
NEW_GAME_TITLE = "INIZIARE NUOVA GARA"
NEW_GAME_TEXT = "INIZIAMO UNA NUOVA GARA  ?"
# The right answers, the wrong ones and all of them.
COUNTERS = ("lblScore", "lblScore1", "lblScore2")
SCORE_FILE = "tavrec2.txt"
NAME_FILE = "ntavrec2.txt"
CLOCK = re.compile(r"(\d\d):(\d\d):(\d\d)")


def greeting(name):
    return f" {name} vediamo se sei un vero campione  "


def right_verdict(name):
    return f"Esatto! {name} sei forte!"


def wrong_verdict(product):
    return f"Sbagliato!! {product}"


def clock_seconds(text):
    """The seconds the countdown display ("00:04:59") shows."""
    match = CLOCK.fullmatch(text)
    if not match:
        raise Failure(f"the clock reads {text!r}")
    hours, minutes, seconds = (int(part) for part in match.groups())
    return hours * 3600 + minutes * 60 + seconds


class Failure(Exception):
    """A mismatch between what the game did and what it should do."""


def log(message):
    print(f"[{time.strftime('%H:%M:%S')}] {message}", flush=True)


def check(condition, message):
    if not condition:
        raise Failure(message)


def check_equal(actual, expected, what):
    if actual != expected:
        raise Failure(f"{what}: expected {expected!r}, got {actual!r}")


def wait_for(what, probe, timeout=DEFAULT_WAIT, interval=0.1):
    """Polls probe() until it returns something true and returns that; fails after timeout."""
    deadline = time.monotonic() + timeout
    last_error = None
    while True:
        try:
            value = probe()
            if value:
                return value
        except Failure:
            raise
        except Exception as error:  # AT-SPI objects come and go while windows change
            last_error = error
        if time.monotonic() > deadline:
            detail = f" (last error: {last_error})" if last_error else ""
            raise Failure(f"timed out after {timeout:.0f} s waiting for {what}{detail}")
        time.sleep(interval)


def run(args, timeout=30, check_status=True):
    result = subprocess.run(args, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                            timeout=timeout, stdin=subprocess.DEVNULL)
    if check_status and result.returncode != 0:
        raise Failure(f"{' '.join(args)} failed ({result.returncode}): {result.stderr.strip()}")
    return result.stdout


# --------------------------------------------------------------------------------------------
# Outer stage: private home, X server, then the rest under dbus-run-session.

def _private_environment(root):
    home = root / "home"
    runtime = root / "runtime"
    for folder in (home, home / ".local" / "share", home / ".config", home / ".cache", runtime):
        folder.mkdir(parents=True, exist_ok=True)
    runtime.chmod(0o700)
    # libpulse would otherwise start a sound server of its own that outlives the test.
    pulse_conf = root / "pulse-client.conf"
    pulse_conf.write_text("autospawn = no\n")

    env = {key: value for key, value in os.environ.items()
           if not key.startswith(("DBUS_", "AT_SPI", "XDG_", "QT_", "PULSE_", "WAYLAND"))
           and key not in ("DISPLAY", "XAUTHORITY", "SESSION_MANAGER", "DESKTOP_SESSION")}
    env.update({
        "HOME": str(home),
        "XDG_DATA_HOME": str(home / ".local" / "share"),
        "XDG_CONFIG_HOME": str(home / ".config"),
        "XDG_CACHE_HOME": str(home / ".cache"),
        "XDG_RUNTIME_DIR": str(runtime),
        "PULSE_CLIENTCONFIG": str(pulse_conf),
        "LANG": "C.UTF-8",
        "LC_ALL": "C.UTF-8",
    })
    return env


def _start_xvfb(root, env, artifacts):
    cookie = os.urandom(16).hex()
    server_auth = root / "xvfb.auth"
    client_auth = root / "Xauthority"
    # The server reads every cookie in its file whatever display the entry names.
    run(["xauth", "-f", str(server_auth), "add", ":0", "MIT-MAGIC-COOKIE-1", cookie])
    read_end, write_end = os.pipe()
    xvfb_log = open(artifacts / "xvfb.log", "w")
    # -noreset: by default the server starts afresh whenever its last client leaves, which the
    # readiness probe below is; a client that connects meanwhile (the window manager, a moment
    # later) is then turned away now and then when many servers start at once.
    xvfb = subprocess.Popen(
        ["Xvfb", "-displayfd", str(write_end), "-noreset", "-screen", "0",
         f"{SCREEN_WIDTH}x{SCREEN_HEIGHT}x24", "-nolisten", "tcp", "-auth", str(server_auth)],
        pass_fds=(write_end,), stdin=subprocess.DEVNULL, stdout=xvfb_log, stderr=xvfb_log,
        env=env, start_new_session=True)
    os.close(write_end)
    number = b""
    deadline = time.monotonic() + 30
    while not number.endswith(b"\n"):
        remaining = deadline - time.monotonic()
        ready, _, _ = select.select([read_end], [], [], max(remaining, 0))
        chunk = os.read(read_end, 16) if ready else b""
        if not chunk:
            xvfb.kill()
            raise Failure("Xvfb did not start; see xvfb.log")
        number += chunk
    os.close(read_end)
    display = ":" + number.decode().strip()
    run(["xauth", "-f", str(client_auth), "add", display, "MIT-MAGIC-COOKIE-1", cookie])
    env["DISPLAY"] = display
    env["XAUTHORITY"] = str(client_auth)
    wait_for("the X server to answer",
             lambda: subprocess.run(["xdpyinfo"], env=env, stdout=subprocess.DEVNULL,
                                    stderr=subprocess.DEVNULL).returncode == 0, timeout=20)
    return xvfb


def _session_bus_config(root):
    """The standard session bus configuration, but listening in the test's private runtime
    folder instead of /tmp: nothing of the test is left beside others' files, and a program run
    in another root that sees only the test's folder reaches the bus all the same."""
    standard = Path("/usr/share/dbus-1/session.conf")
    listen = "<listen>unix:tmpdir=/tmp</listen>"
    try:
        text = standard.read_text()
    except OSError:
        return None
    if listen not in text:
        return None
    text = text.replace(listen, f"<listen>unix:dir={root / 'runtime'}</listen>")
    # Relative includes are read beside the configuration file.
    text = text.replace("<includedir>session.d</includedir>",
                        f"<includedir>{standard.parent / 'session.d'}</includedir>")
    config = root / "session-bus.conf"
    config.write_text(text)
    return config


def _stop(process, grace=5):
    if process is None or process.poll() is not None:
        return
    try:
        os.killpg(process.pid, signal.SIGTERM)
    except ProcessLookupError:
        return
    try:
        process.wait(timeout=grace)
    except subprocess.TimeoutExpired:
        os.killpg(process.pid, signal.SIGKILL)
        process.wait()


def _processes_of_session(root):
    """Processes still running with our private runtime directory: services the bus started."""
    marker = f"XDG_RUNTIME_DIR={root / 'runtime'}".encode()
    found = []
    for entry in Path("/proc").iterdir():
        if not entry.name.isdigit() or int(entry.name) == os.getpid():
            continue
        try:
            if marker in (entry / "environ").read_bytes().split(b"\0"):
                found.append(int(entry.name))
        except OSError:
            continue
    return found


def _outer(script, program, build_dir):
    name = Path(script).stem.removesuffix("_test")
    artifacts = Path(build_dir).resolve() / "e2e-artifacts" / name
    shutil.rmtree(artifacts, ignore_errors=True)
    artifacts.mkdir(parents=True)
    program = Path(program).resolve()
    if not os.access(program, os.X_OK):
        print(f"FAIL: the program {program} does not exist or is not executable", flush=True)
        return 1
    for tool in ("Xvfb", "xauth", "xdpyinfo", "openbox", "xdotool", "xprop", "xwininfo",
                 "import", "convert", "dbus-run-session"):
        if shutil.which(tool) is None:
            print(f"FAIL: {tool} is missing (run tools/deps.sh)", flush=True)
            return 1

    root = Path(tempfile.mkdtemp(prefix=f"contarella-{name}-"))
    env = _private_environment(root)
    env.update({"CONTARELLA_E2E_ROOT": str(root), "CONTARELLA_E2E_ARTIFACTS": str(artifacts),
                "CONTARELLA_E2E_PROGRAM": str(program)})
    xvfb = session = None
    try:
        xvfb = _start_xvfb(root, env, artifacts)
        log(f"Xvfb on {env['DISPLAY']}; artefacts in {artifacts}")
        # The buses' chatter goes to a file; the test's own lines come on standard output.
        session_log = open(artifacts / "session.log", "w")
        bus_config = _session_bus_config(root)
        bus_options = [f"--config-file={bus_config}"] if bus_config else []
        session = subprocess.Popen(
            ["dbus-run-session", *bus_options, "--", sys.executable, "-B", script, "--inner"],
            env=env, stdin=subprocess.DEVNULL, stderr=session_log, start_new_session=True)
        try:
            status = session.wait(timeout=SESSION_LIMIT)
        except subprocess.TimeoutExpired:
            print(f"FAIL: the test did not finish within {SESSION_LIMIT} s", flush=True)
            status = 1
    except Failure as failure:
        print(f"FAIL: {failure}", flush=True)
        status = 1
    finally:
        _stop(session)
        for pid in _processes_of_session(root):
            try:
                os.kill(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
        _stop(xvfb)
        shutil.rmtree(root, ignore_errors=True)
    session_log = artifacts / "session.log"
    if status != 0 and session_log.exists():
        errors = session_log.read_text(errors="replace").strip()
        if errors:
            print("session.log (standard error of the session):", flush=True)
            print("\n".join(errors.splitlines()[-40:]), flush=True)
    return status


# --------------------------------------------------------------------------------------------
# Inner stage: the window manager, the program, AT-SPI.

class Game:
    """One run of the program."""

    def __init__(self, session, index):
        self.session = session
        self.index = index
        self.log_path = session.artifacts / f"contarella-{index}.log"
        self._log = open(self.log_path, "w")
        self.process = subprocess.Popen(
            [str(session.program)], cwd=session.root, env=session.program_env,
            stdin=subprocess.DEVNULL, stdout=self._log, stderr=subprocess.STDOUT,
            start_new_session=True)
        self._app = None
        self.main_window_id = None
        log(f"started {session.program.name} (run {index}, pid {self.process.pid})")

    # ---- process

    def running(self):
        return self.process.poll() is None

    def ensure_running(self):
        if not self.running():
            raise Failure(f"the program ended early with status {self.process.returncode};"
                          f" its output is in {self.log_path}")

    def wait_exit(self, timeout=DEFAULT_WAIT):
        try:
            return self.process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            raise Failure(f"the program did not end within {timeout:.0f} s") from None

    def exit_at_once(self):
        """Presses Exit (Alt+x) in the main window when no box should follow; the exit status."""
        self.wait_keyboard(self.main_frame(), MAIN_TITLE)
        self.session.key("alt+x")
        try:
            return self.wait_exit(timeout=10)
        except Failure:
            raise Failure(f"Exit did not end the program; it shows: {self.describe_windows()}") \
                from None

    def mapped_files(self):
        """The files the running program has mapped: its libraries and plugins among them."""
        self.ensure_running()
        with open(f"/proc/{self.process.pid}/maps") as maps:
            return {line.split(None, 5)[5].strip() for line in maps if len(line.split(None, 5)) == 6}

    def kill(self):
        _stop(self.process, grace=3)
        self._log.close()

    # ---- AT-SPI

    def app(self):
        """The program's accessible application, found by its process id."""
        if self._app is not None:
            return self._app

        def find():
            self.ensure_running()
            desktop = pyatspi.Registry.getDesktop(0)
            for i in range(desktop.childCount):
                child = desktop.getChildAtIndex(i)
                if child is not None and child.get_process_id() == self.process.pid:
                    return child
            return None

        self._app = wait_for("the program to appear on the accessibility bus", find)
        # Read every name and state live: cached ones lag behind the program.
        self._app.set_cache_mask(Atspi.Cache.NONE)
        return self._app

    def windows(self):
        app = self.app()
        app.clear_cache()
        return [w for w in (app.getChildAtIndex(i) for i in range(app.childCount))
                if w is not None]

    def window(self, title, role=None, timeout=DEFAULT_WAIT):
        """A top-level window (frame or dialog) of the program with that title, once showing."""
        def find():
            self.ensure_running()
            for candidate in self.windows():
                if candidate.name == title and (role is None or candidate.getRole() == role):
                    if candidate.getState().contains(pyatspi.STATE_SHOWING):
                        return candidate
            return None
        return wait_for(f"the window titled {title!r}", find, timeout=timeout)

    def dialog(self, title, text, timeout=DEFAULT_WAIT):
        """A showing box with that title whose label reads text (exactly)."""
        def find():
            self.ensure_running()
            for candidate in self.windows():
                if candidate.name != title or candidate.getRole() == pyatspi.ROLE_FRAME:
                    continue
                if not candidate.getState().contains(pyatspi.STATE_SHOWING):
                    continue
                labels = [a.name for a in descendants(candidate)
                          if a.getRole() == pyatspi.ROLE_LABEL]
                if text in labels:
                    return candidate
            return None
        try:
            return wait_for(f"a box titled {title!r} saying {text!r}", find, timeout=timeout)
        except Failure:
            raise Failure(f"no box titled {title!r} saying {text!r}; the program shows: "
                          f"{self.describe_windows()}") from None

    def describe_windows(self):
        parts = []
        for w in self.windows():
            labels = [a.name for a in descendants(w) if a.getRole() == pyatspi.ROLE_LABEL][:4]
            parts.append(f"{w.getRoleName()} {w.name!r} {labels}")
        return "; ".join(parts) or "nothing"

    def control(self, name, window=None):
        """The control with that design name, found by its accessible description or name."""
        described = name in CONTROL_DESCRIPTIONS
        said = CONTROL_DESCRIPTIONS[name] if described else CONTROL_NAMES[name]
        how = "described" if described else "named"
        root = window or self.main_frame()

        def find():
            matches = [a for a in descendants(root)
                       if (a.description if described else a.name) == said]
            if len(matches) > 1:
                raise Failure(f"{len(matches)} controls are {how} {said!r}")
            return matches[0] if matches else None
        return wait_for(f"the control {name} ({how} {said!r})", find, timeout=5)

    def text_of(self, name):
        """What a control shows: a label's or button's accessible name, a text box's text."""
        accessible = self.control(name)
        accessible.clear_cache()
        if accessible.getRole() in (pyatspi.ROLE_TEXT, pyatspi.ROLE_ENTRY):
            return accessible.queryText().getText(0, -1)
        return accessible.name

    def wait_text(self, name, expected, timeout=DEFAULT_WAIT):
        """Waits until the control shows expected (a text, or a compiled pattern)."""
        seen = []

        def probe():
            value = self.text_of(name)
            seen[:] = [value]
            if isinstance(expected, re.Pattern):
                return expected.fullmatch(value) is not None
            return value == expected
        try:
            wait_for(f"{name} to show {expected!r}", probe, timeout=timeout)
        except Failure:
            shown = repr(seen[0]) if seen else "nothing readable"
            raise Failure(f"{name} shows {shown}, expected {expected!r}") from None
        return seen[0]

    # ---- playing, as a player does at the keyboard

    def give_name(self, name):
        """Types the name into the name prompt and presses Return."""
        return self.answer_box(APP_TITLE, NAME_PROMPT, ["Return"], typed=name)

    def close_greeting(self, name):
        return self.answer_box(APP_TITLE, greeting(name), ["Return"])

    def start(self, name):
        """From the name prompt to the game window: the name, the greeting closed, the player's
        name on the window and the counters at nought."""
        self.give_name(name)
        self.close_greeting(name)
        frame = self.main_frame()
        self.wait_text("lblnome1", name)
        self.check_counters((0, 0, 0))
        return frame

    def wait_main_window(self):
        """The game window's X window, once the window manager has given it the keyboard."""
        window_id = self.x_window(MAIN_TITLE)
        self.wait_active(window_id)
        return window_id

    def read_question(self, timeout=DEFAULT_WAIT):
        """The product of the question on screen, from its two factors, once the answer box
        waits empty with the keyboard and the next button is off."""
        self.wait_text("lblNum1", "2", timeout=timeout)
        second = self.wait_text("lblNum2", re.compile(r"[0-9]"), timeout=timeout)
        self.wait_text("txtAnswer", "", timeout=timeout)
        self.wait_text("lblMessage", "", timeout=timeout)
        wait_for("txtAnswer to have the focus", lambda: self.has_focus("txtAnswer"),
                 timeout=timeout)
        check(not has_state(self.control("cmdNext"), pyatspi.STATE_ENABLED),
              "cmdNext is enabled while a question waits for its answer")
        return 2 * int(second)

    def answer(self, value, timeout=5):
        """Types the answer, sees it in the answer box and presses Return."""
        text = str(value)
        self.session.type_text(text)
        self.wait_text("txtAnswer", text, timeout=timeout)
        self.session.key("Return")

    def expect_verdict(self, verdict, counters, timeout=5):
        """The verdict and the counters after an answer, the next button on with the focus."""
        self.wait_text("lblMessage", verdict, timeout=timeout)
        self.check_counters(counters, timeout=timeout)
        wait_for("cmdNext to be enabled and have the focus after the answer",
                 lambda: self.has_focus("cmdNext")
                 and has_state(self.control("cmdNext"), pyatspi.STATE_ENABLED),
                 timeout=timeout)

    def next_question(self, timeout=DEFAULT_WAIT):
        """Return on the focused next button; the product of the new question."""
        self.session.key("Return")
        self.wait_text("lblMessage", "", timeout=timeout)
        return self.read_question(timeout=timeout)

    def check_counters(self, counters, timeout=5):
        for name, value in zip(COUNTERS, counters):
            self.wait_text(name, str(value), timeout=timeout)

    def close_box(self, title, text):
        """Waits for a box, sees that it has the keyboard and closes it with Return."""
        return self.answer_box(title, text, ["Return"])

    def has_focus(self, name):
        accessible = self.control(name)
        accessible.clear_cache()
        return accessible.getState().contains(pyatspi.STATE_FOCUSED)

    def main_frame(self):
        return self.window(MAIN_TITLE, role=pyatspi.ROLE_FRAME)

    def extents(self, accessible):
        """A control's rectangle on the screen: x, y, width, height."""
        accessible.clear_cache()
        box = accessible.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        return box.x, box.y, box.width, box.height

    def menu_bar(self):
        frame = self.main_frame()
        return wait_for("the menu bar", lambda: next(
            (a for a in descendants(frame) if a.getRole() == pyatspi.ROLE_MENU_BAR), None),
            timeout=5)

    def menu_item(self, label):
        frame = self.main_frame()
        return wait_for(f"the menu bar entry {label!r}", lambda: next(
            (a for a in descendants(frame)
             if a.name == label and a.getRole() in (pyatspi.ROLE_MENU_ITEM, pyatspi.ROLE_MENU)),
            None), timeout=5)

    # ---- X windows

    def x_window(self, title, timeout=DEFAULT_WAIT):
        """The X window id of the program's visible window with exactly that title."""
        pattern = "^" + re.escape(title) + "$"

        def find():
            self.ensure_running()
            out = run(["xdotool", "search", "--onlyvisible", "--pid", str(self.process.pid),
                       "--name", pattern], check_status=False)
            ids = out.split()
            return ids[-1] if ids else None
        return wait_for(f"an X window titled {title!r}", find, timeout=timeout)

    def activate(self, window_id):
        """Gives the window the keyboard focus through the window manager and waits for it."""
        def active():
            run(["xdotool", "windowactivate", window_id], check_status=False)
            out = run(["xdotool", "getactivewindow"], check_status=False).strip()
            return out == window_id
        wait_for(f"window {window_id} to become active", active, interval=0.2, timeout=10)

    def wait_active(self, window_id, timeout=10):
        """Waits until the window manager has given the window the focus by itself."""
        wait_for(f"window {window_id} to become active", lambda: run(
            ["xdotool", "getactivewindow"], check_status=False).strip() == window_id,
            timeout=timeout)

    def answer_box(self, title, text, keys, typed=None):
        """Waits for a box, sees that it has the keyboard, types into it and presses keys."""
        box = self.dialog(title, text)
        self.wait_keyboard(box, title)
        if typed:
            field = wait_for(f"the text field of the box {title!r}", lambda: next(
                (a for a in descendants(box) if a.getRole() in (pyatspi.ROLE_TEXT,
                                                                pyatspi.ROLE_ENTRY)), None))
            wait_for(f"the text field of the box {title!r} to have the focus",
                     lambda: has_state(field, pyatspi.STATE_FOCUSED))
            self.session.type_text(typed)
            wait_for(f"{typed!r} to reach the box {title!r}",
                     lambda: field.queryText().getText(0, -1) == typed, timeout=5)
        self.session.key(*keys)
        return box

    def wait_keyboard(self, accessible, title):
        """Waits until the window is the active one; asks the window manager after a while,
        as a person would click a window that did not come to the front."""
        started = time.monotonic()

        def active():
            if has_state(accessible, pyatspi.STATE_ACTIVE):
                return True
            if time.monotonic() - started > 2:
                window_id = self.x_window(title)
                log(f"{title!r} is not active: activating window {window_id}")
                run(["xdotool", "windowactivate", window_id], check_status=False)
            return False
        wait_for(f"the window {title!r} to be active", active, interval=0.2)

    def window_geometry(self, window_id):
        """Absolute position and size of a window's client area on the screen."""
        out = run(["xwininfo", "-id", window_id])
        values = {}
        for key in ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height"):
            match = re.search(rf"{key}:\s+(-?\d+)", out)
            check(match, f"xwininfo gave no {key!r} for window {window_id}")
            values[key] = int(match.group(1))
        return (values["Absolute upper-left X"], values["Absolute upper-left Y"],
                values["Width"], values["Height"])

    def window_state(self, window_id):
        return run(["xprop", "-id", window_id, "_NET_WM_STATE"])

    def allowed_actions(self, window_id):
        return run(["xprop", "-id", window_id, "_NET_WM_ALLOWED_ACTIONS"])

    def ask_window_manager(self, window_id, add, *states):
        """Asks the window manager to add or remove _NET_WM_STATE_... states, as a pager or a
        title bar button does (a client message to the root window)."""
        _send_wm_state(int(window_id, 0), add, [f"_NET_WM_STATE_{state}" for state in states])


def _send_wm_state(window, add, atoms):
    import ctypes
    import ctypes.util
    xlib = ctypes.CDLL(ctypes.util.find_library("X11"))
    xlib.XOpenDisplay.restype = ctypes.c_void_p
    xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
    xlib.XInternAtom.restype = ctypes.c_ulong
    xlib.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    xlib.XDefaultRootWindow.restype = ctypes.c_ulong
    xlib.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    xlib.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                                ctypes.c_void_p]
    xlib.XFlush.argtypes = [ctypes.c_void_p]
    xlib.XCloseDisplay.argtypes = [ctypes.c_void_p]

    class ClientMessage(ctypes.Structure):
        _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong),
                    ("send_event", ctypes.c_int), ("display", ctypes.c_void_p),
                    ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                    ("format", ctypes.c_int), ("data", ctypes.c_long * 5),
                    ("pad", ctypes.c_long * 24)]
    display = xlib.XOpenDisplay(None)
    check(display, "cannot open the X display to talk to the window manager")
    try:
        event = ClientMessage()
        event.type = 33  # ClientMessage
        event.send_event = 1
        event.window = window
        event.message_type = xlib.XInternAtom(display, b"_NET_WM_STATE", 0)
        event.format = 32
        event.data[0] = 1 if add else 0
        for index, name in enumerate(atoms[:2]):
            event.data[1 + index] = xlib.XInternAtom(display, name.encode(), 0)
        event.data[3] = 2  # from a pager: the user asked
        mask = (1 << 19) | (1 << 20)  # SubstructureNotify | SubstructureRedirect
        xlib.XSendEvent(display, xlib.XDefaultRootWindow(display), 0, mask,
                        ctypes.byref(event))
        xlib.XFlush(display)
    finally:
        xlib.XCloseDisplay(display)


def has_state(accessible, state):
    accessible.clear_cache()
    return accessible.getState().contains(state)


def descendants(root, limit=2000):
    """Every accessible below root, depth first."""
    found = []
    stack = [root]
    while stack and len(found) < limit:
        node = stack.pop()
        try:
            node.clear_cache()
            count = node.childCount
        except Exception:
            continue
        for i in reversed(range(count)):
            try:
                child = node.getChildAtIndex(i)
            except Exception:
                continue
            if child is not None:
                found.append(child)
                stack.append(child)
    return found


class Session:
    """The private desktop: display, window manager, a folder for artefacts."""

    def __init__(self):
        self.root = Path(os.environ["CONTARELLA_E2E_ROOT"])
        self.artifacts = Path(os.environ["CONTARELLA_E2E_ARTIFACTS"])
        self.program = Path(os.environ["CONTARELLA_E2E_PROGRAM"])
        self.data_home = Path(os.environ["XDG_DATA_HOME"])
        self.record_dir = self.data_home / "contarella"
        self.program_env = dict(os.environ)
        for key in list(self.program_env):
            if key.startswith("CONTARELLA_E2E_"):
                del self.program_env[key]
        self.program_env.update({"QT_QPA_PLATFORM": "xcb",
                                 "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1",
                                 "QT_ACCESSIBILITY": "1"})
        self.games = []
        self.shots = 0
        self.window_manager = None

    def start_window_manager(self, command=("openbox", "--sm-disable")):
        name = Path(command[0]).name
        wm_log = open(self.artifacts / f"{name}.log", "w")
        self.window_manager = subprocess.Popen(
            list(command), env=self.program_env, stdin=subprocess.DEVNULL,
            stdout=wm_log, stderr=wm_log, start_new_session=True)

        def wm_running():
            if self.window_manager.poll() is not None:
                said = (self.artifacts / f"{name}.log").read_text(errors="replace").strip()
                answer = subprocess.run(["xdpyinfo"], env=self.program_env,
                                        stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.PIPE, text=True)
                raise Failure(f"{name} ended at start saying {said!r}; the X server on"
                              f" {self.program_env.get('DISPLAY')} answers xdpyinfo now with"
                              f" status {answer.returncode} {answer.stderr.strip()!r}")
            out = run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], check_status=False)
            return "window id" in out
        wait_for(f"{name} to manage the screen", wm_running)

    def switch_window_manager(self, command):
        """Stops the window manager and starts another one in its place."""
        _stop(self.window_manager, grace=3)
        run(["xprop", "-root", "-remove", "_NET_SUPPORTING_WM_CHECK"], check_status=False)
        self.start_window_manager(command)

    def start_game(self):
        game = Game(self, len(self.games) + 1)
        self.games.append(game)
        return game

    # ---- the record files

    def plant_record(self, points, name):
        """A record on file before the game starts, with the line ends the game writes."""
        self.record_dir.mkdir(parents=True, exist_ok=True)
        (self.record_dir / SCORE_FILE).write_bytes(f"{points}\r\n".encode())
        (self.record_dir / NAME_FILE).write_bytes(f"{name}\r\n".encode())

    def check_record(self, score, name, when):
        """The bytes of the two record files."""
        check_equal((self.record_dir / SCORE_FILE).read_bytes(), score, f"the score file {when}")
        check_equal((self.record_dir / NAME_FILE).read_bytes(), name, f"the name file {when}")

    def close(self):
        for game in self.games:
            game.kill()
        _stop(self.window_manager, grace=3)

    # ---- keyboard, through XTEST to the focused window

    def key(self, *keys):
        for key in keys:
            run(["xdotool", "key", "--clearmodifiers", key])

    def type_text(self, text):
        run(["xdotool", "type", "--clearmodifiers", "--delay", "40", text])

    def click_at(self, x, y):
        run(["xdotool", "mousemove", "--sync", str(x), str(y)])
        run(["xdotool", "click", "1"])

    # ---- screen

    def screenshot(self, label):
        self.shots += 1
        path = self.artifacts / f"{self.shots:02d}-{label}.png"
        run(["import", "-window", "root", str(path)])
        return path

    def wait_screen(self, label, what, predicate, timeout=10):
        """Takes screenshots until predicate(path) is true; keeps the last one as an artefact."""
        self.shots += 1
        path = self.artifacts / f"{self.shots:02d}-{label}.png"
        problems = []

        def probe():
            run(["import", "-window", "root", str(path)])
            problem = predicate(path)
            problems[:] = [problem]
            return problem is None
        try:
            wait_for(what, probe, timeout=timeout, interval=0.2)
        except Failure:
            raise Failure(f"{what}: {problems[0] if problems else 'no screenshot'}"
                          f" (see {path})") from None
        return path

    def settled_screenshot(self, label, regions, timeout=10):
        """A screenshot once two in a row agree in every region (x, y, width, height): the
        clock ticking elsewhere does not keep the screen from settling."""
        previous = [None]

        def same(path):
            now = [self.pixels(path, *region) for region in regions]
            stable = now == previous[0]
            previous[0] = now
            return None if stable else "still changing"
        return self.wait_screen(label, "the screen to settle", same, timeout=timeout)

    def pixels(self, image, x, y, width, height):
        """The RGB triples of a rectangle of a screenshot, row by row."""
        raw = subprocess.run(
            ["convert", str(image), "-crop", f"{width}x{height}+{x}+{y}", "+repage",
             "-depth", "8", "rgb:-"], stdout=subprocess.PIPE, check=True, timeout=30).stdout
        check(len(raw) == width * height * 3,
              f"cropping {width}x{height}+{x}+{y} of {image.name} gave {len(raw)} bytes")
        return [[tuple(raw[(row * width + col) * 3:(row * width + col) * 3 + 3])
                 for col in range(width)] for row in range(height)]


def _inner(test):
    global pyatspi, Atspi
    import gi
    gi.require_version("Atspi", "2.0")
    from gi.repository import Atspi  # noqa: F401
    import pyatspi  # noqa: F401

    session = Session()
    status = 0
    try:
        session.start_window_manager()
        test(session)
        log("PASS")
    except Failure as failure:
        status = 1
        log(f"FAIL: {failure}")
    except Exception:
        status = 1
        log("FAIL: the test itself broke:\n" + traceback.format_exc())
    finally:
        if status != 0:
            try:
                session.screenshot("at-failure")
            except Exception:
                pass
            for game in session.games:
                if not game._log.closed:
                    game._log.flush()
                output = game.log_path.read_text(errors="replace").strip()
                if output:
                    log(f"output of run {game.index}:\n{output}")
        session.close()
    return status


pyatspi = None
Atspi = None


def _exit_on_signal(number, _frame):
    # CTest's time-out sends SIGTERM: leave through the clean-up of every stage.
    print(f"FAIL: stopped by signal {number}", flush=True)
    sys.exit(128 + number)


def main(test):
    for number in (signal.SIGTERM, signal.SIGHUP, signal.SIGINT):
        signal.signal(number, _exit_on_signal)
    if len(sys.argv) == 2 and sys.argv[1] == "--inner":
        sys.exit(_inner(test))
    if len(sys.argv) != 3:
        print(f"usage: {sys.argv[0]} PROGRAM BUILD_DIR", file=sys.stderr)
        sys.exit(2)
    sys.exit(_outer(os.path.abspath(sys.argv[0]), sys.argv[1], sys.argv[2]))
