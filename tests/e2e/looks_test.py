"""How the real program looks on the X server's screen: the focus ring of the two buttons stands
out from the button's face and from the window behind it, whatever lies there; and every box the
game shows is wide enough for openbox to draw its whole title."""

import re
import subprocess

import contarella_e2e as e2e
from contarella_e2e import Failure, check, log, wait_for

NAME = "Ida"
RING = 2  # pixels, each of the ring's two lines
# The button, the background behind it (after a right answer the question's bands, after a
# wrong one black), and how many pixels in from the edge the face begins when not focused.
RING_CASES = [
    ("cmdNext over the bands", "cmdNext", "right"),
    ("cmdExit over the bands", "cmdExit", "right"),
    ("cmdNext over black", "cmdNext", "wrong"),
    ("cmdExit over black", "cmdExit", "wrong"),
]


# The boxes the game shows (title, text), and a few titles longer than their texts. Each is
# shown through the game's own platform layer and its title bar compared with the same title
# on a box made wide by a long text.
BOX_CASES = [
    ("the farewell", "message", "Data 25/12/26", "Ciao a presto. Ore 600"),
    ("the farewell, a long date", "message", "Data 25/12/2026", "Ciao a presto. Ore -32768"),
    ("the new-game question", "message", e2e.NEW_GAME_TITLE, e2e.NEW_GAME_TEXT),
    ("the congratulation", "message", "Contarella", e2e.CONGRATULATION),
    ("a short text", "message", "Contarella", "Ok"),
    ("the name prompt", "input", "Contarella", e2e.NAME_PROMPT),
    ("the table prompt", "input", "Contarella", "Tavola pitagorica fino al numero? "),
    ("an input box with a long title", "input", "INIZIARE NUOVA GARA E ANCORA", "?"),
]
WIDE = " " + "x" * 90


def luminance(pixel):
    def linear(channel):
        c = channel / 255
        return c / 12.92 if c <= 0.04045 else ((c + 0.055) / 1.055) ** 2.4
    r, g, b = (linear(c) for c in pixel)
    return 0.2126 * r + 0.7152 * g + 0.0722 * b


def contrast(a, b):
    la, lb = sorted((luminance(a), luminance(b)), reverse=True)
    return (la + 0.05) / (lb + 0.05)


def test(session):
    game = session.start_game()
    game.start(NAME)
    game.wait_main_window()
    boxes = {name: game.extents(game.control(name)) for name in ("cmdNext", "cmdExit")}
    log(f"buttons: {boxes}")
    e2e.run(["xdotool", "mousemove", "--sync", "5", "790"])

    failures = []
    for case, kind, title, text in BOX_CASES:
        shown = title_bar(session, kind, title, text, f"box-{len(failures)}")
        reference = title_bar(session, kind, title, text + WIDE, "box-wide")
        if shown != reference:
            failures.append(f"{case}: the title {title!r} is not drawn whole"
                            f" ({len(shown[0]) if shown else 0} ink columns, whole"
                            f" {len(reference[0]) if reference else 0})")
        else:
            log(f"{case}: the whole title {title!r} shows")

    shots = {}
    for case, button, answer in RING_CASES:
        if answer not in shots:
            shots[answer] = judged_shots(game, session, answer, boxes)
        focused, other = shots[answer][button], shots[answer][other_button(button)]
        problems = ring_problems(session, focused, other, boxes[button])
        if problems:
            failures.append(f"{case}: " + "; ".join(problems))
        else:
            log(f"{case}: the ring stands out")
    for case, problems in (("the answer box", answer_box_ring(game, session)),
                           ("the new-game box's buttons", box_button_rings(game, session))):
        if problems:
            failures.append(f"{case}: " + "; ".join(problems))
        else:
            log(f"{case}: the focus mark stands out")
    if failures:
        raise Failure("\n  ".join(["faults in the looks:"] + failures))
    game.kill()


def around(box, margin=4):
    x, y, width, height = box
    return x - margin, y - margin, width + 2 * margin, height + 2 * margin


def answer_box_ring(game, session):
    """The answer box with the keyboard in it at a question, and after Tab took it away."""
    game.read_question()
    box = game.extents(game.control("txtAnswer"))
    focused = session.settled_screenshot("answer-focused", [around(box)])
    session.key("Tab")
    wait_for("the answer box to lose the focus", lambda: not game.has_focus("txtAnswer"),
             timeout=5)
    unfocused = session.settled_screenshot("answer-unfocused", [around(box)])
    session.key("shift+Tab")
    wait_for("the answer box to have the focus again", lambda: game.has_focus("txtAnswer"),
             timeout=5)
    # Its top edge lies against the menu bar, not the window's bands.
    return ring_problems(session, focused, unfocused, box, sides=("bottom", "left", "right"))


def box_button_rings(game, session):
    """The new-game question's No, the box's default button with the focus, before the
    keyboard moved the focus and after Tab has taken it round to No again. The default button
    follows the focus, and a box's default button has a face of its own: No is that button in
    both looks."""
    item = game.menu_item("nuovo")
    x, y, width, height = game.extents(item)
    session.click_at(x + width // 2, y + height // 2)
    box = game.dialog(e2e.NEW_GAME_TITLE, e2e.NEW_GAME_TEXT)
    game.wait_keyboard(box, e2e.NEW_GAME_TITLE)
    buttons = sorted((a for a in e2e.descendants(box)
                      if a.getRole() == e2e.pyatspi.ROLE_PUSH_BUTTON), key=lambda a: game.extents(a))
    check(len(buttons) == 2, f"the new-game box has {len(buttons)} buttons")
    no = game.extents(buttons[1])
    wait_for("No to have the focus", lambda: e2e.has_state(buttons[1], e2e.pyatspi.STATE_FOCUSED),
             timeout=5)
    before = session.settled_screenshot("box-no-at-first", [around(no)])
    for index in (0, 1):
        session.key("Tab")
        wait_for(f"button {index + 1} of the box to have the focus",
                 lambda: e2e.has_state(buttons[index], e2e.pyatspi.STATE_FOCUSED), timeout=5)
    after = session.settled_screenshot("box-no-after-tab", [around(no)])
    # Return answers No, and the game goes on.
    session.key("Return")
    wait_for("the new-game box to close", lambda: not any(
        w.name == e2e.NEW_GAME_TITLE for w in game.windows()), timeout=5)
    return ring_problems(session, after, before, no)


def title_bar(session, kind, title, text, label):
    """The ink of the title text in the box's title bar, cropped to its bounding box."""
    program = session.program.parent / "tests" / "boxshow"
    check(program.exists(), f"{program} is missing; build the tests")
    box = subprocess.Popen([str(program), kind, title, text], env=session.program_env,
                           stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                           stderr=subprocess.DEVNULL, text=True, start_new_session=True)
    try:
        window_id = wait_for(f"the box {title!r}", lambda: (e2e.run(
            ["xdotool", "search", "--onlyvisible", "--pid", str(box.pid), "--name",
             "^" + re.escape(title) + "$"], check_status=False).split() or [None])[-1])
        extents = wait_for("the frame's extents", lambda: [int(n) for n in re.findall(
            r"\d+", e2e.run(["xprop", "-id", window_id, "_NET_FRAME_EXTENTS"],
                            check_status=False).split("=", 1)[-1])] or None)
        left, right, top, _ = extents

        def geometry():
            out = e2e.run(["xwininfo", "-id", window_id])
            return [int(re.search(rf"{key}:\s+(-?\d+)", out).group(1)) for key in
                    ("Absolute upper-left X", "Absolute upper-left Y", "Width")]
        x, y, width = geometry()
        strip = (x - left, y - top, width + left + right, top)
        shot = session.settled_screenshot(label, [strip])
        bar = session.pixels(shot, *strip)
    finally:
        box.kill()
        box.wait()
    # The title's letters are the bar's lightest pixels; the frame's icon and buttons stand at
    # its two ends, about as wide as the bar is high each.
    ends = top
    columns = range(ends + 4, len(bar[0]) - 3 * ends)
    ink = [[all(c >= 235 for c in row[col]) for col in columns] for row in bar]
    used = [i for i in range(len(columns)) if any(row[i] for row in ink)]
    if not used:
        return None
    return [row[used[0]:used[-1] + 1] for row in ink]


def other_button(button):
    return "cmdExit" if button == "cmdNext" else "cmdNext"


def judged_shots(game, session, answer, boxes):
    """Screenshots after a judgement, with Nuovo calcolo focused, then Exit (after Tab)."""
    game.wait_text("lblMessage", "")
    wait_for("txtAnswer to have the focus", lambda: game.has_focus("txtAnswer"))
    product = 2 * int(game.wait_text("lblNum2", re.compile(r"[0-9]")))
    session.type_text(str(product if answer == "right" else product + 1))
    session.key("Return")
    wait_for("cmdNext to have the focus", lambda: game.has_focus("cmdNext"), timeout=5)
    wait_for("the verdict", lambda: game.text_of("lblMessage") != "", timeout=5)
    # The two buttons with the window around them; the clock ticks elsewhere.
    regions = [(x - 4, y - 4, width + 8, height + 8) for x, y, width, height in boxes.values()]
    shots = {"cmdNext": session.settled_screenshot(f"{answer}-next-focused", regions)}
    session.key("Tab")
    wait_for("cmdExit to have the focus", lambda: game.has_focus("cmdExit"), timeout=5)
    shots["cmdExit"] = session.settled_screenshot(f"{answer}-exit-focused", regions)
    # Back to Nuovo calcolo, then on to the next question.
    session.key("shift+Tab")
    wait_for("cmdNext to have the focus", lambda: game.has_focus("cmdNext"), timeout=5)
    session.key("Return")
    return shots


def ring_problems(session, focused, unfocused, box, sides=("top", "bottom", "left", "right")):
    x, y, width, height = box
    margin = 3
    with_ring = session.pixels(focused, x - margin, y - margin, width + 2 * margin,
                               height + 2 * margin)
    without = session.pixels(unfocused, x - margin, y - margin, width + 2 * margin,
                             height + 2 * margin)
    problems = []
    # Along each side, from outside the button inwards, clear of the picture and the caption.
    paths = {
        "top": [(margin + width // 6, margin - 1 + d) for d in range(0, height // 2)],
        "bottom": [(margin + width // 6, margin + height - d) for d in range(0, height // 2)],
        "left": [(margin - 1 + d, margin + height // 2) for d in range(0, width // 2)],
        "right": [(margin + width - d, margin + height // 2) for d in range(0, width // 2)],
    }
    for side, path in paths.items():
        if side not in sides:
            continue
        behind = with_ring[path[0][1]][path[0][0]]
        check(behind == without[path[0][1]][path[0][0]],
              f"the window behind the {side} edge changed with the focus")
        changed = [with_ring[py][px] != without[py][px] for px, py in path]
        if not any(changed):
            problems.append(f"no ring on the {side} side")
            continue
        start = changed.index(True)
        end = start
        while end < len(changed) and changed[end]:
            end += 1
        ring = [with_ring[py][px] for px, py in path[start:end]]
        face = with_ring[path[end][1]][path[end][0]]
        face_before = without[path[end][1]][path[end][0]]
        if face != face_before:
            problems.append(f"the face inside the {side} ring changed from {face_before} to {face}")
        if len(ring) < RING:
            problems.append(f"the {side} ring is {len(ring)} px wide")
            continue
        # The line next to the window behind, and the line next to the face.
        outer, inner = ring[:RING], ring[-RING:]
        worst_outer = min(contrast(p, behind) for p in outer)
        worst_inner = min(contrast(p, face) for p in inner)
        if worst_outer < 3:
            problems.append(f"{side}: the ring's outer line {outer} against the window {behind}"
                            f" is {worst_outer:.2f}:1")
        if worst_inner < 3:
            problems.append(f"{side}: the ring's inner line {inner} against the face {face}"
                            f" is {worst_inner:.2f}:1")
    return problems


if __name__ == "__main__":
    e2e.main(test)
