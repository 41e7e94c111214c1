"""The window under eight window managers: the player cannot move it, by a drag on its title
(restored or maximized), by a modifier and a drag, or by Move from the window menu, while
maximizing, restoring, resizing, minimizing and closing work as before; and whatever size the
window takes, the first question included, the current question's bands cover its whole client
area, never the default grey or the black of a wrong answer before."""

import re
import time

import contarella_e2e as e2e
from contarella_e2e import Failure, check, check_equal, log, wait_for

NAME = "Leo"
NORMAL_SIZE = (792, 554)  # 11880 x 8310 twips at 96 DPI
ENLARGED = (1000, 640)
MWM_FUNC_MOVE = 4

# Each window manager; the keys that open its window menu and choose Move there (Fluxbox's menu
# has no Move); whether it says, in the actions it allows, that the window cannot be moved.
WINDOW_MANAGERS = [
    ("openbox", ["openbox", "--sm-disable"], ["alt+space", "m"], False),
    ("fluxbox", ["fluxbox"], None, True),
    ("xfwm4", ["xfwm4", "--compositor=off", "--replace"], ["alt+space", "m"], True),
    ("metacity", ["metacity", "--replace"], ["alt+space", "m"], True),
    ("marco", ["marco", "--replace"], ["alt+space", "m"], True),
    ("mutter", ["mutter", "--x11", "--replace"], ["alt+space", "m"], True),
    ("icewm", ["icewm"], ["alt+space", "m"], False),
    # Last: the managers after it would now and then not get the keyboard.
    ("kwin_x11", ["kwin_x11", "--replace"], ["alt+F3", "m", "m"], True),
]
# What the player does, in this order on one window.
CASES = ["the first question, maximized", "maximized, a drag on the title", "restore",
         "a drag on the title", "alt and a drag", "super and a drag", "move from the window menu",
         "maximize again", "a wrong answer, then a larger window", "minimize and back", "close"]


def test(session):
    # Fluxbox sets its wallpaper through a helper that, without an image viewer, puts up a
    # message over the game's prompt: no wallpaper, in the test's own home.
    fluxbox_home = e2e.Path(session.program_env["HOME"]) / ".fluxbox"
    fluxbox_home.mkdir(exist_ok=True)
    (fluxbox_home / "overlay").write_text("background: none\n")
    failures = []
    for index, (wm, command, menu, says) in enumerate(WINDOW_MANAGERS):
        if not e2e.shutil.which(command[0]):
            raise Failure(f"{command[0]} is missing (run tools/deps.sh test)")
        if index > 0:
            session.switch_window_manager(command)
        log(f"--- {wm}")
        game = session.start_game()
        game.give_name(NAME)
        game.close_greeting(NAME)
        window_id = game.x_window(e2e.MAIN_TITLE)
        game.read_question()
        hints = e2e.run(["xprop", "-id", window_id, "_MOTIF_WM_HINTS"])
        values = [int(v, 0) for v in re.findall(r"0x[0-9a-f]+|\d+", hints.split("=", 1)[-1])]
        if wm != "openbox" and (len(values) < 2 or not values[0] & 1
                                or values[1] & MWM_FUNC_MOVE):
            failures.append(f"{wm}: the Motif hints still allow moving: {hints.strip()}")
        for case in CASES:
            if case == "move from the window menu" and menu is None:
                continue
            try:
                run_case(session, game, window_id, menu, says, case)
                log(f"{wm}: {case}: as it should")
            except Failure as failure:
                failures.append(f"{wm}: {case}: {failure}")
                log(f"{wm}: {case}: {failure}")
                if case in ("restore", "close"):
                    break
        game.kill()
    if failures:
        raise Failure("\n  ".join(["window faults:"] + failures))


def fills_screen(game, window_id):
    _, _, width, height = game.window_geometry(window_id)
    return width >= e2e.SCREEN_WIDTH - 10 and height >= e2e.SCREEN_HEIGHT - 80


def run_case(session, game, window_id, menu, says, case):
    if case == "the first question, maximized":
        wait_for("the window to fill the screen", lambda: fills_screen(game, window_id),
                 timeout=10)
        check_bands(session, game, window_id, "first-question")
        actions = game.allowed_actions(window_id)
        check("MAXIMIZE" in actions, f"the window manager offers no maximizing: {actions}")
        if says:
            check("_NET_WM_ACTION_MOVE" not in actions,
                  f"the window manager still offers to move the window: {actions}")
    elif case == "maximized, a drag on the title":
        before = settle(game, window_id)
        during = drag(game, window_id, title_point(window_id, before))
        after = settle(game, window_id)
        check("MAXIMIZED_VERT" in game.window_state(window_id),
              f"the drag took the window out of the maximized state: {after}")
        check_equal((during, after), (before, before), "the window during and after the drag")
    elif case == "restore":
        game.ask_window_manager(window_id, False, "MAXIMIZED_VERT", "MAXIMIZED_HORZ")
        wait_for("the window to leave the maximized state", lambda: "MAXIMIZED" not in
                 game.window_state(window_id), timeout=10)
        restored = settle(game, window_id)
        # IceWM gives a window that was mapped maximized the whole screen as its normal size.
        if restored[2:] != NORMAL_SIZE:
            log(f"restored to {restored}; made {NORMAL_SIZE[0]}x{NORMAL_SIZE[1]}")
            set_size(game, window_id, NORMAL_SIZE)
        actions = game.allowed_actions(window_id)
        for wanted in ("RESIZE", "MAXIMIZE", "MINIMIZE", "CLOSE"):
            check(wanted in actions, f"restored, the window manager offers no {wanted}: {actions}")
        if says:
            check("_NET_WM_ACTION_MOVE" not in actions,
                  f"restored, the window manager still offers to move the window: {actions}")
    elif case in ("a drag on the title", "alt and a drag", "super and a drag"):
        before = settle(game, window_id)
        x, y, width, height = before
        if case == "a drag on the title":
            during = drag(game, window_id, title_point(window_id, before))
        else:
            # On the bands right of the answer box, where no control lies.
            during = drag(game, window_id, (x + width - 30, y + height // 2),
                          modifier=case.split()[0])
        after = settle(game, window_id)
        check_equal((during[:2], after), (before[:2], before),
                    "the window's place during and after the drag")
    elif case == "move from the window menu":
        before = settle(game, window_id)
        game.activate(window_id)
        session.key(menu[0])
        time.sleep(0.6)
        session.key(*menu[1:])
        time.sleep(0.3)
        # A keyboard move follows the arrows at once; where Move is off, they only walk the menu.
        session.key(*(["Right"] * 8 + ["Down"] * 6))
        time.sleep(0.3)
        during = game.window_geometry(window_id)
        session.key("Escape", "Escape", "Escape")
        after = settle(game, window_id)
        check_equal((during, after), (before, before),
                    "the window's place after Move from the window menu and the arrows")
        game.activate(window_id)
    elif case == "maximize again":
        game.ask_window_manager(window_id, True, "MAXIMIZED_VERT", "MAXIMIZED_HORZ")
        wait_for("the window to fill the screen", lambda: fills_screen(game, window_id),
                 timeout=10)
        check_bands(session, game, window_id, "restored-maximized")
    elif case == "a wrong answer, then a larger window":
        game.ask_window_manager(window_id, False, "MAXIMIZED_VERT", "MAXIMIZED_HORZ")
        wait_for("the window to leave the maximized state", lambda: "MAXIMIZED" not in
                 game.window_state(window_id), timeout=10)
        set_size(game, window_id, NORMAL_SIZE)
        game.activate(window_id)
        # The keys and drags before may have left the keyboard on the menu bar.
        session.click_at(*centre(game.extents(game.control("txtAnswer"))))
        product = game.read_question()
        game.answer(product + 1)
        game.expect_verdict(e2e.wrong_verdict(product), (0, 1, 1))
        # The next question's bands over the black of the wrong answer, then a larger window.
        game.next_question()
        set_size(game, window_id, ENLARGED)
        check_bands(session, game, window_id, "enlarged")
    elif case == "minimize and back":
        e2e.run(["xdotool", "windowminimize", "--sync", window_id])
        wait_for("the window to be minimized", lambda: "HIDDEN" in game.window_state(window_id),
                 timeout=10)
        wait_for("the minimized caption", lambda: e2e.run(
            ["xprop", "-id", window_id, "WM_NAME"]).find("Giocare con la tavola pitagorica") >= 0,
            timeout=10)
        game.activate(window_id)
        wait_for("the window back on screen", lambda: "HIDDEN" not in game.window_state(
            window_id), timeout=10)
    elif case == "close":
        game.activate(window_id)
        session.key("alt+F4")
        check_equal(game.wait_exit(), 0, "exit status after closing the window")


def set_size(game, window_id, size):
    e2e.run(["xdotool", "windowsize", window_id, str(size[0]), str(size[1])])
    wait_for(f"the window to be {size[0]}x{size[1]}", lambda: tuple(
        game.window_geometry(window_id)[2:]) == size, timeout=10)


def centre(box):
    x, y, width, height = box
    return x + width // 2, y + height // 2


def title_point(window_id, geometry):
    x, y, width, _ = geometry
    out = e2e.run(["xprop", "-id", window_id, "_NET_FRAME_EXTENTS"])
    numbers = [int(n) for n in re.findall(r"\d+", out.split("=", 1)[-1])]
    check(len(numbers) == 4, f"no frame extents: {out.strip()}")
    return x + width // 3, y - max(numbers[2] // 2, 3)


def drag(game, window_id, start, modifier=None):
    """Drags with the first button held from start, 180 px right and 132 down in six steps;
    the window's geometry halfway, while the button is still down."""
    if modifier:
        e2e.run(["xdotool", "keydown", modifier])
    e2e.run(["xdotool", "mousemove", "--sync", str(start[0]), str(start[1])])
    e2e.run(["xdotool", "mousedown", "1"])
    during = None
    try:
        for step in range(1, 7):
            e2e.run(["xdotool", "mousemove", "--sync", str(start[0] + 30 * step),
                     str(start[1] + 22 * step)])
            time.sleep(0.05)
            if step == 4:
                during = game.window_geometry(window_id)
    finally:
        e2e.run(["xdotool", "mouseup", "1"])
        if modifier:
            e2e.run(["xdotool", "keyup", modifier])
    return during


def canvas_area(game, window_id):
    """The client area below the menu bar: x, y, width, height on the screen."""
    x, y, width, height = game.window_geometry(window_id)
    _, bar_y, _, bar_height = game.extents(game.menu_bar())
    top = bar_y + bar_height
    return x, top, width, y + height - top


def check_bands(session, game, window_id, label):
    """The bands of one question from the top edge of the client area to its bottom edge, down
    its rightmost column and along its bottom row, where no control lies."""
    x, top, width, height = canvas_area(game, window_id)

    def problem(shot):
        column = [row[0] for row in session.pixels(shot, x + width - 2, top, 1, height)]
        bottom = session.pixels(shot, x, top + height - 2, width, 1)[0]
        shade = column[0][0]
        if shade % 10 or shade > 140:
            return f"the top right pixel is {column[0]}, no band's colour"
        for row, pixel in enumerate(column):
            band = row * 256 // height
            if pixel[:2] != (shade, shade) or abs(pixel[2] - band) > 1:
                return (f"row {row} of {height} at the right edge is {pixel}, not band {band}"
                        f" ({shade}, {shade}, {band})")
        for col, pixel in enumerate(bottom):
            if pixel != column[-2]:
                return f"the bottom row is {pixel} at {col} of {width}, not {column[-2]}"
        return None
    session.wait_screen(label, "the bands over the whole client area", problem)


def settle(game, window_id):
    """The window's geometry once it has stopped changing."""
    last = [None]

    def steady():
        now = game.window_geometry(window_id)
        same = now == last[0]
        last[0] = now
        return same
    wait_for("the window to settle", steady, timeout=10, interval=0.4)
    return last[0]


if __name__ == "__main__":
    e2e.main(test)
