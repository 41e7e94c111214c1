"""Long names on the real program's screen: the record line and the verdict never draw over
another control, at any window size; while a name fits, every label keeps its design place.
Read from AT-SPI (each control's box) and from the X server's pixels (where the ink is)."""

import re

import contarella_e2e as e2e
from contarella_e2e import Failure, log, wait_for

TWIPS = 15  # a pixel at 96 DPI
RECORD_LINE = ("Il record  è di ", "lblnome", "con punti", "lblpunti")
DESIGN_LEFT = {"con punti": 8160 // TWIPS, "lblpunti": 10560 // TWIPS}
SHORT = "Anna Rossi"  # ten characters fit
# 25, 40 and 60 characters, and a long name without a space in it.
NAME_25 = "Maria Sofia Lombardi Dore"
NAME_40 = "Francesca Benedetta Maria Sofia Lombardi"
NAME_60 = "Francesca Benedetta Maria Sofia Lombardi de Medici Tornabuoni"[:60]
ONE_WORD = "Mariavittorianiccolòpèrsicobonaventurarinaldeschi"
# A player's name of 200 characters, under "Sfidante" and in the verdict.
PLAYER_200 = ("Giovanni Battista Maria Lorenzo Tornabuoni " * 5)[:200]
# Players' names that make the right verdict 60 characters long, the second in wide letters.
VERDICT_NAME = "Giovanni Battista Maria Lorenzo Tornabuon"
VERDICT_WIDE = "MASSIMILIANO WOLFGANG AMADEUS MONTEMAGNOW"
# The window's size, None for maximized (the screen is 1280 x 800).
SIZES = [None, (1024, 700), (792, 554), (700, 580), (640, 480)]
# The record holder, the player; every size is tried with each.
GAMES = [
    ("short names", SHORT, "Ada"),
    ("a 60-character verdict in capitals", SHORT, VERDICT_WIDE),
    ("a record holder of 25 characters", NAME_25, "Ada"),
    ("a record holder of 40 characters", NAME_40, VERDICT_NAME),
    ("a record holder of 60 characters", NAME_60, VERDICT_NAME),
    ("a record holder's name in one word", ONE_WORD, "Ada"),
    ("a player's name of 200 characters", NAME_40, PLAYER_200),
]
DESCENDERS = set("gjpqy,;")


def test(session):
    session.record_dir.mkdir(parents=True, exist_ok=True)
    failures = []
    for game_case, holder, player in GAMES:
        session.plant_record(4, holder)
        game = session.start_game()
        game.start(player)
        window_id = game.wait_main_window()
        game.wait_text("lblnome", f"{holder}\r\n")
        e2e.run(["xdotool", "mousemove", "--sync", "1279", "799"])
        maximized = {}
        for size in SIZES:
            case = f"{game_case}, window {'maximized' if size is None else '%dx%d' % size}"
            try:
                set_size(game, window_id, size)
                problems = check_screen(session, game, window_id, holder, player, case,
                                        maximized)
            except Failure as failure:
                problems = [str(failure)]
            if problems:
                failures.append(f"{case}: " + "; ".join(problems))
                log(f"{case}: " + "; ".join(problems))
            else:
                log(f"{case}: nothing drawn over anything")
        game.kill()
    if failures:
        raise Failure("\n  ".join(["layout faults:"] + failures))


def set_size(game, window_id, size):
    if size is None:
        game.ask_window_manager(window_id, True, "MAXIMIZED_VERT", "MAXIMIZED_HORZ")
        wait_for("the window to fill the screen", lambda: game.window_geometry(window_id)[2]
                 >= e2e.SCREEN_WIDTH - 10, timeout=10)
    else:
        game.ask_window_manager(window_id, False, "MAXIMIZED_VERT", "MAXIMIZED_HORZ")
        wait_for("the window to leave the maximized state", lambda: "MAXIMIZED" not in
                 game.window_state(window_id), timeout=10)
        e2e.run(["xdotool", "windowsize", window_id, str(size[0]), str(size[1])])
        wait_for(f"the window to be {size}", lambda: tuple(game.window_geometry(window_id)[2:])
                 == size, timeout=10)


def boxes(game):
    """Every control's box on the screen, by its design name or its text."""
    frame = game.main_frame()
    found = {}
    for accessible in e2e.descendants(frame):
        role = accessible.getRole()
        if role not in (e2e.pyatspi.ROLE_LABEL, e2e.pyatspi.ROLE_PUSH_BUTTON,
                        e2e.pyatspi.ROLE_TEXT, e2e.pyatspi.ROLE_ENTRY):
            continue
        name = next((design for design, said in e2e.CONTROL_DESCRIPTIONS.items()
                     if said == accessible.description), None) \
            or next((design for design, said in e2e.CONTROL_NAMES.items()
                     if said == accessible.name), None) or accessible.name
        x, y, width, height = game.extents(accessible)
        if width > 0 and height > 0:
            found[name] = (x, y, width, height)
    return found


def clipped(box, area):
    x, y, width, height = box
    ax, ay, aw, ah = area
    left, top = max(x, ax), max(y, ay)
    right, bottom = min(x + width, ax + aw), min(y + height, ay + ah)
    if right <= left or bottom <= top:
        return None
    return left, top, right - left, bottom - top


def overlap(a, b):
    return clipped(a, b) is not None


def canvas_area(game, window_id):
    x, y, width, height = game.window_geometry(window_id)
    _, bar_y, _, bar_height = game.extents(game.menu_bar())
    top = bar_y + bar_height
    return x, top, width, y + height - top


def check_screen(session, game, window_id, holder, player, case, maximized):
    problems = []
    # A right answer, so that the verdict with the player's name is on screen.
    product = 2 * int(game.wait_text("lblNum2", re.compile(r"[0-9]")))
    wait_for("txtAnswer to have the focus", lambda: game.has_focus("txtAnswer"))
    session.type_text(str(product))
    session.key("Return")
    verdict = e2e.right_verdict(player)
    game.wait_text("lblMessage", verdict)
    area = canvas_area(game, window_id)
    shown = {name: box for name, box in boxes(game).items() if clipped(box, area)}
    # What the checks below read: the verdict's rows right of the clock, the record line's rows.
    regions = [clipped((shown["lblMessage"][0], shown["lblMessage"][1], area[2],
                        shown["lblMessage"][3]), area)]
    line = [shown[n] for n in RECORD_LINE if n in shown]
    if line:
        top = min(b[1] for b in line)
        regions.append(clipped((area[0], top, area[2], max(b[1] + b[3] for b in line) - top),
                               area))
    shot = session.settled_screenshot(re.sub(r"[^a-z0-9]+", "-", case.lower()),
                                      [r for r in regions if r])
    visible = {name: clipped(box, area) for name, box in shown.items()}

    # No two controls share a pixel of the window.
    names = sorted(visible)
    for i, first in enumerate(names):
        for second in names[i + 1:]:
            if overlap(visible[first], visible[second]):
                problems.append(f"{first} {shown[first]} and {second} {shown[second]} overlap")

    # While the holder's name fits, "con punti" and the points stand at their design places.
    left, top = area[0], area[1]
    if "lblnome" in shown and "con punti" in shown:
        name_right = shown["lblnome"][0] + shown["lblnome"][2] - left
        if name_right < DESIGN_LEFT["con punti"] - 5:
            for label, design_left in DESIGN_LEFT.items():
                if label in shown and shown[label][0] - left != design_left:
                    problems.append(f"{label} at {shown[label][0] - left}, not at its design"
                                    f" place {design_left}, though the name fits")
        elif len(holder) <= 10:
            problems.append(f"a ten-character name takes {name_right - 208} px")

    # The ink of each text of the record line and of the verdict lies inside its own box.
    band = [shown[n] for n in RECORD_LINE if n in shown]
    if band:
        problems += ink_outside(session, shot, band, area, yellow, "the record line")
    if "lblMessage" in shown:
        problems += ink_outside(session, shot, [shown["lblMessage"]], area, red, "the verdict",
                                rows_of=shown["lblMessage"],
                                allowed=[b for n, b in shown.items() if n != "lblMessage"])
        whole = whole_text_problem(session, shot, visible["lblMessage"], red)
        if whole:
            problems.append(f"the verdict: {whole}")
    if "lblnome" in shown and "lblnome" in visible:
        whole = whole_text_problem(session, shot, visible["lblnome"], yellow)
        if whole:
            problems.append(f"the holder's name: {whole}")

    # Whatever of the record line shows, shows whole: "con punti" as tall in ink as in the
    # maximized window, the first size tried.
    if "con punti" in visible:
        rows = ink_rows(session, shot, visible["con punti"], yellow)
        height = rows[1] - rows[0] if rows else 0
        maximized.setdefault("con punti", height)
        if height != maximized["con punti"]:
            problems.append(f"\"con punti\" is {height} px tall in ink, maximized"
                            f" {maximized['con punti']}: cut")
    # A holder's name on one line stands on the line's baseline, in whatever face.
    if ("Il record  è di" in visible and "lblnome" in visible and "con punti" in shown
            and shown["lblnome"][3] < 1.5 * shown["con punti"][3]
            and not DESCENDERS & set(holder)):
        fixed = ink_rows(session, shot, visible["Il record  è di"], yellow)
        name = ink_rows(session, shot, visible["lblnome"], yellow)
        if fixed and name and abs(fixed[1] - name[1]) > 1:
            problems.append(f"the holder's name ends at row {name[1]}, \"Il record  è di\" at"
                            f" {fixed[1]}: not on one baseline")
    # The player's name lies whole inside the window.
    if "lblnome1" in shown:
        x, y, width, height = shown["lblnome1"]
        if x + width > area[0] + area[2] or y + height > area[1] + area[3]:
            problems.append(f"the player's name {shown['lblnome1']} runs out of the window's"
                            f" client area {area}")
    session.key("Return")
    game.wait_text("lblMessage", "")
    return problems


def yellow(pixel):
    r, g, b = pixel
    return r >= 170 and g >= 170 and b <= r - 60


def red(pixel):
    r, g, b = pixel
    return r >= 150 and g <= 90 and b <= 90


def ink_outside(session, shot, own, area, is_ink, what, rows_of=None, allowed=()):
    """Ink of the text's colour in the rows of its boxes, outside them (and outside the boxes
    of other controls, whose own texts may share the colour)."""
    rows = rows_of or (0, min(b[1] for b in own), 0,
                       max(b[1] + b[3] for b in own) - min(b[1] for b in own))
    top = max(rows[1], area[1])
    bottom = min(rows[1] + rows[3], area[1] + area[3])
    if bottom <= top:
        return []
    pixels = session.pixels(shot, area[0], top, area[2], bottom - top)
    inside = list(own) + list(allowed)
    stray = 0
    example = None
    for dy, row in enumerate(pixels):
        for dx, pixel in enumerate(row):
            if not is_ink(pixel):
                continue
            x, y = area[0] + dx, top + dy
            if not any(bx <= x < bx + bw and by <= y < by + bh for bx, by, bw, bh in inside):
                stray += 1
                example = example or (x, y, pixel)
    return [f"{what} has {stray} pixels of ink outside its boxes, such as {example}"] \
        if stray else []


def ink_rows(session, shot, box, is_ink):
    """The first and the last row of the screen with ink in the box, or None."""
    x, y, width, height = box
    rows = [y + i for i, row in enumerate(session.pixels(shot, x, y, width, height))
            if any(is_ink(p) for p in row)]
    return (rows[0], rows[-1]) if rows else None


def whole_text_problem(session, shot, box, is_ink):
    """A text cut at its box's edge leaves ink in the edge's column or row."""
    x, y, width, height = box
    pixels = session.pixels(shot, x, y, width, height)
    ink = sum(1 for row in pixels for p in row if is_ink(p))
    if ink == 0:
        return "no ink at all"
    right = sum(1 for row in pixels if is_ink(row[-1]))
    if right > 1:
        return f"its text runs into the right edge of its box {box}"
    return None


if __name__ == "__main__":
    e2e.main(test)
