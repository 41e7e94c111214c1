"""The Windows program under Wine, driven from outside as a person would.

Runs inside the session of tests/e2e/contarella_e2e.py (its own HOME, Xvfb, session bus and
openbox) and adds a Wine prefix inside the session's folder, so nothing of the machine's own
Wine changes. A Windows program shows its texts to no Linux screen reader, so they are read off
the screen: a screenshot of the window, the text's colour kept and everything else blanked, then
Tesseract's OCR.
"""

import struct
import subprocess
import sys
import tempfile
import time
import unicodedata
from pathlib import Path, PureWindowsPath

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "e2e"))
import contarella_e2e as e2e  # noqa: E402
from contarella_e2e import Failure, check, check_equal, log, run, wait_for  # noqa: E402,F401

# Neither .NET nor the HTML engine (Wine would offer to download them), nor a sound driver.
NO_EXTRAS = "mscoree,mshtml,winealsa.drv,wineoss.drv,winepulse.drv="

# Where the game's texts sit in its main window, in pixels at 96 DPI from the top left corner of
# the window's inside (the menu bar included): generous boxes around the controls, which never
# move.
FIRST_FACTOR = (40, 15, 110, 95)
SECOND_FACTOR = (250, 15, 130, 95)
VERDICT = (100, 120, 520, 80)
# Exit's button below the menu bar, at 96 DPI.
EXIT_BUTTON = (512, 352, 137, 110)
BLUE = "#0000ff"
RED = "#ff0000"


class Wine:
    """A Wine prefix of the session's own."""

    def __init__(self, session):
        self.session = session
        self.prefix = session.root / "prefix"
        self.drive_c = self.prefix / "drive_c"
        # Wine hands no QT_ variable to a Windows program anyway; these are the Linux game's.
        self.env = {key: value for key, value in session.program_env.items()
                    if not key.startswith("QT_")}
        self.env.update({"WINEPREFIX": str(self.prefix), "WINEARCH": "win64",
                         "WINEDEBUG": "-all", "WINEDLLOVERRIDES": NO_EXTRAS})
        self.log_path = session.artifacts / "wine.log"
        self._log = open(self.log_path, "a")

    def boot(self):
        started = time.monotonic()
        status = self.run(["wineboot", "-i"], timeout=300)
        check(status == 0, f"wineboot could not make a prefix (status {status})")
        self.wait_idle()
        log(f"made a Wine prefix in {time.monotonic() - started:.0f} s")

    def run(self, args, timeout=120):
        """Runs a Windows program to its end; its exit status."""
        self._log.write(f"--- wine {' '.join(args)}\n")
        self._log.flush()
        try:
            return subprocess.run(["wine", *args], env=self.env, stdin=subprocess.DEVNULL,
                                  stdout=self._log, stderr=self._log, timeout=timeout).returncode
        except subprocess.TimeoutExpired:
            raise Failure(f"wine {' '.join(args)} did not end within {timeout} s") from None

    def start(self, args):
        """Starts a Windows program and leaves it running."""
        self._log.write(f"--- wine {' '.join(args)} (in the background)\n")
        self._log.flush()
        return subprocess.Popen(["wine", *args], env=self.env, stdin=subprocess.DEVNULL,
                                stdout=self._log, stderr=self._log, start_new_session=True)

    def set_dpi(self, dpi):
        """The display's setting in dots per inch (96 is 100 %), for the programs started after
        every running one has ended."""
        self.wait_idle()
        status = self.run(["reg", "add", r"HKCU\Control Panel\Desktop", "/v", "LogPixels",
                           "/t", "REG_DWORD", "/d", str(dpi), "/f"])
        check(status == 0, f"reg add LogPixels ended {status}")
        self.wait_idle()

    def wait_idle(self, timeout=120):
        """Waits until every program of the prefix has ended and its server has gone."""
        try:
            subprocess.run(["wineserver", "-w"], env=self.env, stdin=subprocess.DEVNULL,
                           timeout=timeout, check=False)
        except subprocess.TimeoutExpired:
            raise Failure(f"programs of the Wine prefix still run after {timeout} s") from None

    def close(self):
        subprocess.run(["wineserver", "-k"], env=self.env, stdin=subprocess.DEVNULL,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False)

    def path(self, windows_path):
        """The Unix path of a path on the prefix's drive C:."""
        parts = PureWindowsPath(windows_path).parts
        check(parts and parts[0].upper() == "C:\\", f"{windows_path} is not on drive C:")
        return self.drive_c.joinpath(*parts[1:])

    def registry_values(self, key):
        """The values of a registry key as {name: text as reg shows it}, or None if it is
        missing."""
        result = subprocess.run(["wine", "reg", "query", key], env=self.env,
                                stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                stderr=subprocess.DEVNULL, timeout=60)
        if result.returncode != 0:
            return None
        values = {}
        for line in result.stdout.decode("utf-8", "replace").splitlines():
            fields = line.strip().split("    ")
            if len(fields) == 3 and fields[1].startswith("REG_"):
                values[fields[0]] = fields[2]
        return values


def link_target(link):
    """The local path a Windows shortcut (.lnk) opens, from its LinkInfo."""
    data = Path(link).read_bytes()
    check(data[:4] == b"L\0\0\0", f"{link} is not a shortcut")
    flags = struct.unpack_from("<I", data, 0x14)[0]
    position = 0x4C
    if flags & 0x1:  # an ID list first
        position += 2 + struct.unpack_from("<H", data, position)[0]
    check(flags & 0x2, f"{link} has no local path")
    base = position + struct.unpack_from("<I", data, position + 16)[0]
    return data[base:data.index(b"\0", base)].decode("cp1252")


# ---- windows and their texts

def active_window():
    """The X window that has the focus and its title."""
    window = run(["xdotool", "getactivewindow"], check_status=False).strip()
    if not window:
        return None, None
    return window, run(["xdotool", "getwindowname", window], check_status=False).strip()


def read_text(window, region=None, colour=None, framed=False, digits=False):
    """The text of a window, or of the region (x, y, width, height) of it, one line, spaces
    collapsed. With a colour, only pixels near it count (the text of one control against a
    coloured background); framed drops the control's border of the same colour."""
    with tempfile.TemporaryDirectory() as folder:
        shot = Path(folder) / "window.png"
        page = Path(folder) / "page.png"
        run(["import", "-window", window, str(shot)])
        args = ["convert", str(shot)]
        if region:
            x, y, width, height = region
            args += ["-crop", f"{width}x{height}+{x}+{y}", "+repage"]
        # Enlarged before the colour is picked: the edges stay smooth, which OCR reads better.
        args += ["-resize", "300%"]
        if colour:
            args += ["-fuzz", "30%", "-fill", "white", "+opaque", colour,
                     "-fill", "black", "-opaque", colour, "-trim", "+repage"]
            if framed:
                args += ["-shave", "9x9"]
        args += ["-colorspace", "Gray", "-bordercolor", "white", "-border", "30", str(page)]
        run(args)
        options = ["--psm", "8" if digits else "6"]
        if digits:
            options += ["-c", "tessedit_char_whitelist=0123456789"]
        text = run(["tesseract", str(page), "-", *options], check_status=False)
    return " ".join(text.split())


def same_letters(text, expected):
    """OCR reads the letters faithfully but not always the width of a space, nor an accent: its
    English model has none."""
    def plain(letters):
        letters = unicodedata.normalize("NFKD", "".join(letters.split()))
        return "".join(c for c in letters if not unicodedata.combining(c))
    return plain(text) == plain(expected)


def wait_box(title, expected, timeout=e2e.DEFAULT_WAIT):
    """Waits for the focused window to be titled title and to show expected; its window id."""
    seen = []

    def probe():
        window, name = active_window()
        if name != title:
            seen[:] = [f"the focused window is {name!r}"]
            return None
        text = read_text(window)
        seen[:] = [f"{title!r} reads {text!r}"]
        return window if same_letters(text, expected) or expected in text else None
    try:
        return wait_for(f"{title!r} showing {expected!r}", probe, timeout=timeout, interval=0.3)
    except Failure:
        raise Failure(f"waiting for {title!r} showing {expected!r}: {seen[0] if seen else ''}")


def wait_main_window(timeout=e2e.DEFAULT_WAIT):
    """The game's main window once it has the focus."""
    def probe():
        window, name = active_window()
        return window if name == e2e.MAIN_TITLE else None
    return wait_for("the main window to have the focus", probe, timeout=timeout)


def start_game(session, wine, args, name):
    """Starts the game with wine args, gives it the name and closes the greeting with Enter, as
    a child does; the game's process and its main window."""
    game = wine.start(args)
    wait_box(e2e.APP_TITLE, e2e.NAME_PROMPT)
    session.type_text(name)
    session.key("Return")
    wait_box(e2e.APP_TITLE, e2e.greeting(name))
    session.screenshot("greeting")
    session.key("Return")
    return game, wait_main_window()


def wait_exit(game, timeout=30):
    """The exit status of a game started with Wine."""
    try:
        return game.wait(timeout=timeout)
    except subprocess.TimeoutExpired:
        raise Failure(f"the game did not end within {timeout} s") from None


def read_question(window, timeout=e2e.DEFAULT_WAIT):
    """The two factors the main window shows, as numbers."""
    def probe():
        first = read_text(window, FIRST_FACTOR, BLUE, framed=True, digits=True)
        second = read_text(window, SECOND_FACTOR, BLUE, framed=True, digits=True)
        return (int(first), int(second)) if first.isdigit() and second.isdigit() else None
    return wait_for("the question's two factors", probe, timeout=timeout, interval=0.3)


def face_pixels(window, scale):
    """How many pixels of Exit's face (a red disc) the main window shows, the window drawn at
    scale times 96 DPI."""
    x, y, width, height = (round(value * scale) for value in EXIT_BUTTON)
    with tempfile.TemporaryDirectory() as folder:
        shot = Path(folder) / "window.png"
        run(["import", "-window", window, str(shot)])
        raw = subprocess.run(
            ["convert", str(shot), "-crop", f"{width}x{height}+{x}+{y}", "+repage", "-depth",
             "8", "rgb:-"], stdout=subprocess.PIPE, check=True, timeout=30).stdout
    # The button around it is magenta, its bar white, its label black.
    return sum(1 for i in range(0, len(raw) - 2, 3)
               if raw[i] > 150 and raw[i + 1] < 100 and raw[i + 2] < 100)


def wait_face(window, scale, least):
    """Waits until Exit's face shows at least that many pixels; how many it shows."""
    seen = [0]

    def probe():
        seen[0] = face_pixels(window, scale)
        return seen[0] >= least
    try:
        wait_for(f"Exit's face at {scale:g} times 96 DPI", probe, interval=0.3)
    except Failure:
        raise Failure(f"Exit's face at {scale:g} times 96 DPI shows {seen[0]} red pixels,"
                      f" fewer than {least}") from None
    return seen[0]


def wait_verdict(window, expected, timeout=e2e.DEFAULT_WAIT):
    seen = []

    def probe():
        text = read_text(window, VERDICT, RED)
        seen[:] = [text]
        return same_letters(text, expected)
    try:
        wait_for(f"the verdict {expected!r}", probe, timeout=timeout, interval=0.3)
    except Failure:
        raise Failure(f"the verdict reads {seen[0] if seen else ''!r}, not {expected!r}")
