"""A whole game as a player plays it: answers, verdicts, counters, the black background after a
wrong answer, the new-game question answered No, Exit with a new record, and the record shown at
the next start."""

import re

import contarella_e2e as e2e
from contarella_e2e import Failure, check, check_equal, has_state, log, wait_for

NAME = "Anna"
SECOND_NAME = "Bruno"
COUNTERS = ("lblScore", "lblScore1", "lblScore2")


def test(session):
    game = session.start_game()
    start(game, NAME)
    window_id = game.x_window(e2e.MAIN_TITLE)
    canvas = canvas_rect(game, window_id)
    log(f"client area below the menu bar: {canvas}")

    # The record files are made empty at the first start.
    for record_file in ("tavrec2.txt", "ntavrec2.txt"):
        check_equal((session.record_dir / record_file).read_bytes(), b"",
                    f"{record_file} at the first start")

    product = read_question(game)
    session.wait_screen("first-question", "the first question's bands", bands_check(canvas, session))

    answer(game, product)
    expect_verdict(game, f"Esatto! {NAME} sei forte!", (1, 0, 1))

    product = next_question(game, session, canvas, "second-question")
    wrong = product + 3
    answer(game, wrong)
    expect_verdict(game, f"Sbagliato!! {product}", (1, 1, 2))
    session.wait_screen("after-wrong-answer", "the background to turn black after a wrong answer",
                        black_check(canvas, session))

    product = next_question(game, session, canvas, "third-question")
    answer(game, product)
    expect_verdict(game, f"Esatto! {NAME} sei forte!", (2, 1, 3))

    # The new-game command, answered No with Return (No is the default): the game goes on as it
    # was, and no name prompt comes.
    before = {name: game.text_of(name) for name in ("lblNum1", "lblNum2", "lblMessage")}
    clock_before = clock_seconds(game.text_of("lblconto"))
    open_menu_entry(game, session, "nuovo", "INIZIARE NUOVA GARA", "INIZIAMO UNA NUOVA GARA  ?")
    box = game.dialog("INIZIARE NUOVA GARA", "INIZIAMO UNA NUOVA GARA  ?")
    buttons = sorted(a.name.replace("&", "") for a in e2e.descendants(box)
                     if a.getRole() == e2e.pyatspi.ROLE_PUSH_BUTTON)
    # The Yes button may speak Italian.
    check(buttons in (["No", "Yes"], ["No", "Sì"]), f"buttons of the new-game question: {buttons}")
    game.wait_keyboard(box, "INIZIARE NUOVA GARA")
    session.key("Return")
    wait_for("the new-game question to close", lambda: not any(
        w.name == "INIZIARE NUOVA GARA" for w in game.windows()))
    try:
        game.dialog(e2e.APP_TITLE, "Come ti chiami?", timeout=1.5)
    except Failure:
        pass
    else:
        raise Failure("answering No to the new-game question started a new game")
    check_counters(game, (2, 1, 3))
    for name, text in before.items():
        check_equal(game.text_of(name), text, f"{name} after answering No")
    clock_after = clock_seconds(game.text_of("lblconto"))
    check(clock_after <= clock_before, f"the clock went from {clock_before} s back to"
          f" {clock_after} s after answering No")

    # Exit through its access key: 2 right answers beat the empty record.
    main = game.main_frame()
    game.wait_keyboard(main, e2e.MAIN_TITLE)
    session.key("alt+x")
    box = game.dialog(e2e.APP_TITLE, "Ok! Ho registrato il tuo record: C A M P I O N E")
    buttons = [a.name for a in e2e.descendants(box) if a.getRole() == e2e.pyatspi.ROLE_PUSH_BUTTON]
    check_equal(buttons, ["OK"], "buttons of the congratulation")
    session.screenshot("congratulation")
    game.wait_keyboard(box, e2e.APP_TITLE)
    session.key("Return")
    check_equal(game.wait_exit(), 0, "exit status after the congratulation")
    check_equal((session.record_dir / "tavrec2.txt").read_bytes(), b"2\r\n", "the score file")
    check_equal((session.record_dir / "ntavrec2.txt").read_bytes(), b"Anna\r\n", "the name file")

    # The next start shows the record, as read from the files, line ends included.
    game = session.start_game()
    start(game, SECOND_NAME)
    game.wait_text("lblnome", "Anna\r\n")
    game.wait_text("lblpunti", "2\r\n")
    session.screenshot("second-start")
    # No right answer beats no record: Exit ends the program without a word.
    check_equal(game.exit_at_once(), 0, "exit status without a new record")
    check_equal((session.record_dir / "tavrec2.txt").read_bytes(), b"2\r\n",
                "the score file after a game without a record")
    check_equal((session.record_dir / "ntavrec2.txt").read_bytes(), b"Anna\r\n",
                "the name file after a game without a record")


def start(game, name):
    game.answer_box(e2e.APP_TITLE, "Come ti chiami?", ["Return"], typed=name)
    game.answer_box(e2e.APP_TITLE, f" {name} vediamo se sei un vero campione  ", ["Return"])
    game.main_frame()
    game.wait_text("lblnome1", name)
    check_counters(game, (0, 0, 0))


def read_question(game):
    """The product of the question on screen, from its two factors."""
    game.wait_text("lblNum1", "2")
    second = game.wait_text("lblNum2", re.compile(r"[0-9]"))
    game.wait_text("txtAnswer", "")
    game.wait_text("lblMessage", "")
    wait_for("txtAnswer to have the focus", lambda: game.has_focus("txtAnswer"))
    check(not has_state(game.control("cmdNext"), e2e.pyatspi.STATE_ENABLED),
          "cmdNext is enabled while a question waits for its answer")
    return 2 * int(second)


def answer(game, value):
    text = str(value)
    game.session.type_text(text)
    game.wait_text("txtAnswer", text, timeout=5)
    game.session.key("Return")


def expect_verdict(game, verdict, counters):
    game.wait_text("lblMessage", verdict)
    check_counters(game, counters)
    wait_for("cmdNext to be enabled and have the focus after the answer",
             lambda: game.has_focus("cmdNext")
             and has_state(game.control("cmdNext"), e2e.pyatspi.STATE_ENABLED), timeout=5)


def next_question(game, session, canvas, label):
    """Return on the focused next button sets a new question over fresh bands."""
    session.key("Return")
    game.wait_text("lblMessage", "")
    product = read_question(game)
    session.wait_screen(label, "the bands of a new question", bands_check(canvas, session))
    return product


def check_counters(game, counters):
    for name, value in zip(COUNTERS, counters):
        game.wait_text(name, str(value), timeout=5)


def clock_seconds(text):
    match = re.fullmatch(r"(\d\d):(\d\d):(\d\d)", text)
    check(match, f"the clock reads {text!r}")
    hours, minutes, seconds = (int(part) for part in match.groups())
    return hours * 3600 + minutes * 60 + seconds


def open_menu_entry(game, session, label, title, text):
    """Clicks a menu bar entry; a click that got lost is given again."""
    item = game.menu_item(label)
    x, y, width, height = game.extents(item)
    check(width > 0 and height > 0, f"the menu bar entry {label!r} has no size on screen")
    for attempt in range(3):
        session.click_at(x + width // 2, y + height // 2)
        try:
            return game.dialog(title, text, timeout=5)
        except Failure:
            log(f"no box after clicking {label!r} (attempt {attempt + 1})")
    raise Failure(f"clicking the menu bar entry {label!r} opened no box titled {title!r}")


def canvas_rect(game, window_id):
    """The window's client area below the menu bar, on the screen: x, y, width, height."""
    x, y, width, height = game.window_geometry(window_id)
    _, bar_y, _, bar_height = game.extents(game.menu_bar())
    top = bar_y + bar_height
    check(y <= top < y + height // 4, f"the menu bar ends at {top}, the window spans {y}..."
          f"{y + height}")
    return x, top, width, y + height - top


def probe_column(canvas):
    """A column in the empty right part of the window, where only the background shows."""
    x, top, width, height = canvas
    return x + width * 9 // 10, top, height


def bands_check(canvas, session):
    """The background is 256 bands: red = green = 10 x shade, blue = the band's number."""
    column_x, top, height = probe_column(canvas)

    def predicate(shot):
        column = [row[0] for row in session.pixels(shot, column_x, top, 1, height)]
        red, green, _ = column[0]
        if red != green or red % 10 or red > 140:
            return f"top band is {column[0]}, not red = green = 10 x shade"
        for offset, pixel in enumerate(column):
            band = offset * 256 // height
            if pixel[0] != red or pixel[1] != green or abs(pixel[2] - band) > 2:
                return (f"pixel {offset} rows below the menu bar is {pixel}, expected about "
                        f"({red}, {green}, {band})")
        return None
    return predicate


def black_check(canvas, session):
    column_x, top, height = probe_column(canvas)

    def predicate(shot):
        area = session.pixels(shot, column_x - 40, top + height // 3, 80, height // 3)
        wrong = [pixel for row in area for pixel in row if pixel != (0, 0, 0)]
        if wrong:
            return f"{len(wrong)} pixels are not black, such as {wrong[0]}"
        return None
    return predicate


if __name__ == "__main__":
    e2e.main(test)
