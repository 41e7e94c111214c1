"""Measures Contarella's figures beside their floors, all in one run, and prints the table.

bench/run.sh calls it inside a world of its own (Xvfb, openbox, a session bus, a temporary HOME)
with the build directory as its argument. Standard library only: the X client that sees windows
being mapped is libX11 through ctypes, keys go through XTEST with xdotool.

Exit status: 0 when every figure was measured, whether it met its bound or not; 2 when some
figure could not be measured.
"""

import ctypes
import ctypes.util
import json
import os
import re
import select
import statistics
import subprocess
import sys
import time
from pathlib import Path

START_RUNS = 31  # the first round only warms caches and services up and is left out
MEMORY_RUNS = 3
SETTLE_SECONDS = 3.0  # in the game before the peak is read
IDLE_SECONDS = 12.0
WINDOW_TIMEOUT = 20.0
LATENCY_BOUND_MS = 1000.0 / 60.0

GAME = {
    "name": "contarella",
    "prompt": "Contarella",
    "greeting": "Contarella",
    "main": "Gioca con la Contarella",
}
FLOOR = {
    "name": "floor_window",
    "prompt": "Floor",
    "greeting": "Floor",
    "main": "Floor window",
}


class MeasureError(Exception):
    """A figure that could not be measured."""


# --------------------------------------------------------------------------------------------
# Seeing windows being mapped: a client that listens to the root window's substructure, so the
# window manager's frame being mapped (the moment a window becomes visible) arrives as an event.

MAP_NOTIFY = 19
SUBSTRUCTURE_NOTIFY_MASK = 1 << 19


class XMapEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("event", ctypes.c_ulong),
                ("window", ctypes.c_ulong), ("override_redirect", ctypes.c_int)]


class XEvent(ctypes.Union):
    _fields_ = [("type", ctypes.c_int), ("xmap", XMapEvent), ("pad", ctypes.c_long * 24)]


ERROR_HANDLER = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)


class WindowWatch:
    def __init__(self):
        self.x = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
        x = self.x
        x.XOpenDisplay.restype = ctypes.c_void_p
        x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x.XDefaultRootWindow.restype = ctypes.c_ulong
        x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        x.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
        x.XPending.argtypes = [ctypes.c_void_p]
        x.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.POINTER(XEvent)]
        x.XConnectionNumber.argtypes = [ctypes.c_void_p]
        x.XFlush.argtypes = [ctypes.c_void_p]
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
        # Windows vanish while we look at them; Xlib's default handler would end us.
        self._on_error = ERROR_HANDLER(lambda display, error: 0)
        x.XSetErrorHandler(self._on_error)

        self.display = x.XOpenDisplay(None)
        if not self.display:
            raise MeasureError("cannot open the X display")
        self.root = x.XDefaultRootWindow(self.display)
        self.fd = x.XConnectionNumber(self.display)
        self.net_wm_name = x.XInternAtom(self.display, b"_NET_WM_NAME", 0)
        self.wm_name = x.XInternAtom(self.display, b"WM_NAME", 0)
        self.net_active = x.XInternAtom(self.display, b"_NET_ACTIVE_WINDOW", 0)
        x.XSelectInput(self.display, self.root, SUBSTRUCTURE_NOTIFY_MASK)
        x.XFlush(self.display)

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
                    yield event.xmap.window, time.monotonic()
            remaining = deadline - time.monotonic()
            if remaining <= 0:
                return
            select.select([self.fd], [], [], min(remaining, 0.05))

    def drain(self):
        for _ in self._events(time.monotonic()):
            pass

    def wait_mapped(self, title, process, timeout=WINDOW_TIMEOUT):
        """Waits for a window titled exactly title to be mapped; its id and when it was."""
        deadline = time.monotonic() + timeout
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
# The programs under measure.

def start(program):
    return subprocess.Popen([str(program)], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)


def stop(process):
    if process.poll() is None:
        process.terminate()
        try:
            process.wait(timeout=3)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


def xdotool(*args):
    subprocess.run(["xdotool", *args], check=True, stdin=subprocess.DEVNULL,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=20)


def answer(watch, window, typed=None):
    """Gives the box the keyboard if the window manager has not, types and presses Return."""
    deadline = time.monotonic() + 3
    while watch.active_window() != window:
        if time.monotonic() > deadline:
            xdotool("windowactivate", "--sync", str(window))
            break
        time.sleep(0.01)
    # Qt takes the focus a moment after the window manager gives it.
    time.sleep(0.2)
    if typed:
        xdotool("type", "--delay", "20", typed)
    xdotool("key", "Return")


def start_time(watch, program, title):
    """Milliseconds from starting the program to its first window being mapped."""
    watch.drain()
    began = time.monotonic()
    process = start(program)
    try:
        _, mapped = watch.wait_mapped(title, process)
        return (mapped - began) * 1000.0
    finally:
        stop(process)
        # The window manager is busy for a moment with the windows that went.
        time.sleep(0.3)


def cpu_seconds(pid):
    """CPU time of the process: utime+stime (clock ticks) and the threads' run time (ns)."""
    fields = Path(f"/proc/{pid}/stat").read_text().rsplit(")", 1)[1].split()
    ticks = int(fields[11]) + int(fields[12])
    runtime = 0
    for task in Path(f"/proc/{pid}/task").iterdir():
        try:
            runtime += int((task / "schedstat").read_text().split()[0])
        except (OSError, IndexError, ValueError):
            pass
    return ticks / os.sysconf("SC_CLK_TCK"), runtime / 1e9


def status_kb(pid, key):
    match = re.search(rf"^{key}:\s+(\d+) kB", Path(f"/proc/{pid}/status").read_text(), re.M)
    if not match:
        raise MeasureError(f"no {key} in /proc/{pid}/status")
    return int(match.group(1))


def session(watch, program, titles, idle_seconds=0.0):
    """Goes through the boxes into the main window, stays there; returns peak memory and,
    when asked, the CPU share while waiting."""
    watch.drain()
    process = start(program)
    try:
        prompt, _ = watch.wait_mapped(titles["prompt"], process)
        answer(watch, prompt, "Anna")
        greeting, _ = watch.wait_mapped(titles["greeting"], process)
        answer(watch, greeting)
        watch.wait_mapped(titles["main"], process)
        time.sleep(SETTLE_SECONDS)
        result = {"hwm_kb": status_kb(process.pid, "VmHWM"),
                  "rss_kb": status_kb(process.pid, "VmRSS")}
        if idle_seconds:
            ticks0, run0 = cpu_seconds(process.pid)
            began = time.monotonic()
            time.sleep(idle_seconds)
            ticks1, run1 = cpu_seconds(process.pid)
            elapsed = time.monotonic() - began
            result["cpu_percent"] = 100.0 * (run1 - run0) / elapsed
            result["cpu_percent_ticks"] = 100.0 * (ticks1 - ticks0) / elapsed
        if process.poll() is not None:
            raise MeasureError(f"{program.name} ended during the measure")
        return result
    finally:
        stop(process)
        time.sleep(0.2)


# --------------------------------------------------------------------------------------------
# The in-process benchmarks.

def google_benchmark(program, out, extra=()):
    result = subprocess.run([str(program), f"--benchmark_out={out}", "--benchmark_out_format=json",
                             *extra], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                            stderr=subprocess.PIPE, text=True, timeout=600)
    if result.returncode != 0:
        raise MeasureError(f"{program.name} failed ({result.returncode}): "
                           f"{result.stderr.strip()[-300:]}")
    medians = {}
    for entry in json.loads(Path(out).read_text())["benchmarks"]:
        if entry.get("error_occurred"):
            raise MeasureError(f"{entry['name']}: {entry.get('error_message')}")
        if entry.get("aggregate_name") == "median":
            # Names as registered, without the "/iterations:1/repeats:60/manual_time" tail.
            name = re.sub(r"/(iterations|repeats|repetitions):\d+|/manual_time", "",
                          entry["run_name"])
            scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[entry["time_unit"]]
            medians[name] = entry["real_time"] * scale
    return medians


# --------------------------------------------------------------------------------------------

def main():
    build = Path(sys.argv[1])
    work = Path(sys.argv[2])
    game = build / "contarella"
    floor = build / "bench" / "floor_window"
    rows = []
    errors = []

    def row(figure, value, floor_value, unit, bound_text, passed, value_format="{:.1f}"):
        ratio = value / floor_value if floor_value else float("inf")
        rows.append((figure, value_format.format(value) + " " + unit,
                     value_format.format(floor_value) + " " + unit, f"{ratio:.2f}", bound_text,
                     "PASS" if passed(value, ratio) else "MISS"))

    def failed(figure, error):
        errors.append(f"{figure}: {error}")
        rows.append((figure, "-", "-", "-", "-", "ERROR"))

    watch = None
    try:
        watch = WindowWatch()
    except (OSError, MeasureError) as error:
        for figure in ("start", "peak memory", "CPU waiting"):
            failed(figure, error)

    if watch:
        print(f"start: {START_RUNS} rounds of the game and the floor, alternating ...", flush=True)
        try:
            times = {"game": [], "floor": []}
            for round_number in range(START_RUNS):
                for key, program, title in (("game", game, GAME["prompt"]),
                                            ("floor", floor, FLOOR["prompt"])):
                    elapsed = start_time(watch, program, title)
                    if round_number:
                        times[key].append(elapsed)
            for key, values in times.items():
                print(f"  {key:5} ms: " + " ".join(f"{v:.0f}" for v in values)
                      + f" (median {statistics.median(values):.1f}, least {min(values):.1f})")
            row("start to name prompt mapped (median)", statistics.median(times["game"]),
                statistics.median(times["floor"]), "ms", "ratio <= 1.2",
                lambda v, r: r <= 1.2, "{:.0f}")
        except (MeasureError, OSError, subprocess.SubprocessError) as error:
            failed("start", error)

        print(f"memory and CPU: {MEMORY_RUNS} sessions each, the last one also waits "
              f"{IDLE_SECONDS:.0f} s ...", flush=True)
        try:
            results = {"game": [], "floor": []}
            for number in range(MEMORY_RUNS):
                idle = IDLE_SECONDS if number == MEMORY_RUNS - 1 else 0.0
                results["game"].append(session(watch, game, GAME, idle))
                results["floor"].append(session(watch, floor, FLOOR, idle))
            for key, values in results.items():
                print(f"  {key:5} VmHWM MB: "
                      + " ".join(f"{v['hwm_kb'] / 1024:.1f}" for v in values)
                      + f"; VmRSS MB: " + " ".join(f"{v['rss_kb'] / 1024:.1f}" for v in values))
                last = values[-1]
                print(f"  {key:5} CPU waiting: {last['cpu_percent']:.4f} % from the threads' "
                      f"run time, {last['cpu_percent_ticks']:.3f} % from utime+stime")
            row("peak resident memory VmHWM (median)",
                statistics.median(v["hwm_kb"] for v in results["game"]) / 1024,
                statistics.median(v["hwm_kb"] for v in results["floor"]) / 1024, "MB",
                "ratio <= 1.3", lambda v, r: r <= 1.3)
            row(f"CPU waiting for an answer ({IDLE_SECONDS:.0f} s)",
                results["game"][-1]["cpu_percent"], results["floor"][-1]["cpu_percent"], "%",
                "value < 0.1 %", lambda v, r: v < 0.1, "{:.3f}")
        except (MeasureError, OSError, subprocess.SubprocessError) as error:
            failed("peak memory / CPU", error)

    print("latency: bench_play ...", flush=True)
    try:
        play = google_benchmark(build / "bench" / "bench_play", work / "bench_play.json")
        for size in ("1920x1080", "3840x2160"):
            floor_ms = play[f"unchangedRepaint/{size}"]
            for name, figure in (("verdictRight", "Enter to verdict on screen, right"),
                                 ("verdictWrong", "Enter to verdict on screen, wrong"),
                                 ("newBands", "2nd Enter to new bands on screen")):
                row(f"{figure}, {size} (median)", play[f"{name}/{size}"], floor_ms, "ms",
                    f"value < {LATENCY_BOUND_MS:.1f} ms", lambda v, r: v < LATENCY_BOUND_MS,
                    "{:.2f}")
    except (MeasureError, OSError, KeyError, ValueError, subprocess.SubprocessError) as error:
        failed("latency", error)

    print("bands: bench_bands ...", flush=True)
    try:
        bands = google_benchmark(build / "bench" / "bench_bands", work / "bench_bands.json",
                                 ["--benchmark_repetitions=5",
                                  "--benchmark_report_aggregates_only=true"])
        for size in ("1920/1080", "3840/2160"):
            row(f"256 bands into the image, {size.replace('/', 'x')} (median)",
                bands[f"bands/{size}"], bands[f"plainFill/{size}"], "ms", "ratio <= 2",
                lambda v, r: r <= 2.0, "{:.3f}")
    except (MeasureError, OSError, KeyError, ValueError, subprocess.SubprocessError) as error:
        failed("bands", error)

    header = ("figure", "value", "floor", "ratio", "bound", "result")
    widths = [max(len(str(r[i])) for r in [header, *rows]) for i in range(len(header))]
    print()
    for line in [header, tuple("-" * w for w in widths), *rows]:
        print("  ".join(str(cell).ljust(width) for cell, width in zip(line, widths)).rstrip())
    for error in errors:
        print(f"ERROR {error}")
    return 2 if errors else 0


if __name__ == "__main__":
    sys.exit(main())
