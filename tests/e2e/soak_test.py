"""A whole game in real time: the countdown runs its five minutes while the player answers now and
then, right and wrong; then the one farewell, the congratulation, the exit and the record files.
The countdown is watched all along: it never goes back, never skips ahead out of order and never
shows 60 seconds."""

import random
import re
import time

import contarella_e2e as e2e
from contarella_e2e import Failure, check, check_equal, log, right_verdict, wrong_verdict

NAME = "Dora"
SEED = 2026
FAREWELL = "Ciao a presto. Ore 600"
# The date as Qt writes it in the short format of the C locale that the session runs in.
MONTHS = ("Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec")
CLOCK = re.compile(r"00:0([0-5]):([0-5][0-9])")
# No answer is begun this close to the end, so that the farewell never meets a half-typed one.
LAST_ANSWER_AT = 12


def short_date(moment):
    day = time.localtime(moment)
    return f"{day.tm_mday} {MONTHS[day.tm_mon - 1]} {day.tm_year}"


class ClockWatch:
    """Every reading of the countdown display, checked as it comes."""

    def __init__(self, game, journal):
        self.game = game
        self.journal = journal
        self.label = game.control("lblconto")
        self.readings = []  # (time, text), one for each change
        self.last_seconds = None

    def read(self):
        self.label.clear_cache()
        text = self.label.name
        if self.readings and self.readings[-1][1] == text:
            return text
        now = time.monotonic()
        match = CLOCK.fullmatch(text)
        check(match, f"the countdown display reads {text!r}")
        seconds = int(match.group(1)) * 60 + int(match.group(2))
        check(seconds <= 300, f"the countdown display reads {text!r}, beyond five minutes")
        if self.last_seconds is not None:
            check(seconds < self.last_seconds, f"the countdown went from {self.readings[-1][1]}"
                  f" to {text}")
        self.readings.append((now, text))
        self.last_seconds = seconds
        self.journal.write(f"{now:.2f} clock {text}\n")
        return text

    def remaining(self):
        return self.last_seconds

    def watch(self, seconds):
        """Reads the display for that long, or until it reads 00:00:00."""
        until = time.monotonic() + seconds
        while time.monotonic() < until:
            if self.read() == "00:00:00":
                return
            time.sleep(0.2)


def farewells(game):
    """The farewell boxes that are showing."""
    return [w for w in game.windows() if w.name.startswith("Data ")
            and w.getRole() != e2e.pyatspi.ROLE_FRAME
            and w.getState().contains(e2e.pyatspi.STATE_SHOWING)]


def test(session):
    rng = random.Random(SEED)
    journal = open(session.artifacts / "soak.log", "w", buffering=1)
    log(f"seed {SEED}; the clock's readings go to {journal.name}")
    started_at = time.time()

    game = session.start_game()
    game.start(NAME)
    clock = ClockWatch(game, journal)
    first = clock.read()
    check(clock.remaining() >= 290, f"the countdown already reads {first} at the start")
    session.screenshot("start")

    right = wrong = 0
    product = game.read_question()
    # The first two answers are one right and one wrong; then chance decides.
    plan = [True, False]
    while True:
        clock.watch(rng.uniform(10, 20))
        if clock.remaining() <= LAST_ANSWER_AT:
            break
        is_right = plan.pop(0) if plan else rng.random() < 0.65
        value = product if is_right else product + rng.randint(1, 9)
        game.answer(value)
        if is_right:
            right += 1
            verdict = right_verdict(NAME)
        else:
            wrong += 1
            verdict = wrong_verdict(product)
        game.expect_verdict(verdict, (right, wrong, right + wrong))
        journal.write(f"{time.monotonic():.2f} answered {value} to 2 X {product // 2}:"
                      f" {'right' if is_right else 'wrong'}\n")
        log(f"answered {value} for {product}, {'right' if is_right else 'wrong'};"
            f" clock {clock.readings[-1][1]}")
        if right + wrong == 5:
            session.screenshot("mid-game")
        clock.read()
        if clock.remaining() <= LAST_ANSWER_AT:
            break
        product = game.next_question()
    log(f"{right} right and {wrong} wrong answers; waiting for the countdown to run out")

    clock.watch(LAST_ANSWER_AT + 30)
    check_equal(clock.readings[-1][1], "00:00:00", "the countdown display at the end")
    zero_at = clock.readings[-1][0]
    # Read within a fifth of a second of tick 300; the farewell waits for tick 301.
    check(not farewells(game), "the farewell came together with 00:00:00, not a tick after it")
    session.screenshot("zero")
    # The display keeps reading 00:00:00 until the farewell comes: the tick after it ends the game.
    while not farewells(game):
        check(time.monotonic() - zero_at < 10, "no farewell within 10 s of the display reaching"
              " 00:00:00")
        clock.read()
        time.sleep(0.1)
    log(f"the farewell came {time.monotonic() - zero_at:.1f} s after 00:00:00 was seen")
    dates = {short_date(started_at), short_date(time.time())}
    box = None
    for date in dates:
        try:
            box = game.dialog(f"Data {date}", FAREWELL, timeout=3)
            break
        except Failure:
            pass
    check(box is not None, f"no farewell titled 'Data ' and {' or '.join(sorted(dates))} saying"
          f" {FAREWELL!r}; the program shows: {game.describe_windows()}")
    session.screenshot("farewell")
    check_equal(clock.read(), "00:00:00", "the countdown display behind the farewell")
    game.check_counters((right, wrong, right + wrong))

    # Ticks go on behind the box, but none of them begins the game end again.
    until = time.monotonic() + 5
    while time.monotonic() < until:
        count = len(farewells(game))
        check_equal(count, 1, "farewell boxes showing while the first one is open")
        time.sleep(0.25)
    game.wait_keyboard(box, box.name)
    session.key("Return")

    if right > 0:
        box = game.dialog(e2e.APP_TITLE, e2e.CONGRATULATION)
        check(not farewells(game), "a second farewell came after the first was closed")
        session.screenshot("congratulation")
        game.wait_keyboard(box, e2e.APP_TITLE)
        session.key("Return")
    check_equal(game.wait_exit(), 0, "exit status at the end of the game")

    expected_score = f"{right}\r\n".encode() if right > 0 else b""
    expected_name = f"{NAME}\r\n".encode() if right > 0 else b""
    session.check_record(expected_score, expected_name, "at the end of the game")
    check_equal(sorted(p.name for p in session.record_dir.iterdir()),
                ["ntavrec2.txt", "tavrec2.txt"], "the record folder")
    gaps = [b[0] - a[0] for a, b in zip(clock.readings, clock.readings[1:])]
    log(f"{len(clock.readings)} clock readings, from {clock.readings[0][1]};"
        f" longest gap {max(gaps):.1f} s; the game took {time.time() - started_at:.0f} s")
    journal.close()


if __name__ == "__main__":
    e2e.main(test)
