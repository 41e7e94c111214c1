"""What a keyboard player meets at the menu bar: the entry the keyboard reached is drawn lit, as
the mouse over it draws it, and after the new-game question is answered No the keys go on to
the game where they went before the menu opened."""

import re

import contarella_e2e as e2e
from contarella_e2e import NEW_GAME_TEXT, NEW_GAME_TITLE, Failure, has_state, log, \
    right_verdict, wait_for

NAME = "Ugo"
ENTRIES = ("Tabellina del 2", "Cinque minuti", "Batti il record", "nuovo")

# The keys that open the menu bar and move along it, and the entry that is then active.
HIGHLIGHT_CASES = [
    ("F10", ["F10"], "Tabellina del 2"),
    ("Alt alone", ["alt"], "Tabellina del 2"),
    ("F10, Right", ["F10", "Right"], "Cinque minuti"),
    ("F10, Right, Right", ["F10", "Right", "Right"], "Batti il record"),
    ("F10, Left (round to the last)", ["F10", "Left"], "nuovo"),
    ("Alt, Right x3", ["alt", "Right", "Right", "Right"], "nuovo"),
]

# How the new-game question is answered No, in which state of the game, and the control that
# must have the keyboard afterwards.
FOCUS_CASES = [
    ("n while a question waits", "n", "question", "txtAnswer"),
    ("Escape while a question waits", "Escape", "question", "txtAnswer"),
    ("click No while a question waits", "click", "question", "txtAnswer"),
    ("n after a judgement", "n", "judged", "cmdNext"),
    ("Escape after a judgement", "Escape", "judged", "cmdNext"),
    ("click No after a judgement", "click", "judged", "cmdNext"),
]


def test(session):
    game = session.start_game()
    game.start(NAME)
    window_id = game.wait_main_window()
    game.wait_text("lblNum2", re.compile(r"[0-9]"))
    wait_for("txtAnswer to have the focus", lambda: game.has_focus("txtAnswer"))
    entries = {label: game.extents(game.menu_item(label)) for label in ENTRIES}
    log(f"menu bar entries: {entries}")
    # Off the menu bar, so that only the keyboard lights an entry.
    park_pointer(session, window_id, game)
    unlit = session.screenshot("menu-unlit")

    # The mouse over each entry: how a lit entry looks.
    hovered = {}
    for label, (x, y, width, height) in entries.items():
        e2e.run(["xdotool", "mousemove", "--sync", str(x + width // 2), str(y + height // 2)])
        shot = session.wait_screen(f"hover-{slug(label)}", f"{label!r} to light under the mouse",
                                   lambda path, box=entries[label]: None
                                   if changed(session, unlit, path, box) else "unchanged")
        hovered[label] = session.pixels(shot, *entries[label])
        park_pointer(session, window_id, game)
    session.wait_screen("menu-unlit-again", "the menu bar to be unlit with the mouse away",
                        lambda path: None if not any(changed(session, unlit, path, box)
                                                     for box in entries.values()) else "lit")

    failures = []
    for case, keys, active in HIGHLIGHT_CASES:
        session.key(*keys)
        try:
            wait_for(f"{active!r} to be the active entry", lambda: has_state(
                game.menu_item(active), e2e.pyatspi.STATE_SELECTED)
                or has_state(game.menu_item(active), e2e.pyatspi.STATE_FOCUSED), timeout=5)
        except Failure as failure:
            log(f"note: {failure} (AT-SPI)")

        def lit(path, active=active):
            wrong = []
            for label, box in entries.items():
                now = session.pixels(path, *box)
                if label == active:
                    if now != hovered[label]:
                        different = sum(a != b for row_a, row_b in zip(now, hovered[label])
                                        for a, b in zip(row_a, row_b))
                        wrong.append(f"{label!r} differs from its look under the mouse in"
                                     f" {different} pixels")
                elif changed(session, unlit, path, box):
                    wrong.append(f"{label!r} is lit too")
            return "; ".join(wrong) or None
        try:
            session.wait_screen(f"keys-{slug(case)}", f"{case}: {active!r} lit", lit, timeout=5)
            log(f"{case}: {active!r} is drawn lit, the others are not")
        except Failure as failure:
            failures.append(str(failure))
        session.key("Escape")
        if case.startswith(("F10", "Alt")) and active == "Tabellina del 2":
            pass
        wait_for("the answer box to have the keyboard again after Escape",
                 lambda: game.has_focus("txtAnswer"), timeout=5)
        session.wait_screen(f"after-{slug(case)}", f"{case}: the menu bar unlit after Escape",
                            lambda path: None if not any(changed(session, unlit, path, box)
                                                         for box in entries.values()) else "lit")

    state = "question"
    for case, how, wanted_state, focus in FOCUS_CASES:
        state = bring_to(game, session, state, wanted_state)
        before = {name: game.text_of(name) for name in ("lblNum2", "lblMessage", "lblScore2")}
        # The menu from the keyboard: F10, along to "nuovo", Enter.
        session.key("F10", "Left", "Return")
        box = game.dialog(NEW_GAME_TITLE, NEW_GAME_TEXT)
        game.wait_keyboard(box, NEW_GAME_TITLE)
        answer_no(game, session, box, how)
        try:
            wait_for(f"{focus} to have the keyboard", lambda: game.has_focus(focus), timeout=5)
        except Failure:
            failures.append(f"{case}: {focus} has not the keyboard after No")
            continue
        for name, text in before.items():
            if game.text_of(name) != text:
                failures.append(f"{case}: {name} changed from {text!r} after No")
        # The next key goes on with the game.
        if state == "question":
            product = 2 * int(game.text_of("lblNum2"))
            session.type_text(str(product))
            session.key("Return")
            try:
                game.wait_text("lblMessage", right_verdict(NAME), timeout=5)
                state = "judged"
            except Failure as failure:
                failures.append(f"{case}: typing the answer did nothing: {failure}")
                break
        else:
            session.key("Return")
            try:
                game.wait_text("lblMessage", "", timeout=5)
                wait_for("a new question", lambda: game.has_focus("txtAnswer"), timeout=5)
                state = "question"
            except Failure as failure:
                failures.append(f"{case}: Enter did not set the next question: {failure}")
                break
        log(f"{case}: {focus} had the keyboard and the next key went on with the game")

    if failures:
        raise Failure("\n  ".join(["keyboard faults:"] + failures))
    game.kill()


def bring_to(game, session, state, wanted):
    if state == wanted:
        return state
    if wanted == "judged":
        product = 2 * int(game.text_of("lblNum2"))
        session.type_text(str(product))
        session.key("Return")
        wait_for("cmdNext to have the focus", lambda: game.has_focus("cmdNext"), timeout=5)
    else:
        session.key("Return")
        game.wait_text("lblMessage", "")
        wait_for("txtAnswer to have the focus", lambda: game.has_focus("txtAnswer"), timeout=5)
    return wanted


def answer_no(game, session, box, how):
    def closed():
        return not any(w.name == NEW_GAME_TITLE for w in game.windows())
    if how == "click":
        button = wait_for("the No button", lambda: next(
            (a for a in e2e.descendants(box) if a.getRole() == e2e.pyatspi.ROLE_PUSH_BUTTON
             and a.name.replace("&", "") == "No"), None))
        x, y, width, height = game.extents(button)
        for attempt in range(3):
            session.click_at(x + width // 2, y + height // 2)
            try:
                wait_for("the new-game question to close", closed, timeout=4)
                break
            except Failure:
                log(f"the click on No got lost (attempt {attempt + 1})")
        else:
            raise Failure("three clicks on No did not close the new-game question")
    else:
        session.key(how)
        wait_for("the new-game question to close", closed)


def park_pointer(session, window_id, game):
    x, y, width, height = game.window_geometry(window_id)
    e2e.run(["xdotool", "mousemove", "--sync", str(x + width - 20), str(y + height - 20)])


def changed(session, before, after, box):
    return session.pixels(before, *box) != session.pixels(after, *box)


def slug(text):
    return re.sub(r"[^a-z0-9]+", "-", text.lower()).strip("-")


if __name__ == "__main__":
    e2e.main(test)
