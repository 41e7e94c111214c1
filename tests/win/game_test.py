"""A whole game of the Windows program under Wine, played by keys as a child plays it, from the
folder the zip unpacks to, on a machine where an account may not write in the Windows folder: a
record left there by an earlier version shows at the first start; the name (with a letter beyond
ASCII), the greeting, the first question's bands over the whole window, a right and a wrong
answer read back from the screen, the black window after the wrong one, Exit with a new record,
the record files' bytes in the machine's shared folder, and the record line at the next start.

Arguments: the program (contarella.exe in the unpacked zip) and the build directory. Runs itself
in a mount namespace of its own (unshare), where it makes the prefix's Windows folder read-only:
a standard account's view of C:\\Windows, which root's permission bits would not give.
"""

import errno
import os
import subprocess
import sys
import tempfile
from pathlib import Path

import wine_e2e
from wine_e2e import Failure, check, check_equal, e2e, log

RECORD_DIR = r"C:\ProgramData\Contarella"
# Set in the mount namespace the test runs itself again in.
NAMESPACE_MARK = "CONTARELLA_WINE_NAMESPACE"
# The earlier version's record in the Windows folder, in the ANSI code page (1252).
OLD_RECORD = {e2e.SCORE_FILE: b"1\r\n", e2e.NAME_FILE: b"Zo\xeb\r\n"}
OLD_HOLDER = "Zoë"
NAME = "Niccolò"
NAME_BYTES = b"Niccol\xf2\r\n"
SECOND_NAME = "Anna"
# The record line's holder and points, in the window's inside at 96 DPI, and their yellow.
HOLDER = (200, 515, 335, 60)
POINTS = (695, 515, 95, 60)
YELLOW = "#ffff00"


def files_of(folder):
    return {path.name: path.read_bytes() for path in sorted(folder.iterdir()) if path.is_file()}


def read_only(folder):
    """Makes the folder read-only for everything in this mount namespace, root included."""
    if not os.environ.get(NAMESPACE_MARK):
        return
    for args in (["mount", "--bind", str(folder), str(folder)],
                 ["mount", "-o", "remount,bind,ro", str(folder), str(folder)]):
        result = subprocess.run(args, stdin=subprocess.DEVNULL, capture_output=True, text=True)
        check(result.returncode == 0, f"{' '.join(args)}: {result.stderr.strip()}")
    try:
        (folder / "contarella-probe.txt").write_bytes(b"")
    except OSError as error:
        check(error.errno in (errno.EROFS, errno.EACCES), f"writing in {folder}: {error}")
    else:
        raise Failure(f"{folder} can still be written")
    log(f"{folder.name} is read-only for the game")


def wait_record_line(window, holder, points):
    """Waits for the record line to show the holder and the points."""
    seen = []

    def probe():
        seen[:] = [wine_e2e.read_text(window, HOLDER, YELLOW),
                   wine_e2e.read_text(window, POINTS, YELLOW, digits=True)]
        return wine_e2e.same_letters(seen[0], holder) and seen[1] == str(points)
    try:
        e2e.wait_for(f"the record line to show {holder} with {points}", probe, interval=0.3)
    except Failure:
        raise Failure(f"the record line shows {seen!r}, not {[holder, str(points)]!r}")


def band_column(window):
    """The pixels of the window's column at nine tenths of its width, top to bottom."""
    with tempfile.TemporaryDirectory() as folder:
        shot = Path(folder) / "window.png"
        e2e.run(["import", "-window", window, str(shot)])
        size = e2e.run(["identify", "-format", "%w %h", str(shot)])
        width, height = (int(value) for value in size.split())
        raw = subprocess.run(["convert", str(shot), "-crop", f"1x{height}+{width * 9 // 10}+0",
                              "+repage", "-depth", "8", "rgb:-"], stdout=subprocess.PIPE,
                             check=True, timeout=30).stdout
    return [tuple(raw[i:i + 3]) for i in range(0, len(raw) - 2, 3)]


def wait_bands(window):
    """Waits for the question's bands to fill the window below its menu bar, to the bottom: red =
    green = 10 x shade, and blue from the top band's 0 to the last band's 255."""
    seen = []

    def probe():
        column = band_column(window)
        top = next((y for y, (red, green, blue) in enumerate(column)
                    if red == green and red % 10 == 0 and red <= 140 and blue <= 2), None)
        if top is None:
            seen[:] = ["no band's top in the column"]
            return False
        shade = column[top][0]
        for y in range(top + 1, len(column)):
            red, green, blue = column[y]
            if red != shade or green != shade or blue < column[y - 1][2] - 1:
                seen[:] = [f"{len(column) - y} rows above the window's bottom, {column[y]} after "
                           f"bands of ({shade}, {shade}, ...)"]
                return False
        seen[:] = [f"the bottom band is {column[-1]}"]
        return column[-1][2] >= 250
    try:
        e2e.wait_for("the bands to fill the window", probe, interval=0.3)
    except Failure:
        raise Failure(f"the bands do not fill the window: {seen[0] if seen else ''}")


def wait_black(window):
    """Waits for the window to turn black below its menu bar, as after a wrong answer."""
    seen = []

    def probe():
        column = band_column(window)
        # Below the menu bar, whose height the fonts decide, at any scale.
        wrong = [pixel for pixel in column[len(column) // 10:] if pixel != (0, 0, 0)]
        seen[:] = [f"{len(wrong)} pixels are not black, such as {wrong[0]}" if wrong else ""]
        return not wrong
    try:
        e2e.wait_for("the window to turn black", probe, interval=0.3)
    except Failure:
        raise Failure(f"the window is not black after a wrong answer: {seen[0] if seen else ''}")


def answer(session, window, product, verdict):
    session.type_text(str(product))
    session.key("Return")
    wine_e2e.wait_verdict(window, verdict)


def next_question(session, window, before):
    """Enter on the next button sets a new question; its two factors."""
    session.key("Return")
    question = wine_e2e.read_question(window)
    check_equal(question[0], 2, "the first factor")
    log(f"question: {question[0]} X {question[1]} (before: {before[0]} X {before[1]})")
    return question


def test(session):
    # The Italian keyboard, whose keys type "ò" as such: a letter that xdotool can only type by
    # changing the keyboard's map for it is now and then lost by Wine, which reads the map later.
    e2e.run(["setxkbmap", "-layout", "it"])
    wine = wine_e2e.Wine(session)
    try:
        wine.boot()
        played(session, wine)
    except Exception:
        session.screenshot("failed")  # while the game still shows
        raise
    finally:
        wine.close()


def played(session, wine):
    program = str(session.program)
    windows = wine.drive_c / "windows"
    for name, data in OLD_RECORD.items():
        (windows / name).write_bytes(data)
    read_only(windows)
    record_dir = wine.path(RECORD_DIR)
    check(not record_dir.exists(), f"{RECORD_DIR} is there before the game made it")

    # The first start: no error box, the earlier record carried over and shown.
    game, window = wine_e2e.start_game(session, wine, [program], NAME)
    wait_record_line(window, OLD_HOLDER, 1)
    check_equal(files_of(record_dir), OLD_RECORD, f"the record files in {RECORD_DIR}")

    # The first question's bands fill the maximized window, and its first Enter (after the
    # prompt closed with Enter) is judged at once.
    question = wine_e2e.read_question(window)
    wait_bands(window)
    check_equal(question[0], 2, "the first factor")
    log(f"question: {question[0]} X {question[1]}")
    answer(session, window, question[0] * question[1], e2e.right_verdict(NAME))
    session.screenshot("right-answer")
    question = next_question(session, window, question)
    product = question[0] * question[1]
    answer(session, window, product + 3, e2e.wrong_verdict(product))
    wait_black(window)
    session.screenshot("wrong-answer")
    question = next_question(session, window, question)
    answer(session, window, question[0] * question[1], e2e.right_verdict(NAME))

    # Two right answers beat the record of 1.
    session.key("alt+x")
    wine_e2e.wait_box(e2e.APP_TITLE, e2e.CONGRATULATION)
    session.screenshot("congratulation")
    session.key("Return")
    check_equal(wine_e2e.wait_exit(game), 0, "the exit status after the congratulation")
    check_equal(files_of(record_dir), {e2e.SCORE_FILE: b"2\r\n", e2e.NAME_FILE: NAME_BYTES},
                f"the record files in {RECORD_DIR}")
    for name, data in OLD_RECORD.items():
        check_equal((windows / name).read_bytes(), data, f"the earlier {name} in C:\\Windows")
    wine.wait_idle()

    # The next start shows the new record; Exit without a right answer ends it without a word.
    game, window = wine_e2e.start_game(session, wine, [program], SECOND_NAME)
    wait_record_line(window, NAME, 2)
    session.screenshot("second-start")
    session.key("alt+x")
    check_equal(wine_e2e.wait_exit(game), 0, "the exit status without a new record")
    check_equal(files_of(record_dir), {e2e.SCORE_FILE: b"2\r\n", e2e.NAME_FILE: NAME_BYTES},
                f"the record files after a game without a record")


def in_own_mount_namespace():
    """Runs this test again in a mount namespace of its own, where it may make folders read-only;
    False where the machine gives none (a container without the right), and the test goes on
    here, with the Windows folder as the prefix makes it."""
    if os.environ.get(NAMESPACE_MARK) or "--inner" in sys.argv:
        return False
    command = ["unshare", "--map-root-user", "--mount"]
    probe = subprocess.run([*command, "true"], stdin=subprocess.DEVNULL, capture_output=True,
                           text=True)
    if probe.returncode != 0:
        log(f"no mount namespace here ({probe.stderr.strip()}): the Windows folder stays writable")
        return False
    environment = {**os.environ, NAMESPACE_MARK: "1"}
    sys.exit(subprocess.run([*command, sys.executable, "-B", *sys.argv],
                            env=environment).returncode)


if __name__ == "__main__":
    in_own_mount_namespace()
    e2e.main(test)
