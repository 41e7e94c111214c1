"""What a screen reader gets of the real program through AT-SPI: the name prompt and the
greeting with the game's icon, the role, name and description of every control a player reads or
uses, the buttons pressed through their accessible action, the changes of the verdict, the
counters and the clock announced as accessible-name changes, and the menu opened with F10."""

import re

import contarella_e2e as e2e
from contarella_e2e import CLOCK, Failure, check, check_equal, has_state, log, right_verdict, \
    wait_for, wrong_verdict

NAME = "Dora"
# A record on file, so that the record line has something to say.
RECORD_NAME = "Zeno"
RECORD_POINTS = 7
# The fixed labels a screen reader reads along with the controls they title.
FIXED_LABELS = ("X", "=", "Tempo restante", "Risposte esatte", "Risposte errate",
                "Risposte totali", "Sfidante", "Il record  è di ", "con punti")


class Announcements:
    """The accessible-name changes the program sends, as a screen reader hears them: the
    description of the control that changed and its name at that moment."""

    EVENT = "object:property-change:accessible-name"

    def __init__(self, game):
        from gi.repository import GLib
        self._context = GLib.MainContext.default()
        self._pid = game.process.pid
        self.heard = []
        e2e.pyatspi.Registry.registerEventListener(self._on_event, self.EVENT)

    def close(self):
        e2e.pyatspi.Registry.deregisterEventListener(self._on_event, self.EVENT)

    def _on_event(self, event):
        try:
            source = event.source
            if source.get_process_id() != self._pid:
                return
            source.clear_cache()
            self.heard.append((source.description, source.name))
        except Exception as error:  # the source may be gone already
            self.heard.append(("?", f"unreadable: {error}"))

    def _pump(self):
        while self._context.iteration(False):
            pass

    def clear(self):
        self._pump()
        self.heard.clear()

    def names(self, description):
        """The names announced so far for the control with that description, in order."""
        self._pump()
        return [name for said, name in self.heard if said == description]

    def wait_heard(self, description, name, timeout=10):
        def probe():
            return name in self.names(description)
        try:
            wait_for(f"an announcement of {description!r} as {name!r}", probe, timeout=timeout,
                     interval=0.05)
        except Failure:
            raise Failure(f"no accessible-name change announced {description!r} as {name!r};"
                          f" heard for it: {self.names(description)}") from None


def test(session):
    # A record on file: the record line then reads it back.
    session.plant_record(RECORD_POINTS, RECORD_NAME)

    game = session.start_game()
    game.app()
    announcements = Announcements(game)
    try:
        play(game, session, announcements)
    finally:
        announcements.close()


def play(game, session, announcements):
    check_name_prompt(game)
    prompt_icon = window_icon(game, e2e.APP_TITLE)
    game.give_name(NAME)
    check_greeting(game)
    greeting_icon = window_icon(game, e2e.APP_TITLE)
    game.close_greeting(NAME)

    frame = game.main_frame()
    # The boxes before the window show the game's icon, not the generic one.
    main_icon = window_icon(game, e2e.MAIN_TITLE)
    check_equal(prompt_icon, main_icon, "icon of the name prompt (as the window's)")
    check_equal(greeting_icon, main_icon, "icon of the greeting (as the window's)")
    game.wait_text("lblnome1", NAME)
    second = check_first_question(game)
    check_controls(game, frame)
    check_clock_announced(game, announcements)
    session.screenshot("first-question")

    # A right answer typed on the keyboard: the verdict and two counters are announced.
    product = 2 * second
    announcements.clear()
    game.answer(product)
    announcements.wait_heard("giudizio", right_verdict(NAME))
    announcements.wait_heard("risposte esatte", "1")
    announcements.wait_heard("risposte totali", "1")
    game.check_counters((1, 0, 1))
    next_button = game.control("cmdNext")
    wait_for("cmdNext to be enabled and focused after the answer",
             lambda: has_state(next_button, e2e.pyatspi.STATE_ENABLED)
             and has_state(next_button, e2e.pyatspi.STATE_SENSITIVE)
             and has_state(next_button, e2e.pyatspi.STATE_FOCUSED), timeout=5)
    session.screenshot("after-right-answer")

    # "Nuovo calcolo" pressed through its accessible action sets a new question.
    announcements.clear()
    press(next_button, "cmdNext")
    announcements.wait_heard("giudizio", "")
    game.wait_text("lblMessage", "")
    game.wait_text("txtAnswer", "")
    wait_for("cmdNext to be disabled again after the new question",
             lambda: not has_state(next_button, e2e.pyatspi.STATE_ENABLED), timeout=5)
    wait_for("txtAnswer to have the focus after the new question",
             lambda: game.has_focus("txtAnswer"), timeout=5)
    game.wait_text("lblNum1", "2")
    second = int(game.wait_text("lblNum2", re.compile(r"[0-9]")))
    game.check_counters((1, 0, 1))

    # A wrong answer: the verdict names the right product, the other two counters change.
    product = 2 * second
    announcements.clear()
    game.answer(product + 3)
    announcements.wait_heard("giudizio", wrong_verdict(product))
    announcements.wait_heard("risposte errate", "1")
    announcements.wait_heard("risposte totali", "2")
    game.check_counters((1, 1, 2))
    check_equal(announcements.names("risposte esatte"), [],
                "announcements of the right answers' counter after a wrong answer")
    session.screenshot("after-wrong-answer")

    # The menu from the keyboard: F10 opens the menu bar at its first entry, the arrows reach
    # "nuovo", Enter asks for a new game; Return answers No, its default.
    game.wait_keyboard(game.main_frame(), e2e.MAIN_TITLE)
    session.key("F10")
    first = game.menu_item("Tabellina del 2")
    wait_for("F10 to open the menu bar at its first entry",
             lambda: has_state(first, e2e.pyatspi.STATE_SELECTED)
             or has_state(first, e2e.pyatspi.STATE_FOCUSED), timeout=5)
    session.key("Right", "Right", "Right")
    session.key("Return")
    game.close_box(e2e.NEW_GAME_TITLE, e2e.NEW_GAME_TEXT)
    wait_for("the new-game question to close", lambda: not any(
        w.name == e2e.NEW_GAME_TITLE for w in game.windows()))
    game.check_counters((1, 1, 2))

    # Exit through its access key: one right answer does not beat the record, so no box.
    check_equal(game.exit_at_once(), 0, "exit status after Exit")


def window_icon(game, title):
    """The icon the window manager is given for the program's window with that title."""
    window_id = game.x_window(title)
    icon = wait_for(f"an icon on the window {title!r}", lambda: (
        out if "=" in (out := e2e.run(["xprop", "-id", window_id, "_NET_WM_ICON"],
                                      check_status=False)) else None), timeout=5)
    return icon.split("=", 1)[1].strip()


def check_name_prompt(game):
    box = game.dialog(e2e.APP_TITLE, e2e.NAME_PROMPT)
    check_equal(box.getRoleName(), "dialog", "role of the name prompt")
    inside = e2e.descendants(box)
    fields = [a for a in inside if a.getRole() in (e2e.pyatspi.ROLE_TEXT, e2e.pyatspi.ROLE_ENTRY)]
    check_equal(len(fields), 1, "text fields in the name prompt")
    check(has_state(fields[0], e2e.pyatspi.STATE_EDITABLE), "the name field is not editable")
    wait_for("the name field to have the focus",
             lambda: has_state(fields[0], e2e.pyatspi.STATE_FOCUSED), timeout=5)
    buttons = [a.name.replace("&", "") for a in inside
               if a.getRole() == e2e.pyatspi.ROLE_PUSH_BUTTON]
    check("OK" in buttons, f"buttons of the name prompt: {buttons}")


def check_greeting(game):
    box = game.dialog(e2e.APP_TITLE, e2e.greeting(NAME))
    check(box.getRole() in (e2e.pyatspi.ROLE_ALERT, e2e.pyatspi.ROLE_DIALOG),
          f"role of the greeting: {box.getRoleName()}")
    buttons = [a.name for a in e2e.descendants(box)
               if a.getRole() == e2e.pyatspi.ROLE_PUSH_BUTTON]
    check_equal(buttons, ["OK"], "buttons of the greeting")


def check_first_question(game):
    """The question on screen is read as its factors; the answer box waits with the focus."""
    game.wait_text("lblNum1", "2")
    second = int(game.wait_text("lblNum2", re.compile(r"[0-9]")))
    game.wait_text("txtAnswer", "")
    wait_for("txtAnswer to have the focus", lambda: game.has_focus("txtAnswer"))
    return second


def check_controls(game, frame):
    """Role, name and states of each control, found by its Italian description."""
    label = e2e.pyatspi.ROLE_LABEL
    expected = {
        "lblNum1": (label, "2"),
        "lblNum2": (label, re.compile(r"[0-9]")),
        "lblMessage": (label, ""),
        "lblconto": (label, CLOCK),
        "lblScore": (label, "0"),
        "lblScore1": (label, "0"),
        "lblScore2": (label, "0"),
        "lblnome1": (label, NAME),
        "lblnome": (label, f"{RECORD_NAME}\r\n"),
        "lblpunti": (label, f"{RECORD_POINTS}\r\n"),
        "cmdNext": (e2e.pyatspi.ROLE_PUSH_BUTTON, "Nuovo calcolo"),
        "cmdExit": (e2e.pyatspi.ROLE_PUSH_BUTTON, "Exit"),
    }
    for name, (role, text) in expected.items():
        accessible = game.control(name, frame)
        accessible.clear_cache()
        check_equal(accessible.getRole(), role, f"role of {name}")
        shown = accessible.name
        if isinstance(text, re.Pattern):
            check(text.fullmatch(shown), f"{name} is named {shown!r}, expected {text.pattern!r}")
        else:
            check_equal(shown, text, f"accessible name of {name}")

    box = game.control("txtAnswer", frame)
    check(box.getRole() in (e2e.pyatspi.ROLE_TEXT, e2e.pyatspi.ROLE_ENTRY),
          f"role of txtAnswer: {box.getRoleName()}")
    check_equal(box.name, "Risultato", "accessible name of txtAnswer")
    check(has_state(box, e2e.pyatspi.STATE_EDITABLE), "txtAnswer is not editable")
    check(has_state(box, e2e.pyatspi.STATE_FOCUSED), "txtAnswer does not have the focus")

    next_button = game.control("cmdNext", frame)
    check(not has_state(next_button, e2e.pyatspi.STATE_ENABLED)
          and not has_state(next_button, e2e.pyatspi.STATE_SENSITIVE),
          "cmdNext is enabled while the first question waits for its answer")
    exit_button = game.control("cmdExit", frame)
    check(has_state(exit_button, e2e.pyatspi.STATE_ENABLED), "cmdExit is disabled")
    check("Press" in action_names(exit_button),
          f"cmdExit offers no Press action: {action_names(exit_button)}")

    names = {a.name for a in e2e.descendants(frame) if a.getRole() == label}
    missing = [text for text in FIXED_LABELS if text not in names]
    check(not missing, f"labels not exposed to a screen reader: {missing}")


def check_clock_announced(game, announcements):
    """The countdown is announced second by second: each new name is one second less."""
    def seconds(text):
        try:
            return e2e.clock_seconds(text)
        except Failure:
            raise Failure(f"the countdown was announced as {text!r}") from None

    def distinct():
        values = []
        for text in announcements.names("tempo restante"):
            if not values or values[-1] != text:
                values.append(text)
        return values

    announcements.clear()
    values = wait_for("three announcements of the countdown",
                      lambda: (v if len(v := distinct()) >= 3 else None), timeout=10,
                      interval=0.05)
    log(f"countdown announced as {values}")
    counted = [seconds(text) for text in values]
    for before, after in zip(counted, counted[1:]):
        check_equal(after, before - 1, f"the countdown announced after {before} s")
    check(counted[0] < 5 * 60, f"the countdown reads {values[0]} after the start")
    now = seconds(game.text_of("lblconto"))
    check(now <= counted[-1], f"the countdown reads {now} s after announcing {counted[-1]} s")


def action_names(accessible):
    accessible.clear_cache()
    try:
        actions = accessible.queryAction()
    except NotImplementedError:
        return []
    return [actions.getName(i) for i in range(actions.nActions)]


def press(accessible, name):
    names = action_names(accessible)
    check("Press" in names, f"{name} offers no Press action: {names}")
    done = accessible.queryAction().doAction(names.index("Press"))
    check(done, f"the Press action of {name} was refused")


if __name__ == "__main__":
    e2e.main(test)
