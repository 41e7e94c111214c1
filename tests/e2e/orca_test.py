"""What Orca is given to say: the real Orca screen reader runs in the private desktop beside the
real program, a game is played on the keyboard, and what Orca says at each step is read from
its debug log (every utterance is logged as it is sent to speech, with or without a speech
server): the greeting, the record line and the first question, every later question, each
verdict word for word with the three counters, each first as the focus moves, and the time
left on the minute, said on its own when no question or verdict carries it. What reaches the
ear, and when, is speech_test.py's."""

import json
import re
import subprocess
from pathlib import Path

import contarella_e2e as e2e
from contarella_e2e import Failure, check, check_equal, log, wait_for

NAME = "Dora"
RECORD_NAME = "Zeno"
RECORD_POINTS = 7
LAUNCHER = Path(__file__).resolve().parent / "orca_launcher.py"
# The text in quotes, then the voice it is said in; the text itself may hold quotes.
UTTERANCE = re.compile(
    r"^(\d\d):(\d\d):(\d\d(?:\.\d+)?) - SPEECH OUTPUT: '(.*)'(?:(?: voice=\S+)? ?\{.*\})?$")
TIME_LEFT = re.compile(r"Tempo restante (?:(\d+) minut[oi])?(?: e )?(?:(\d+) second[oi])?\.?$")


class Orca:
    """One Orca, speaking into its debug log."""

    def __init__(self, session, speech=None, settings=None):
        """speech: a speech_e2e.Speech to speak through, in Italian as a child's desktop does;
        settings: Orca settings that differ from its defaults."""
        self.log_path = session.artifacts / "orca-debug.out"
        prefs = session.root / "orca-prefs"
        prefs.mkdir()
        self._output = open(session.artifacts / "orca.log", "w")
        env = dict(session.program_env)
        if speech:
            env.update(speech.env())
            # A child's Italian desktop: Orca's words and its voice's language follow these.
            env.update({"LANGUAGE": "it", "CONTARELLA_ORCA_LOCALE": "it_IT"})
        args = ["/usr/bin/python3", "-B", str(LAUNCHER), str(self.log_path), str(prefs)]
        if settings:
            args.append(json.dumps(settings))
        self.process = subprocess.Popen(
            args, env=env, stdin=subprocess.DEVNULL, stdout=self._output,
            stderr=subprocess.STDOUT, start_new_session=True)
        log(f"started Orca (pid {self.process.pid})")
        greeting = "Lettore schermo attivo." if speech else "Screen reader on."
        self.wait_said("Orca to announce itself", lambda text: text.strip() == greeting
                       or text.startswith("Screen reader on") or text.startswith("Lettore"),
                       since=0, timeout=60)

    def stop(self):
        # Its exit status on SIGTERM says nothing; the log is complete line by line.
        e2e._stop(self.process, grace=5)
        self._output.close()

    def said(self):
        """Every utterance so far, in order, as (seconds of the day, text)."""
        spoken = []
        try:
            lines = self.log_path.read_text(errors="replace").splitlines()
        except FileNotFoundError:
            return spoken
        for line in lines:
            match = UTTERANCE.match(line)
            if match:
                hours, minutes, seconds, text = match.groups()
                spoken.append((int(hours) * 3600 + int(minutes) * 60 + float(seconds), text))
        return spoken

    def mark(self):
        """A point in the log: later waits look only at what was said after it."""
        return len(self.said())

    def since(self, mark):
        return self.said()[mark:]

    def wait_said(self, what, matches, since, timeout=20):
        """Waits until an utterance after since matches; returns its index and (time, text)."""
        def probe():
            if self.process.poll() is not None:
                raise Failure(f"Orca ended early; see {self.log_path.name}")
            for index, (when, text) in enumerate(self.said()[since:], since):
                if matches(text):
                    return index, (when, text)
            return None
        try:
            return wait_for(what, probe, timeout=timeout, interval=0.1)
        except Failure as failure:
            heard = [text for _, text in self.since(since)]
            raise Failure(f"{failure}; Orca said since: {heard}") from None


def focused(text):
    """What the game tells as the focus moves: Orca says it first, before the control's own
    name and role."""
    return lambda said: said.startswith(text)


def test(session):
    session.record_dir.mkdir(parents=True, exist_ok=True)
    (session.record_dir / "tavrec2.txt").write_bytes(f"{RECORD_POINTS}\r\n".encode())
    (session.record_dir / "ntavrec2.txt").write_bytes(f"{RECORD_NAME}\r\n".encode())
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
    orca.wait_said("Orca to ask the name", lambda said: "Come ti chiami?" in said, since=mark)
    game.answer_box(e2e.APP_TITLE, "Come ti chiami?", ["Return"], typed=NAME)
    greeting = f" {NAME} vediamo se sei un vero campione  "
    orca.wait_said("Orca to read the greeting", lambda said: said.strip() == greeting.strip(),
                   since=mark)
    mark = orca.mark()
    game.answer_box(e2e.APP_TITLE, greeting, ["Return"])

    # The first question, after the record line.
    game.main_frame()
    second = question_on_screen(game)
    record = f"Il record è di {RECORD_NAME} con punti {RECORD_POINTS}."
    first = orca.wait_said("Orca to say the record and the first question",
                           focused(f"{record} 2 per {second}"), since=mark)
    check_spoken_once(orca, mark, f"2 per {second}", "the first question")

    # A right answer: the verdict word for word, then the counters.
    mark = orca.mark()
    answer(game, 2 * second)
    orca.wait_said("Orca to say the right verdict and the counters", focused(
        f"Esatto! {NAME} sei forte! Risposte esatte 1, errate 0, totali 1."), since=mark)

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
    answer(game, 2 * second + 3)
    orca.wait_said("Orca to say the wrong verdict and the counters", focused(
        f"Sbagliato!! {2 * second}. Risposte esatte 1, errate 1, totali 2."), since=mark)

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
    clock = re.fullmatch(r"(\d\d):(\d\d):(\d\d)", text)
    if clock:
        return int(clock.group(1)) * 3600 + int(clock.group(2)) * 60 + int(clock.group(3))
    spoken = TIME_LEFT.search(text)
    check(spoken, f"{text!r} does not tell the time left")
    return int(spoken.group(1) or 0) * 60 + int(spoken.group(2) or 0)


def clock_text(seconds):
    return f"{seconds // 3600:02d}:{seconds // 60 % 60:02d}:{seconds % 60:02d}"


def question_on_screen(game):
    game.wait_text("txtAnswer", "")
    wait_for("txtAnswer to have the focus", lambda: game.has_focus("txtAnswer"), timeout=5)
    game.wait_text("lblNum1", "2")
    return int(game.wait_text("lblNum2", re.compile(r"[0-9]")))


def answer(game, value):
    text = str(value)
    game.session.type_text(text)
    game.wait_text("txtAnswer", text, timeout=5)
    game.session.key("Return")


def check_spoken_once(orca, mark, words, what):
    said = [text for _, text in orca.since(mark) if words in text]
    check_equal(len(said), 1, f"times Orca said {what} ({said})")


def check_not_spoken(orca, mark, words, when):
    said = [text for _, text in orca.since(mark) if words in text]
    check(not said, f"Orca said {said} {when}")


if __name__ == "__main__":
    e2e.main(test)
