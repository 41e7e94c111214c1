"""The window stays where it is: a drag on its title bar in the normal state leaves it in its
place, under openbox and under xfwm4, while maximizing, restoring, resizing, minimizing and
closing work as before. Where the window manager keeps maximizing for a window that may not be
moved (xfwm4), the window's Motif hints leave the move function out; openbox would take
maximizing away with it, so there the window goes back to its place after a move."""

import re
import time

import contarella_e2e as e2e
from contarella_e2e import Failure, check, check_equal, log, wait_for

NAME = "Leo"
NORMAL_SIZE = (792, 554)  # 11880 x 8310 twips at 96 DPI
HOME = (136, 88)  # 2040, 1320 twips
MWM_FUNC_MOVE = 4

# Each window manager, and whether the window's hints tell it that the window may not be moved.
WINDOW_MANAGERS = [
    ("openbox", ["openbox", "--sm-disable"], False),
    ("xfwm4", ["xfwm4", "--compositor=off", "--replace"], True),
]
# What the player does, in this order on one window.
CASES = ["opens maximized", "restore", "drag on the title", "keyboard move from the window menu",
         "resize", "maximize", "minimize and back", "close"]


def test(session):
    failures = []
    for index, (wm, command, told) in enumerate(WINDOW_MANAGERS):
        if index > 0:
            if not e2e.shutil.which(command[0]):
                raise Failure(f"{command[0]} is missing (run tools/deps.sh test)")
            session.switch_window_manager(command)
        log(f"--- {wm}")
        game = session.start_game()
        game.give_name(NAME)
        game.close_greeting(NAME)
        window_id = game.x_window(e2e.MAIN_TITLE)
        game.wait_text("lblNum2", re.compile(r"[0-9]"))
        hints = e2e.run(["xprop", "-id", window_id, "_MOTIF_WM_HINTS"])
        values = [int(v, 0) for v in re.findall(r"0x[0-9a-f]+|\d+", hints.split("=", 1)[-1])]
        log(f"{wm}: {hints.strip()}")
        if told:
            if len(values) < 2 or not values[0] & 1 or values[1] & MWM_FUNC_MOVE:
                failures.append(f"{wm}: the Motif hints still allow moving: {hints.strip()}")
        for case in CASES:
            try:
                run_case(session, game, window_id, wm, told, case)
                log(f"{wm}: {case}: as it should")
            except Failure as failure:
                failures.append(f"{wm}: {case}: {failure}")
                if case in ("opens maximized", "restore"):
                    break
        game.kill()
    if failures:
        raise Failure("\n  ".join(["window faults:"] + failures))


def fills_screen(game, window_id):
    _, _, width, height = game.window_geometry(window_id)
    return width >= e2e.SCREEN_WIDTH - 10 and height >= e2e.SCREEN_HEIGHT - 80


def run_case(session, game, window_id, wm, told, case):
    if case == "opens maximized":
        wait_for("the window to fill the screen", lambda: fills_screen(game, window_id),
                 timeout=10)
        actions = game.allowed_actions(window_id)
        check("MAXIMIZE" in actions, f"the window manager offers no maximizing: {actions}")
        if told:
            check("_NET_WM_ACTION_MOVE" not in actions,
                  f"the window manager still offers to move the window: {actions}")
    elif case == "restore":
        game.ask_window_manager(window_id, False, "MAXIMIZED_VERT", "MAXIMIZED_HORZ")
        wait_for("the window's normal size", lambda: tuple(
            game.window_geometry(window_id)[2:]) == NORMAL_SIZE, timeout=10)
        settle(game, window_id)
        actions = game.allowed_actions(window_id)
        for wanted in ("RESIZE", "MAXIMIZE", "MINIMIZE", "CLOSE"):
            check(wanted in actions, f"restored, the window manager offers no {wanted}: {actions}")
        if told:
            check("_NET_WM_ACTION_MOVE" not in actions,
                  f"restored, the window manager still offers to move the window: {actions}")
    elif case == "drag on the title":
        before = settle(game, window_id)
        x, y, width, _ = before
        top = frame_top(window_id)
        grab = (x + width // 3, y - max(top // 2, 3))
        e2e.run(["xdotool", "mousemove", "--sync", str(grab[0]), str(grab[1])])
        e2e.run(["xdotool", "mousedown", "1"])
        for step in range(1, 11):
            e2e.run(["xdotool", "mousemove", "--sync", str(grab[0] + 30 * step),
                     str(grab[1] + 22 * step)])
            time.sleep(0.03)
        e2e.run(["xdotool", "mouseup", "1"])
        after = settle(game, window_id)
        check_equal(after[:2], before[:2], "the window's place after a drag on its title")
    elif case == "keyboard move from the window menu":
        before = settle(game, window_id)
        game.activate(window_id)
        # The window menu (Alt+Space), its Move entry, then the arrows and Enter.
        session.key("alt+space")
        time.sleep(0.5)
        session.key("m")
        time.sleep(0.3)
        session.key(*(["Right"] * 8 + ["Down"] * 6 + ["Return"]))
        time.sleep(0.3)
        session.key("Escape")
        after = settle(game, window_id)
        check_equal(after[:2], before[:2], "the window's place after a move from the keyboard")
    elif case == "resize":
        e2e.run(["xdotool", "windowsize", window_id, "700", "500"])
        wait_for("the new size", lambda: tuple(game.window_geometry(window_id)[2:]) == (700, 500),
                 timeout=10)
    elif case == "maximize":
        game.ask_window_manager(window_id, True, "MAXIMIZED_VERT", "MAXIMIZED_HORZ")
        wait_for("the window to fill the screen", lambda: fills_screen(game, window_id),
                 timeout=10)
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


def frame_top(window_id):
    out = e2e.run(["xprop", "-id", window_id, "_NET_FRAME_EXTENTS"])
    numbers = [int(n) for n in re.findall(r"\d+", out.split("=", 1)[-1])]
    check(len(numbers) == 4, f"no frame extents: {out.strip()}")
    return numbers[2]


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
