"""The window a player meets: name prompt, greeting, the maximized game window and its controls."""

import re

import contarella_e2e as e2e
from contarella_e2e import check, check_equal, log

NAME = "Carla"


def test(session):
    game = session.start_game()

    game.give_name(NAME)
    game.close_greeting(NAME)

    frame = game.main_frame()
    window_id = game.x_window(e2e.MAIN_TITLE)
    log(f"main window {window_id}")
    # After the greeting the game window has the keyboard without anybody clicking it.
    game.wait_active(window_id)

    # Maximized by the window manager: the client area fills the screen below the title bar.
    state = e2e.wait_for("the window manager to maximize the window", lambda: (
        s if "_NET_WM_STATE_MAXIMIZED_VERT" in (s := game.window_state(window_id))
        and "_NET_WM_STATE_MAXIMIZED_HORZ" in s else None))
    x, y, width, height = e2e.wait_for("the window to fill the screen", lambda: (
        g if (g := game.window_geometry(window_id))[2] >= e2e.SCREEN_WIDTH - 10
        and g[3] >= e2e.SCREEN_HEIGHT - 60 else None), timeout=10)
    log(f"client area {width}x{height} at {x},{y}; {state.strip()}")
    check(x <= 5 and y <= 60, f"the maximized window starts at {x},{y}")

    # Every control that the player reads or uses is there, found by its description or name.
    for name in [*e2e.CONTROL_DESCRIPTIONS, *e2e.CONTROL_NAMES]:
        game.control(name, frame)

    # The first question is on screen and the answer box has the keyboard.
    game.wait_text("lblNum1", "2")
    game.wait_text("lblNum2", re.compile(r"[0-9]"))
    game.wait_text("txtAnswer", "")
    game.wait_text("lblMessage", "")
    e2e.wait_for("txtAnswer to have the focus", lambda: game.has_focus("txtAnswer"))
    game.check_counters((0, 0, 0), timeout=e2e.DEFAULT_WAIT)
    game.wait_text("lblnome1", NAME)
    # A first start: the record files were just made empty, and the bottom line shows them.
    game.wait_text("lblnome", "")
    game.wait_text("lblpunti", "")
    for record_file in (e2e.SCORE_FILE, e2e.NAME_FILE):
        path = session.record_dir / record_file
        check(path.is_file(), f"{path} was not created at start")
    session.check_record(b"", b"", "at the first start")
    labels = [a.name for a in e2e.descendants(frame) if a.getRole() == e2e.pyatspi.ROLE_LABEL]
    for fixed in ("X", "=", "Tempo restante", "Risposte esatte", "Risposte errate",
                  "Risposte totali", "Sfidante", "Il record  è di ", "con punti"):
        check(fixed in labels, f"no label reads {fixed!r}; labels: {labels}")

    # The countdown starts from five minutes and goes down a second at a time.
    first = game.wait_text("lblconto", re.compile(r"00:0[45]:[0-5][0-9]"), timeout=5)
    first_seconds = e2e.clock_seconds(first)
    check(first_seconds >= 290, f"the clock reads {first} right after the start")
    second = e2e.wait_for("the clock to tick", lambda: (
        t if (t := game.text_of("lblconto")) != first else None), timeout=5)
    check_equal(e2e.clock_seconds(second), first_seconds - 1, f"seconds left after {first}")
    shot = session.screenshot("main-window")
    log(f"screenshot {shot}")

    # The window manager's close command (Alt+F4 under openbox) ends the game at once.
    game.activate(window_id)
    session.key("alt+F4")
    check_equal(game.wait_exit(), 0, "exit status after closing the window")
    session.check_record(b"", b"", "after closing the window")


if __name__ == "__main__":
    e2e.main(test)
