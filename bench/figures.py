"""Measures Contarella's figures beside their floors, all in one run, and prints the table.

bench/run.sh calls it inside a session bus and a temporary HOME, with the build directory and a
work directory as its arguments. Three programs are measured: the game, the floor that shows the
same controls the plain Qt way (controls_floor) and the bare floor (floor_window). It starts the X servers itself:
for each screen size one Xvfb with openbox per program, so that all wait side by side and their
rounds can go round them. Everything a player waits for is measured from the X server's side: an
XTEST key press, then the server's pixels polled until they show the result. Standard library
only: the X client is libX11 and libXtst through ctypes.

Exit status: 0 when every figure was measured, whether it met its bound or not; 2 when some
figure could not be measured.
"""

import contextlib
import ctypes
import ctypes.util
import os
import re
import select
import statistics
import subprocess
import sys
import time
from pathlib import Path

LATENCY_SIZES = [(1280, 720), (1920, 1080), (2560, 1440), (3840, 2160)]
FIRST_SIZES = [(1920, 1080), (3840, 2160)]
# BENCH_QUICK=1 takes a quick look with few rounds; its figures are rough.
QUICK = os.environ.get("BENCH_QUICK") == "1"
LATENCY_ROUNDS = 8 if QUICK else 50
FIRST_ROUNDS = 3 if QUICK else 10
START_ROUNDS = 5 if QUICK else 21  # the first round only warms caches up and is left out
LONGNAME_ROUNDS = 3 if QUICK else 8
# A damaged record holder's file: ten megabytes of one name with no line end, some of its bytes
# beyond ASCII, as a file cut short in a write or filled by something else would be.
LONG_NAME = (b"Maria Sofia Lombardi Dor\xe8 " * (10 * 1024 * 1024 // 29 + 1))[:10 * 1024 * 1024]
SHORT_NAME = b"Anna\r\n"
IDLE_ROUNDS = 1 if QUICK else 6
IDLE_SECONDS = 12.0
# BENCH_ONLY=start,first measures only the named groups of figures (see bench/README.md).
GROUPS = ("start", "idle", "first", "latency", "longname")
ONLY = {name.strip() for name in os.environ.get("BENCH_ONLY", "").split(",") if name.strip()}
WINDOW_TIMEOUT = 20.0
FRAME_MS = 1000.0 / 60.0
LONGNAME_MARGIN_MS = 200.0

GAME = {"name": "contarella", "prompt": "Contarella", "greeting": "Contarella",
        "main": "Gioca con la Contarella"}
FLOOR = {"name": "floor_window", "prompt": "Floor", "greeting": "Floor", "main": "Floor window"}


class MeasureError(Exception):
    """A figure that could not be measured."""


# --------------------------------------------------------------------------------------------
# An X client of one display: it sees windows being mapped (the window manager's frame being
# mapped is the moment a window becomes visible), presses keys through XTEST and reads pixels
# of the screen as the server holds them.

MAP_NOTIFY = 19
SUBSTRUCTURE_NOTIFY_MASK = 1 << 19
Z_PIXMAP = 2
ALL_PLANES = 0xFFFFFFFF


class XMapEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("event", ctypes.c_ulong),
                ("window", ctypes.c_ulong), ("override_redirect", ctypes.c_int)]


class XEvent(ctypes.Union):
    _fields_ = [("type", ctypes.c_int), ("xmap", XMapEvent), ("pad", ctypes.c_long * 24)]


ERROR_HANDLER = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)

_x11 = None
_xtst = None


def libraries():
    global _x11, _xtst
    if _x11 is None:
        x = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
        t = ctypes.CDLL(ctypes.util.find_library("Xtst") or "libXtst.so.6")
        x.XOpenDisplay.restype = ctypes.c_void_p
        x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x.XCloseDisplay.argtypes = [ctypes.c_void_p]
        x.XDefaultRootWindow.restype = ctypes.c_ulong
        x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        x.XDefaultScreen.argtypes = [ctypes.c_void_p]
        x.XDisplayWidth.argtypes = [ctypes.c_void_p, ctypes.c_int]
        x.XDisplayHeight.argtypes = [ctypes.c_void_p, ctypes.c_int]
        x.XDefaultVisual.restype = ctypes.c_void_p
        x.XDefaultVisual.argtypes = [ctypes.c_void_p, ctypes.c_int]
        x.XDefaultDepth.argtypes = [ctypes.c_void_p, ctypes.c_int]
        x.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
        x.XPending.argtypes = [ctypes.c_void_p]
        x.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.POINTER(XEvent)]
        x.XConnectionNumber.argtypes = [ctypes.c_void_p]
        x.XFlush.argtypes = [ctypes.c_void_p]
        x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        x.XInternAtom.restype = ctypes.c_ulong
        x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        x.XGetWindowProperty.argtypes = [
            ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_long, ctypes.c_long,
            ctypes.c_int, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
            ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_ulong),
            ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_void_p)]
        x.XQueryTree.argtypes = [
            ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
            ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.POINTER(ctypes.c_ulong)),
            ctypes.POINTER(ctypes.c_uint)]
        x.XFree.argtypes = [ctypes.c_void_p]
        x.XStringToKeysym.restype = ctypes.c_ulong
        x.XStringToKeysym.argtypes = [ctypes.c_char_p]
        x.XKeysymToKeycode.restype = ctypes.c_ubyte
        x.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        x.XCreateImage.restype = ctypes.c_void_p
        x.XCreateImage.argtypes = [
            ctypes.c_void_p, ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_int,
            ctypes.c_void_p, ctypes.c_uint, ctypes.c_uint, ctypes.c_int, ctypes.c_int]
        x.XGetSubImage.restype = ctypes.c_void_p
        x.XGetSubImage.argtypes = [
            ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
            ctypes.c_uint, ctypes.c_ulong, ctypes.c_int, ctypes.c_void_p, ctypes.c_int,
            ctypes.c_int]
        t.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int,
                                        ctypes.c_ulong]
        _x11, _xtst = x, t
    return _x11, _xtst


class Screen:
    def __init__(self, display_name):
        self.x, self.xtst = libraries()
        x = self.x
        # Windows vanish while we look at them; Xlib's default handler would end us.
        self._on_error = ERROR_HANDLER(lambda display, error: 0)
        x.XSetErrorHandler(self._on_error)
        self.display = x.XOpenDisplay(display_name.encode())
        if not self.display:
            raise MeasureError(f"cannot open the X display {display_name}")
        number = x.XDefaultScreen(self.display)
        self.width = x.XDisplayWidth(self.display, number)
        self.height = x.XDisplayHeight(self.display, number)
        self.root = x.XDefaultRootWindow(self.display)
        self.fd = x.XConnectionNumber(self.display)
        self.net_wm_name = x.XInternAtom(self.display, b"_NET_WM_NAME", 0)
        self.wm_name = x.XInternAtom(self.display, b"WM_NAME", 0)
        self.net_active = x.XInternAtom(self.display, b"_NET_ACTIVE_WINDOW", 0)
        x.XSelectInput(self.display, self.root, SUBSTRUCTURE_NOTIFY_MASK)
        # One pixel's image, filled again at each look.
        self._pixel = ctypes.create_string_buffer(16)
        self._image = x.XCreateImage(
            self.display, x.XDefaultVisual(self.display, number),
            x.XDefaultDepth(self.display, number), Z_PIXMAP, 0,
            ctypes.cast(self._pixel, ctypes.c_void_p), 1, 1, 32, 0)
        self._keycodes = {}
        x.XFlush(self.display)

    # Pixels and keys.

    def pixel(self, px, py):
        """The pixel at px, py as (red, green, blue)."""
        if not self.x.XGetSubImage(self.display, self.root, px, py, 1, 1, ALL_PLANES, Z_PIXMAP,
                                   self._image, 0, 0):
            raise MeasureError(f"cannot read the pixel at {px},{py}")
        value = int.from_bytes(self._pixel.raw[:4], "little")
        return (value >> 16) & 255, (value >> 8) & 255, value & 255

    def keycode(self, name):
        if name not in self._keycodes:
            code = self.x.XKeysymToKeycode(self.display, self.x.XStringToKeysym(name.encode()))
            if not code:
                raise MeasureError(f"no key for {name!r}")
            self._keycodes[name] = code
        return self._keycodes[name]

    def key(self, name, down):
        self.xtst.XTestFakeKeyEvent(self.display, self.keycode(name), 1 if down else 0, 0)
        self.x.XFlush(self.display)

    def tap(self, name):
        self.key(name, True)
        time.sleep(0.01)
        self.key(name, False)
        time.sleep(0.01)

    def type(self, text):
        for char in text:
            self.tap(char)

    # Windows.

    def _property(self, window, atom):
        actual_type = ctypes.c_ulong()
        actual_format = ctypes.c_int()
        count = ctypes.c_ulong()
        after = ctypes.c_ulong()
        data = ctypes.c_void_p()
        status = self.x.XGetWindowProperty(
            self.display, window, atom, 0, 1024, 0, 0, ctypes.byref(actual_type),
            ctypes.byref(actual_format), ctypes.byref(count), ctypes.byref(after),
            ctypes.byref(data))
        if status != 0 or not data.value:
            return None
        try:
            if actual_format.value == 8:
                return ctypes.string_at(data.value, count.value)
            if actual_format.value == 32 and count.value:
                return ctypes.cast(data, ctypes.POINTER(ctypes.c_ulong))[0]
            return None
        finally:
            self.x.XFree(data)

    def name(self, window):
        raw = self._property(window, self.net_wm_name) or self._property(window, self.wm_name)
        return raw.decode("utf-8", "replace") if isinstance(raw, bytes) else None

    def _children(self, window):
        root = ctypes.c_ulong()
        parent = ctypes.c_ulong()
        children = ctypes.POINTER(ctypes.c_ulong)()
        count = ctypes.c_uint()
        if not self.x.XQueryTree(self.display, window, ctypes.byref(root), ctypes.byref(parent),
                                 ctypes.byref(children), ctypes.byref(count)):
            return []
        found = [children[i] for i in range(count.value)]
        if children:
            self.x.XFree(children)
        return found

    def _titled(self, window, title, depth=3):
        """The window, or one inside it (the client in its frame), named exactly title."""
        if self.name(window) == title:
            return window
        if depth:
            for child in self._children(window):
                found = self._titled(child, title, depth - 1)
                if found:
                    return found
        return None

    def _events(self, deadline):
        """Map events as (window, arrival time) until the deadline."""
        event = XEvent()
        while True:
            while self.x.XPending(self.display):
                self.x.XNextEvent(self.display, ctypes.byref(event))
                if event.type == MAP_NOTIFY:
                    yield event.xmap.window, time.perf_counter()
            remaining = deadline - time.perf_counter()
            if remaining <= 0:
                return
            select.select([self.fd], [], [], min(remaining, 0.05))

    def drain(self):
        for _ in self._events(time.perf_counter()):
            pass

    def wait_mapped(self, title, process, timeout=WINDOW_TIMEOUT):
        """Waits for a window titled exactly title to be mapped; its id and when it was."""
        deadline = time.perf_counter() + timeout
        for window, when in self._events(deadline):
            client = self._titled(window, title)
            if client:
                return client, when
            if process.poll() is not None:
                break
        if process.poll() is not None:
            raise MeasureError(f"{process.args[0]} ended ({process.returncode}) before "
                               f"showing {title!r}")
        raise MeasureError(f"no window {title!r} within {timeout:.0f} s")

    def active_window(self):
        return self._property(self.root, self.net_active)


# --------------------------------------------------------------------------------------------
# What the window shows, seen at a few points of its client area beside every control: the
# bottom right corner, the bottom middle and the right middle.

def probes(screen):
    w, h = screen.width, screen.height
    return [(w - 20, h - 20), (w // 2, h - 20), (w - 20, h // 2)]


def is_black(pixel):
    return pixel == (0, 0, 0)


def is_band(pixel):
    """A band of the lower half: red = green = 10 x shade, blue the band's number."""
    red, green, blue = pixel
    return red == green and red % 10 == 0 and red <= 140 and blue >= 32


def shows(screen, looks, points=None):
    return all(looks(screen.pixel(px, py)) for px, py in (points or probes(screen)))


def wait_shows(screen, looks, what, timeout=5.0, points=None):
    deadline = time.perf_counter() + timeout
    while not shows(screen, looks, points):
        if time.perf_counter() > deadline:
            raise MeasureError(f"the window did not show {what} within {timeout:.0f} s "
                               f"(pixels {[screen.pixel(px, py) for px, py in probes(screen)]})")
        time.sleep(0.005)


def timed_return(screen, looks, what, timeout=3.0, points=None):
    """Milliseconds from pressing Return to the screen showing the result."""
    began = time.perf_counter()
    screen.key("Return", True)
    try:
        while not shows(screen, looks, points):
            if time.perf_counter() - began > timeout:
                raise MeasureError(f"no {what} within {timeout:.0f} s of a Return")
        return (time.perf_counter() - began) * 1000.0
    finally:
        screen.key("Return", False)


# --------------------------------------------------------------------------------------------
# The worlds: an Xvfb with openbox of a given size.

class XWorld:
    def __init__(self, width, height):
        self.processes = []
        self.screen = None
        try:
            self._start(width, height)
        except BaseException:
            self.close()
            raise

    def _start(self, width, height):
        # Xvfb writes the display number it found free to this pipe.
        read_end, write_end = os.pipe()
        xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", f"{width}x{height}x24",
             "-nolisten", "tcp", "-noreset"], pass_fds=(write_end,), stdin=subprocess.DEVNULL,
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        self.processes.append(xvfb)
        deadline = time.monotonic() + 10
        number = b""
        while not number.endswith(b"\n"):
            ready, _, _ = select.select([read_end], [], [], max(0.0, deadline - time.monotonic()))
            chunk = os.read(read_end, 16) if ready else b""
            if not chunk:
                os.close(read_end)
                raise MeasureError(f"Xvfb {width}x{height} did not start")
            number += chunk
        os.close(read_end)
        self.display = ":" + number.decode().strip()
        self.env = dict(os.environ, DISPLAY=self.display)
        self.processes.append(subprocess.Popen(
            ["openbox", "--sm-disable"], env=self.env, stdin=subprocess.DEVNULL,
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
        self.screen = Screen(self.display)
        check = self.screen.x.XInternAtom(self.screen.display, b"_NET_SUPPORTING_WM_CHECK", 0)
        while not self.screen._property(self.screen.root, check):
            if time.monotonic() > deadline:
                raise MeasureError(f"openbox did not start on {self.display}")
            time.sleep(0.05)

    def start(self, program, env=None):
        return subprocess.Popen([str(program.path)],
                                env={**self.env, **program.env, **(env or {})},
                                stdin=subprocess.DEVNULL,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def close(self):
        if self.screen:
            self.screen.x.XCloseDisplay(self.screen.display)
            self.screen = None
        for process in reversed(self.processes):
            stop(process)


def stop(process):
    if process.poll() is None:
        process.terminate()
        try:
            process.wait(timeout=3)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


def give_keyboard(world, window):
    """Waits for the window manager to give the window the keyboard, or gives it."""
    screen = world.screen
    deadline = time.monotonic() + 3
    while screen.active_window() != window:
        if time.monotonic() > deadline:
            subprocess.run(["xdotool", "windowactivate", "--sync", str(window)], env=world.env,
                           check=False, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL, timeout=20)
            break
        time.sleep(0.01)
    # Qt takes the focus a moment after the window manager gives it.
    time.sleep(0.2)


def through_prompt(world, process, titles):
    """Answers the name prompt and waits for the greeting; leaves the greeting open."""
    screen = world.screen
    prompt, _ = screen.wait_mapped(titles["prompt"], process)
    give_keyboard(world, prompt)
    screen.type("anna")
    screen.tap("Return")
    greeting, _ = screen.wait_mapped(titles["greeting"], process)
    give_keyboard(world, greeting)


def to_first_question(world, process, titles):
    through_prompt(world, process, titles)
    world.screen.tap("Return")
    wait_shows(world.screen, is_band, "the first bands")
    time.sleep(0.3)


def status_kb(pid, key):
    match = re.search(rf"^{key}:\s+(\d+) kB", Path(f"/proc/{pid}/status").read_text(), re.M)
    if not match:
        raise MeasureError(f"no {key} in /proc/{pid}/status")
    return int(match.group(1))


def answer_wrong(screen):
    """Types an answer no question has (products are at most 18) and lets it be drawn."""
    screen.type("99")
    time.sleep(0.05)


# --------------------------------------------------------------------------------------------
# The figures. Each takes the programs in PROGRAMS order, with a world each where they wait side
# by side; rounds go round the programs, a different one first each round, so that a drift of
# the machine's speed falls on all of them alike.

def in_turn(number, items):
    """The items, starting with a different one each round."""
    shift = number % len(items)
    return items[shift:] + items[:shift]


def start_figure(world, programs):
    """Milliseconds from starting each program to its name prompt being mapped, in one world."""
    screen = world.screen
    times = {p.key: [] for p in programs}
    for number in range(START_ROUNDS):
        for program in in_turn(number, programs):
            screen.drain()
            began = time.perf_counter()
            process = world.start(program)
            try:
                _, mapped = screen.wait_mapped(program.titles["prompt"], process)
                if number:
                    times[program.key].append((mapped - began) * 1000.0)
            finally:
                stop(process)
                # The window manager is busy for a moment with the windows that went.
                time.sleep(0.3)
    return times


def first_question_figures(worlds, programs):
    """Per round, fresh processes: greeting's Return to the first bands, the first answer's
    Return to black, and the peak memory after that answer."""
    result = {p.key: {"first": [], "answer": [], "hwm": []} for p in programs}
    for number in range(FIRST_ROUNDS):
        for program in in_turn(number, programs):
            world = worlds[program.key]
            with at_greeting(world, program) as process:
                result[program.key]["first"].append(
                    timed_return(world.screen, is_band, "first bands", timeout=10))
                time.sleep(0.3)
                answer_wrong(world.screen)
                result[program.key]["answer"].append(
                    timed_return(world.screen, is_black, "black"))
                time.sleep(0.5)
                result[program.key]["hwm"].append(status_kb(process.pid, "VmHWM") / 1024)
    return result


@contextlib.contextmanager
def at_greeting(world, program, env=None):
    """A fresh process of the program in the world, through its name prompt to the greeting,
    which it leaves open; stopped afterwards. It must not end on its own meanwhile."""
    world.screen.drain()
    process = world.start(program, env)
    try:
        through_prompt(world, process, program.titles)
        time.sleep(0.2)
        yield process
        if process.poll() is not None:
            raise MeasureError(f"{program.key} ended during the measure")
    finally:
        stop(process)
        time.sleep(0.3)


def longname_figure(world, program, work):
    """Fresh processes of the game, in turn with a short record holder's name and a damaged
    name file of 10 MB: the greeting's Return to the first bands, and to the first answer
    judged (a wrong one typed as soon as the bands show)."""
    result = {"short": {"bands": [], "judged": []}, "long": {"bands": [], "judged": []}}
    # A name that long fills the bottom of the window on lines of the smallest face: the pixels
    # looked at lie right of it, below the record's points and beside the answer box.
    w, h = world.screen.width, world.screen.height
    points = [(w - 20, h - 20), (w - 20, h // 4)]
    homes = {}
    for case, name in (("short", SHORT_NAME), ("long", LONG_NAME)):
        records = Path(work) / f"longname-{case}" / "contarella"
        records.mkdir(parents=True, exist_ok=True)
        (records / "tavrec2.txt").write_bytes(b"7\r\n")
        (records / "ntavrec2.txt").write_bytes(name)
        homes[case] = str(records.parent)
    for number in range(LONGNAME_ROUNDS):
        for case in in_turn(number, ["short", "long"]):
            with at_greeting(world, program, {"XDG_DATA_HOME": homes[case]}):
                began = time.perf_counter()
                bands = timed_return(world.screen, is_band, "first bands", timeout=30,
                                     points=points)
                answer_wrong(world.screen)
                world.screen.key("Return", True)
                world.screen.key("Return", False)
                wait_shows(world.screen, is_black, "the first answer judged", timeout=30,
                           points=points)
                result[case]["bands"].append(bands)
                result[case]["judged"].append((time.perf_counter() - began) * 1000.0)
    return result


def start_at_first_question(worlds, programs, processes):
    """Starts every program, each in its world, and brings it to its first question. The
    processes go into processes as they start, so that the caller stops whatever did start."""
    for program in programs:
        world = worlds[program.key]
        world.screen.drain()
        processes[program.key] = world.start(program)
        to_first_question(world, processes[program.key], program.titles)


def latency_figures(worlds, programs):
    """Every program waits at its first question; then, in turn, a wrong answer's Return to
    black and the next Return to new bands, LATENCY_ROUNDS times each."""
    result = {p.key: {"black": [], "bands": []} for p in programs}
    processes = {}
    try:
        start_at_first_question(worlds, programs, processes)
        for number in range(LATENCY_ROUNDS):
            for program in in_turn(number, programs):
                screen = worlds[program.key].screen
                answer_wrong(screen)
                result[program.key]["black"].append(timed_return(screen, is_black, "black"))
                time.sleep(0.05)
                result[program.key]["bands"].append(timed_return(screen, is_band, "new bands"))
                time.sleep(0.05)
        for key, process in processes.items():
            if process.poll() is not None:
                raise MeasureError(f"{key} ended during the measure")
    finally:
        for process in processes.values():
            stop(process)
    return result


def cpu_times(pid, seen):
    """Adds each thread's run time (ns) to seen, keeping the last value of threads that end."""
    for task in Path(f"/proc/{pid}/task").iterdir():
        try:
            seen[task.name] = int((task / "schedstat").read_text().split()[0])
        except (OSError, IndexError, ValueError):
            pass


def stat_ticks(pid):
    fields = Path(f"/proc/{pid}/stat").read_text().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def idle_figure(worlds, programs):
    """CPU share of one core while the first question waits, every program at once. Threads
    are looked at every few milliseconds, so that one that ends in the window still counts."""
    result = {}
    for program in programs:
        result[program.key] = []
        result[program.key + "_ticks"] = []
    for _ in range(IDLE_ROUNDS):
        processes = {}
        try:
            start_at_first_question(worlds, programs, processes)
            time.sleep(2.0)
            before = {key: {} for key in processes}
            ticks = {key: stat_ticks(p.pid) for key, p in processes.items()}
            for key, process in processes.items():
                cpu_times(process.pid, before[key])
            after = {key: dict(before[key]) for key in processes}
            began = time.perf_counter()
            while time.perf_counter() - began < IDLE_SECONDS:
                for key, process in processes.items():
                    cpu_times(process.pid, after[key])
                time.sleep(0.004)
            elapsed = time.perf_counter() - began
            for key, process in processes.items():
                if process.poll() is not None:
                    raise MeasureError(f"{key} ended during the measure")
                spent = sum(after[key].values()) - sum(before[key].values())
                result[key].append(100.0 * spent / 1e9 / elapsed)
                result[key + "_ticks"].append(
                    100.0 * (stat_ticks(process.pid) - ticks[key]) / elapsed)
        finally:
            for process in processes.values():
                stop(process)
            time.sleep(0.3)
    return result


# --------------------------------------------------------------------------------------------
# The table: one row per figure, each program's value, and the ratios of the game to the others
# round by round.

class Program:
    def __init__(self, key, path, titles, env=None):
        self.key = key
        self.path = path
        self.titles = titles
        self.env = env or {}


def spread(ratios):
    return statistics.median(ratios), min(ratios), max(ratios)


def spread_text(ratios):
    if not ratios:
        return "-"
    median, least, most = spread(ratios)
    return f"{median:.2f} ({least:.2f}-{most:.2f})"


def per_round(values, others):
    return [v / o for v, o in zip(values, others) if o]


def wanted(group):
    return not ONLY or group in ONLY


class Table:
    """Rows of the figures; a bound is a ratio of the game to one of the others, or a limit of
    the game's own value."""

    KEYS = ("game", "controls", "bare")

    def __init__(self):
        self.rows = []
        self.errors = []

    def row(self, figure, values, unit, digits, bounds, pick=statistics.median):
        """values: per program key, the rounds' values. bounds: (text, test) pairs, where test
        takes the game's value and the median ratios by key."""
        shown = {key: (pick(values[key]) if values.get(key) else None) for key in self.KEYS}
        ratios = {key: per_round(values["game"], values[key])
                  for key in self.KEYS[1:] if values.get(key)}
        medians = {key: spread(r)[0] for key, r in ratios.items() if r}
        fmt = f"{{:.{digits}f}} {unit}"
        passed = all(test(shown["game"], medians) for _, test in bounds)
        self.rows.append((figure, *(fmt.format(shown[k]) if shown[k] is not None else "-"
                                    for k in self.KEYS),
                          *(spread_text(ratios.get(k, [])) for k in ("controls", "bare")),
                          "; ".join(text for text, _ in bounds),
                          "PASS" if passed else "MISS"))

    def difference_row(self, figure, values, short, unit, margin):
        """The game against itself with a short record holder's name: the medians, and at most
        margin more."""
        long_median, short_median = statistics.median(values), statistics.median(short)
        self.rows.append((figure, f"{long_median:.0f} {unit}", "-", "-", "-", "-",
                          f"<= short name ({short_median:.0f} {unit}) + {margin:.0f} {unit}",
                          "PASS" if long_median <= short_median + margin else "MISS"))

    def failed(self, figure, error):
        self.errors.append(f"{figure}: {error}")
        self.rows.append((figure, *("-" for _ in range(6)), "ERROR"))

    def print(self):
        header = ("figure", "game", "controls floor", "bare floor", "game/controls", "game/bare",
                  "bound", "result")
        widths = [max(len(str(r[i])) for r in [header, *self.rows]) for i in range(len(header))]
        print()
        for line in [header, tuple("-" * w for w in widths), *self.rows]:
            print("  ".join(str(cell).ljust(width)
                            for cell, width in zip(line, widths)).rstrip())
        for error in self.errors:
            print(f"ERROR {error}")


def ratio_at_most(key, bound, name):
    return (f"{name} <= {bound}", lambda value, medians: medians.get(key, 0) <= bound)


def show_rounds(label, programs, values, digits=1):
    for program in programs:
        print(f"  {program.key:8} {label}: "
              + " ".join(f"{v:.{digits}f}" for v in values[program.key]))


def main():
    unknown = ONLY - set(GROUPS)
    if unknown:
        print(f"figures.py: BENCH_ONLY names no group {', '.join(sorted(unknown))}; "
              f"the groups are {', '.join(GROUPS)}", file=sys.stderr)
        return 2
    build = Path(sys.argv[1])
    programs = [
        Program("game", build / "contarella", GAME),
        Program("controls", build / "bench" / "controls_floor", FLOOR),
        Program("bare", build / "bench" / "floor_window", FLOOR),
    ]
    table = Table()
    # The bounds are set against the floor that shows the same controls; the bare floor's ratio
    # is shown beside it.
    controls = ratio_at_most("controls", 1.0, "/controls")
    measure_errors = (MeasureError, OSError, subprocess.SubprocessError)

    sizes = set()
    if wanted("start") or wanted("idle"):
        sizes.add((1920, 1080))
    if wanted("first"):
        sizes |= set(FIRST_SIZES)
    if wanted("latency"):
        sizes |= set(LATENCY_SIZES)
    for width, height in sorted(sizes):
        size = f"{width}x{height}"
        worlds = {}
        try:
            for program in programs:
                worlds[program.key] = XWorld(width, height)
            if (width, height) == (1920, 1080) and wanted("start"):
                print(f"{size}: start, {START_ROUNDS} rounds ...", flush=True)
                try:
                    times = start_figure(worlds["game"], programs)
                    show_rounds("ms", programs, times, 0)
                    table.row("start -> name prompt mapped, 1920x1080", times, "ms", 0,
                              [controls])
                except measure_errors as error:
                    table.failed("start", error)
            if (width, height) == (1920, 1080) and wanted("idle"):
                print(f"{size}: CPU while a question waits, {IDLE_ROUNDS} x "
                      f"{IDLE_SECONDS:.0f} s ...", flush=True)
                try:
                    idle = idle_figure(worlds, programs)
                    for program in programs:
                        print(f"  {program.key:8} CPU %: "
                              + " ".join(f"{v:.4f}" for v in idle[program.key])
                              + " (utime+stime: "
                              + " ".join(f"{v:.3f}" for v in idle[program.key + "_ticks"]) + ")")
                    table.row("CPU while a question waits, 1920x1080", idle, "%", 3,
                              [controls, ("< 0.1 %", lambda v, m: v < 0.1)])
                except measure_errors as error:
                    table.failed("CPU", error)
            if (width, height) in FIRST_SIZES and wanted("first"):
                print(f"{size}: first question, {FIRST_ROUNDS} rounds ...", flush=True)
                try:
                    first = first_question_figures(worlds, programs)
                    for what, label in (("first", "greeting -> bands ms"),
                                        ("answer", "first answer -> black ms"),
                                        ("hwm", "VmHWM MB")):
                        show_rounds(label, programs, {k: v[what] for k, v in first.items()})
                    table.row(f"greeting's Return -> first bands, {size}",
                              {k: v["first"] for k, v in first.items()}, "ms", 1,
                              [controls])
                    table.row(f"first answer's Return -> black, {size} (max)",
                              {k: v["answer"] for k, v in first.items()}, "ms", 1,
                              [controls, (f"every one < {FRAME_MS:.1f} ms",
                                          lambda v, m: size != "3840x2160" or v < FRAME_MS)],
                              pick=max)
                    table.row(f"VmHWM after one answer, {size}",
                              {k: v["hwm"] for k, v in first.items()}, "MB", 1,
                              [controls])
                except measure_errors as error:
                    table.failed(f"first question {size}", error)
            if (width, height) in LATENCY_SIZES and wanted("latency"):
                print(f"{size}: {LATENCY_ROUNDS} rounds of Return -> black, Return -> bands ...",
                      flush=True)
                try:
                    latency = latency_figures(worlds, programs)
                    for program in programs:
                        for what in ("black", "bands"):
                            values = latency[program.key][what]
                            print(f"  {program.key:8} {what:5} ms: median "
                                  f"{statistics.median(values):.2f}, least {min(values):.2f}, "
                                  f"most {max(values):.2f}, first {values[0]:.2f}")
                    for what, figure in (("black", "Return on a wrong answer -> black"),
                                         ("bands", "next Return -> new bands")):
                        table.row(f"{figure}, {size}", {k: v[what] for k, v in latency.items()},
                                  "ms", 2, [controls])
                    if (width, height) == (3840, 2160):
                        every = {k: v["black"] + v["bands"] for k, v in latency.items()}
                        table.row(f"every Return of {LATENCY_ROUNDS} in a row, {size} (max)",
                                  every, "ms", 2,
                                  [(f"< {FRAME_MS:.1f} ms", lambda v, m: v < FRAME_MS)],
                                  pick=max)
                except measure_errors as error:
                    table.failed(f"latency {size}", error)
        except measure_errors as error:
            table.failed(f"X servers {size}", error)
        finally:
            for world in worlds.values():
                world.close()

    if wanted("longname"):
        print(f"1920x1080: a 10 MB record holder's name, {LONGNAME_ROUNDS} rounds ...",
              flush=True)
        world = None
        try:
            world = XWorld(1920, 1080)
            longname = longname_figure(world, programs[0], sys.argv[2])
            for case in ("short", "long"):
                for what in ("bands", "judged"):
                    print(f"  {case:5} {what:6} ms: "
                          + " ".join(f"{v:.0f}" for v in longname[case][what]))
            for what, figure in (("bands", "greeting's Return -> first bands"),
                                 ("judged", "greeting's Return -> first answer judged")):
                table.difference_row(f"{figure}, 10 MB name file, 1920x1080",
                                     longname["long"][what], longname["short"][what], "ms",
                                     LONGNAME_MARGIN_MS)
        except measure_errors as error:
            table.failed("10 MB name file", error)
        finally:
            if world:
                world.close()

    table.print()
    return 2 if table.errors else 0


if __name__ == "__main__":
    sys.exit(main())
