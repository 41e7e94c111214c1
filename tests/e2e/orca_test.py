"""What Orca is given to say: the real Orca screen reader runs in the private desktop beside the
real program, a game is played on the keyboard, and what Orca says at each step is read from
its debug log (every utterance is logged as it is sent to speech, with or without a speech
server): the greeting, the record line and the first question, every later question, each
verdict word for word with the three counters, each first as the focus moves, and the time
left on the minute, said on its own when no question or verdict carries it. What reaches the
ear, and when, is speech_test.py's."""

import contarella_e2e as e2e
from contarella_e2e import check, check_equal, log, right_verdict, wrong_verdict
from speech_e2e import TIME_LEFT, Orca

NAME = "Dora"
RECORD_NAME = "Zeno"
RECORD_POINTS = 7


def focused(text):
    """What the game tells as the focus moves: Orca says it first, before the control's own
    name and role."""
    return lambda said: said.startswith(text)


def test(session):
    session.plant_record(RECORD_POINTS, RECORD_NAME)
    orca = Orca(session)
    try:
        play(session, orca)
    finally:
        orca.stop()
        for when, text in orca.said():
            log(f"Orca said: {text!r}")


def play(session, orca):
    game = session.start_game()
    game.app()
    mark = orca.mark()
    # The prompt names the text box, so the question is asked before anything is typed.
    orca.wait_said("Orca to ask the name", lambda said: e2e.NAME_PROMPT in said, since=mark)
    game.give_name(NAME)
    greeting = e2e.greeting(NAME)
    orca.wait_said("Orca to read the greeting", lambda said: said.strip() == greeting.strip(),
                   since=mark)
    mark = orca.mark()
    game.close_greeting(NAME)

    # The first question, after the record line.
    game.main_frame()
    second = question_on_screen(game)
    record = f"Il record è di {RECORD_NAME} con punti {RECORD_POINTS}."
    first = orca.wait_said("Orca to say the record and the first question",
                           focused(f"{record} 2 per {second}"), since=mark)
    check_spoken_once(orca, mark, f"2 per {second}", "the first question")

    # A right answer: the verdict word for word, then the counters.
    mark = orca.mark()
    game.answer(2 * second)
    orca.wait_said("Orca to say the right verdict and the counters", focused(
        f"{right_verdict(NAME)} Risposte esatte 1, errate 0, totali 1."), since=mark)

    # Every question is said when it is set, not only the first; the focus goes straight from
    # "Nuovo calcolo" to the answer box, never through Exit.
    mark = orca.mark()
    session.key("Return")
    second = question_on_screen(game)
    orca.wait_said("Orca to say the second question", focused(f"2 per {second}"), since=mark)
    check_spoken_once(orca, mark, f"2 per {second}", "the second question")
    check_not_spoken(orca, mark, "Exit", "while the second question was set")

    # A wrong answer names the right product.
    mark = orca.mark()
    game.answer(2 * second + 3)
    orca.wait_said("Orca to say the wrong verdict and the counters", focused(
        f"{wrong_verdict(2 * second)}. Risposte esatte 1, errate 1, totali 2."), since=mark)

    # A question set two seconds before a minute, then nothing: the time left is said on its
    # own a moment after the minute, with the minute's own figure, once.
    minute = (seconds_left(game.text_of("lblconto")) - 5) // 60 * 60
    game.wait_text("lblconto", clock_text(minute + 2), timeout=90)
    mark = orca.mark()
    session.key("Return")
    second = question_on_screen(game)
    _, (asked, _) = orca.wait_said("Orca to say the third question",
                                   focused(f"2 per {second}"), since=mark)
    _, (told, text) = orca.wait_said("Orca to say the time left on the minute",
                                     lambda said: TIME_LEFT.search(said), since=mark, timeout=15)
    check(told > asked, "the time left was said before the question")
    check_equal(seconds_left(text), minute, f"seconds in {text!r}")
    check_spoken_once(orca, mark, "Tempo restante", "the time left")
    check_not_spoken(orca, mark, "Exit", "while the third question was set")

    session.screenshot("after-time-left")
    check_equal(game.exit_at_once(), 0, "exit status after Exit")
    check_spoken_once(orca, first[0], "Il record", "the record line")


def seconds_left(text):
    """The seconds in "Tempo restante 3 minuti e 58 secondi" or on the clock "00:03:58"."""
    if e2e.CLOCK.fullmatch(text):
        return e2e.clock_seconds(text)
    spoken = TIME_LEFT.search(text)
    check(spoken, f"{text!r} does not tell the time left")
    return int(spoken.group(1) or 0) * 60 + int(spoken.group(2) or 0)


def clock_text(seconds):
    return f"{seconds // 3600:02d}:{seconds // 60 % 60:02d}:{seconds % 60:02d}"


def question_on_screen(game):
    """The second factor of the question on screen."""
    return game.read_question() // 2


def check_spoken_once(orca, mark, words, what):
    said = [text for _, text in orca.since(mark) if words in text]
    check_equal(len(said), 1, f"times Orca said {what} ({said})")


def check_not_spoken(orca, mark, words, when):
    said = [text for _, text in orca.since(mark) if words in text]
    check(not said, f"Orca said {said} {when}")


if __name__ == "__main__":
    e2e.main(test)
