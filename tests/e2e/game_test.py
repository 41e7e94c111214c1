"""A whole game as a player plays it: answers, verdicts, counters, the black background after a
wrong answer, the new-game question answered No, Exit with a new record, and the record shown at
the next start."""

import contarella_e2e as e2e
from contarella_e2e import Failure, check, check_equal, log, right_verdict, wait_for, \
    wrong_verdict

NAME = "Anna"
SECOND_NAME = "Bruno"


def test(session):
    game = session.start_game()
    game.start(NAME)
    window_id = game.x_window(e2e.MAIN_TITLE)
    canvas = canvas_rect(game, window_id)
    log(f"client area below the menu bar: {canvas}")

    # The record files are made empty at the first start.
    session.check_record(b"", b"", "at the first start")

    product = game.read_question()
    session.wait_screen("first-question", "the first question's bands", bands_check(canvas, session))

    game.answer(product)
    game.expect_verdict(right_verdict(NAME), (1, 0, 1))

    product = next_question(game, session, canvas, "second-question")
    wrong = product + 3
    game.answer(wrong)
    game.expect_verdict(wrong_verdict(product), (1, 1, 2))
    session.wait_screen("after-wrong-answer", "the background to turn black after a wrong answer",
                        black_check(canvas, session))

    product = next_question(game, session, canvas, "third-question")
    game.answer(product)
    game.expect_verdict(right_verdict(NAME), (2, 1, 3))

    # The new-game command, answered No with Return (No is the default): the game goes on as it
    # was, and no name prompt comes.
    before = {name: game.text_of(name) for name in ("lblNum1", "lblNum2", "lblMessage")}
    clock_before = e2e.clock_seconds(game.text_of("lblconto"))
    open_menu_entry(game, session, "nuovo", e2e.NEW_GAME_TITLE, e2e.NEW_GAME_TEXT)
    box = game.dialog(e2e.NEW_GAME_TITLE, e2e.NEW_GAME_TEXT)
    buttons = sorted(a.name.replace("&", "") for a in e2e.descendants(box)
                     if a.getRole() == e2e.pyatspi.ROLE_PUSH_BUTTON)
    # The Yes button may speak Italian.
    check(buttons in (["No", "Yes"], ["No", "Sì"]), f"buttons of the new-game question: {buttons}")
    game.wait_keyboard(box, e2e.NEW_GAME_TITLE)
    session.key("Return")
    wait_for("the new-game question to close", lambda: not any(
        w.name == e2e.NEW_GAME_TITLE for w in game.windows()))
    try:
        game.dialog(e2e.APP_TITLE, e2e.NAME_PROMPT, timeout=1.5)
    except Failure:
        pass
    else:
        raise Failure("answering No to the new-game question started a new game")
    game.check_counters((2, 1, 3))
    # The boxes' OK, Cancel, Yes and No and the menu bar have shown their pictures, read from Qt's
    # own files as PNG: no image plugin was asked, so none is loaded, nor the SVG renderer or
    # libjpeg behind them, which stayed in memory for the whole game.
    images = sorted(path for path in game.mapped_files()
                    if "/imageformats/" in path or "libQt6Svg" in path or "libjpeg" in path)
    check(not images, f"image plugins loaded for the boxes' pictures: {images}")
    for name, text in before.items():
        check_equal(game.text_of(name), text, f"{name} after answering No")
    clock_after = e2e.clock_seconds(game.text_of("lblconto"))
    check(clock_after <= clock_before, f"the clock went from {clock_before} s back to"
          f" {clock_after} s after answering No")

    # Exit through its access key: 2 right answers beat the empty record.
    main = game.main_frame()
    game.wait_keyboard(main, e2e.MAIN_TITLE)
    session.key("alt+x")
    box = game.dialog(e2e.APP_TITLE, e2e.CONGRATULATION)
    buttons = [a.name for a in e2e.descendants(box) if a.getRole() == e2e.pyatspi.ROLE_PUSH_BUTTON]
    check_equal(buttons, ["OK"], "buttons of the congratulation")
    session.screenshot("congratulation")
    game.wait_keyboard(box, e2e.APP_TITLE)
    session.key("Return")
    check_equal(game.wait_exit(), 0, "exit status after the congratulation")
    session.check_record(b"2\r\n", b"Anna\r\n", "after the congratulation")

    # The next start shows the record, as read from the files, line ends included.
    game = session.start_game()
    game.start(SECOND_NAME)
    game.wait_text("lblnome", "Anna\r\n")
    game.wait_text("lblpunti", "2\r\n")
    session.screenshot("second-start")
    # No right answer beats no record: Exit ends the program without a word.
    check_equal(game.exit_at_once(), 0, "exit status without a new record")
    session.check_record(b"2\r\n", b"Anna\r\n", "after a game without a record")


def next_question(game, session, canvas, label):
    """Return on the focused next button sets a new question over fresh bands."""
    product = game.next_question()
    session.wait_screen(label, "the bands of a new question", bands_check(canvas, session))
    return product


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
