"""What a blind child hears of a whole game, at the ear: Orca with its default settings speaks
through a speech-dispatcher of the test's own with espeak-ng in Italian into a PulseAudio null
sink, and the child plays on the keyboard from what was actually played (the server's log of
index marks), never from what Orca meant to say.

The child is brisk: it answers as soon as it has heard the question's number, and goes on as
soon as it has heard the verdict's first sentence and what is said before the counters. The
test checks what was played and in which order: every question's number, every verdict's
first sentence whole, the record line with the first question, the seven marks of the time
left played whole with the mark's own figure within a second of its tick, whatever a mark cut of
a question or a verdict said again after it, no "risultato" after the questions, the farewell
and the congratulation whole and last, and no punctuation that is only for the eye. How fast it
all came is the benchmark's (bench/speech.py), which plays the same game with the same child."""

import json
import os
import pickle
import re
import time

import contarella_e2e as e2e
from contarella_e2e import Failure, check, check_equal, log, wait_for
from speech_e2e import Orca, Speech

NAME = "Dora"
RECORD_NAME = "Zeno"
RECORD_POINTS = 7
# The ticks of the countdown that tell the time left, with the words said then.
MARKS = [(60, "4 minuti"), (120, "3 minuti"), (180, "2 minuti"), (240, "1 minuto"),
         (270, "30 secondi"), (280, "20 secondi"), (290, "10 secondi")]
# Characters a voice reads out by name at Orca's default punctuation level.
EYE_ONLY = set("/:;@#&*_+=|\\<>[]{}~^%$")
# A word spaced out for the eye, which a voice spells.
SPACED_LETTERS = re.compile(r"\b(?:\w ){3,}\w\b")
# Every fifth answer is wrong, so both verdicts are heard.
WRONG_EVERY = 5
# Seconds of silence a patient child waits for before each key.
PATIENT_QUIET = 0.8
# The longest a child waits for something to be said before the game is taken as silent.
HEARING_LIMIT = 40
# The latest a mark may begin to sound after its tick, in seconds.
MARK_LATEST = 1.0


class EndDue(Exception):
    """The countdown is about to run out."""


def bare(word):
    return re.sub(r"[^\w]", "", word)


class Child:
    """A child who plays from what it hears."""

    def __init__(self, session, speech, game, patient=False):
        self.session = session
        self.speech = speech
        self.game = game
        self.patient = patient
        self.questions = []  # per question: dict of times and what was heard
        self.farewell_heard = False
        # From the last second of the countdown on, the child waits for the farewell: a key
        # pressed just as its box opens would close it unheard.
        self.end_due = None
        self.where_am_i = False
        self.where_heard = None

    # ---- hearing

    def wait_heard(self, what, probe, timeout=HEARING_LIMIT):
        """Waits until probe(messages) finds something in what was played; returns it."""
        def check_probe():
            self.game.ensure_running()
            return probe(self.speech.messages())
        try:
            return wait_for(what, check_probe, timeout=timeout, interval=0.02)
        except Failure:
            tail = [repr(m) for m in self.speech.messages()[-6:]]
            raise Failure(f"the child never heard {what}; last played: {tail}") from None

    def wait_quiet(self, seconds=PATIENT_QUIET):
        wait_for("silence", lambda: self.speech.silent_for() >= seconds, timeout=HEARING_LIMIT,
                 interval=0.02)

    def farewell_started(self, since):
        return any("Ciao" in m.text for m in self.speech.messages()[since:])

    # ---- keys

    def press(self, key):
        if self.end_due and time.time() >= self.end_due:
            raise EndDue()
        at = time.time()
        self.session.key(key)
        return at

    def type_answer(self, value):
        for digit in str(value):
            if self.patient:
                self.wait_quiet()
            self.press(digit)

    # ---- a game

    def play(self, deadline):
        """Plays question after question until the farewell is heard; returns the index of the
        first message after the game's last question."""
        since = len(self.speech.messages())
        try:
            return self._play(deadline, since)
        except EndDue:
            return since

    def _play(self, deadline, since):
        pressed = None
        number = 0
        while True:
            number += 1
            question = {"enter": pressed, "since": since}
            heard = self.hear_question(since)
            if heard is None:
                return since
            question.update(heard)
            self.questions.append(question)
            if number == 1 and self.where_am_i:
                self.ask_where(question)
            value = 2 * question["factor"] + (3 if number % WRONG_EVERY == 0 else 0)
            question["right"] = number % WRONG_EVERY != 0
            since = len(self.speech.messages())
            if self.patient:
                self.wait_quiet()
            self.type_answer(value)
            if self.patient:
                self.wait_quiet()
            if self.farewell_started(since):
                return since
            question["return"] = self.press("Return")
            verdict = self.hear_verdict(since, question["right"], question["factor"])
            if verdict is None:
                return since
            question.update(verdict)
            since = len(self.speech.messages())
            if self.patient:
                self.wait_quiet()
            if self.farewell_started(since) or time.time() > deadline:
                return since
            pressed = self.press("Return")

    def ask_where(self, question):
        """Waits a while, then asks Orca where it is (keypad Enter): the question again, with
        the counters and the time left."""
        self.wait_quiet(3.5)
        since = len(self.speech.messages())
        self.press("KP_Enter")

        def probe(messages):
            for message in messages[since:]:
                if "Tempo restante" in message.text and message.ended:
                    return message
            return None
        self.where_heard = self.wait_heard("where the child is", probe)

    def hear_question(self, since):
        """Waits for the question's number; None when the farewell comes instead."""
        def probe(messages):
            for index, message in enumerate(messages[since:], since):
                if "Ciao" in message.text:
                    return {"farewell": index}
                # Orca may leave an empty word between two marks.
                words = [(at, bare(w)) for at, w in enumerate(message.words) if w]
                for place in range(1, len(words) - 1):
                    before, (_, word), (at, after) = words[place - 1][1], words[place], \
                        words[place + 1]
                    if word == "per" and after.isdigit() and before == "2":
                        heard = message.word_at_index(at)
                        if heard is not None:
                            return {"factor": int(after), "number_heard": heard,
                                    "question": message, "index": index}
            return None
        found = self.wait_heard("the question's number", probe)
        return None if "farewell" in found else found

    def hear_verdict(self, since, right, factor):
        """Waits for the verdict's first sentence, then for what comes before the counters
        (a brisk child) or for silence (a patient one)."""
        first = "Esatto" if right else "Sbagliato"

        def probe(messages):
            for index, message in enumerate(messages[since:], since):
                if "Ciao" in message.text:
                    return {"farewell": index}
                if message.words and bare(message.words[0]) == first:
                    return {"verdict": message, "verdict_index": index}
            return None
        found = self.wait_heard(f"the verdict {first!r}", probe)
        if "farewell" in found:
            return None
        message = found["verdict"]

        counters = next((i for i, w in enumerate(message.words) if bare(w) == "Risposte"),
                        len(message.words))

        def before_counters(_messages):
            # Orca's marks join a figure to the word after it, so a word may come unmarked.
            return message.ended or any(w.index >= counters for w in message.played)
        self.wait_heard("the verdict up to the counters", before_counters)
        played = message.played
        found["verdict_word"] = played[0].at if played and bare(played[0].text) == first \
            else None
        if not verdict_whole(message, right, factor):
            # A time left cut it, or the game's end did: the child listens on for the verdict
            # said again, or for the farewell.
            def again(messages, after=found["verdict_index"]):
                for later in messages[after + 1:]:
                    if "Ciao" in later.text:
                        return "farewell"
                    if not later.marked and later.words and bare(later.words[0]) == first \
                            and later.ended:
                        return later
                return None
            heard = self.wait_heard(f"the verdict {first!r} said again", again)
            found["again" if heard != "farewell" else "cut_by_end"] = heard
        return found

    def hear_end(self, since):
        """Listens to the farewell and each box after it to its end, closing each with Enter."""
        boxes = []
        for what in ("Ciao a presto", "registrato il tuo record"):
            def probe(messages, what=what):
                for index, message in enumerate(messages[since:], since):
                    if what in message.text and message.ended:
                        return index, message
                return None
            try:
                index, message = self.wait_heard(f"the box saying {what!r}", probe,
                                                 timeout=15)
            except Failure:
                if not self.game.running():
                    break
                raise
            self.wait_quiet(0.5)
            boxes.append(message)
            since = index + 1
            self.press("Return")
        return boxes


def start_game(session, orca):
    session.plant_record(RECORD_POINTS, RECORD_NAME)
    game = session.start_game()
    game.app()
    mark = orca.mark()
    orca.wait_said("Orca to ask the name", lambda said: e2e.NAME_PROMPT in said, since=mark)
    game.give_name(NAME)
    game.dialog(e2e.APP_TITLE, e2e.greeting(NAME))
    return game


def play_game(session, patient=False, key_echo=True, seconds=None):
    """One game as a child plays it; returns what was measured. seconds cuts the game short
    (Exit after that long), for a quick look."""
    speech = Speech(session)
    settings = None if key_echo else {"enableKeyEcho": False}
    orca = Orca(session, speech=speech, settings=settings)
    try:
        game = start_game(session, orca)
        child = Child(session, speech, game, patient=patient)
        child.where_am_i = True
        # The child hears the greeting and closes it: the countdown starts then.
        child.wait_heard("the greeting", lambda ms: any(
            "campione" in m.text and m.ended for m in ms))
        child.wait_quiet(0.3)
        started = child.press("Return")
        deadline = started + (seconds if seconds else 400)
        if not seconds:
            child.end_due = started + 300.2
        since = child.play(deadline)
        child.end_due = None
        boxes = []
        if seconds:
            game.exit_at_once()
        else:
            boxes = child.hear_end(since)
            game.wait_exit(timeout=20)
        time.sleep(0.5)
        orca_log = orca.log_path.read_text(errors="replace")
        braille = re.findall(r"BRAILLE: Line 0: '([^']*)'", orca_log)
        return {"braille": braille, "where": child.where_heard, "started": started,
                "ticks": clock_ticks(orca_log),
                "questions": child.questions, "boxes": boxes,
                "messages": speech.messages(), "patient": patient, "key_echo": key_echo}
    finally:
        orca.stop()
        speech.stop()


def clock_ticks(orca_log):
    """When the clock showed each time, from Orca's log of the label's changes: the display
    ("00:04:00") and the moment, in seconds since the epoch."""
    ticks = {}
    today = time.strftime("%Y-%m-%d")
    for clock, display in re.findall(
            r"^(\d\d:\d\d:\d\d\.\d+) - EVENT MANAGER: object:property-change:accessible-name"
            r" for \[label \| (\d\d:\d\d:\d\d)\]", orca_log, re.M):
        whole, fraction = clock.split(".")
        at = time.mktime(time.strptime(f"{today} {whole}", "%Y-%m-%d %H:%M:%S"))
        ticks.setdefault(display, at + float("0." + fraction))
    return ticks


def mark_moment(result, tick):
    """When the countdown reached the mark of that tick: as Orca saw the clock change, or
    else reckoned from the greeting's Return."""
    left = 300 - tick
    display = f"00:{left // 60:02d}:{left % 60:02d}"
    return result.get("ticks", {}).get(display, result["started"] + tick)


def marks_heard(result):
    """For each mark, the messages that carried it: whether each played it whole, and when it
    began to sound beside when its tick came."""
    found = []
    for tick, figure in MARKS:
        target = f"Tempo restante {figure}".split()
        carriers = []
        for message in result["messages"]:
            words = [(index, word) for index, word in enumerate(message.words) if word]
            texts = [word.rstrip(".") for _, word in words]
            for start in range(len(words) - len(target) + 1):
                if texts[start:start + len(target)] != target:
                    continue
                # "4 minuti e 50 secondi" tells where the child is, not a mark.
                if start + len(target) < len(texts) and texts[start + len(target)] == "e":
                    continue
                first, last = words[start][0], words[start + len(target) - 1][0]
                began = next((w.at for w in message.played if first <= w.index <= last), None)
                whole = message.whole or any(w.index > last for w in message.played)
                carriers.append({"message": message, "whole": whole and began is not None,
                                 "began": began, "tick": mark_moment(result, tick),
                                 **cut_and_again(result["messages"], message)})
        found.append((figure, carriers))
    return found


def cut_and_again(messages, mark):
    """What a mark the game sent itself cut (the message playing as it began) and what was said
    again after it (the game's own message that follows it)."""
    if mark.marked:
        return {"cut": None, "lost": None, "again": None}
    place = next(index for index, message in enumerate(messages) if message is mark)
    before = messages[place - 1] if place else None
    cut = before if before is not None and before.cut and before.ended \
        and mark.began and before.ended >= mark.began - 0.3 else None
    after = messages[place + 1] if place + 1 < len(messages) else None
    again = after if after is not None and not after.marked \
        and not after.text.startswith("Tempo restante") else None
    return {"cut": cut, "lost": lost_by_cut(cut) if cut else None, "again": again}


def verdict_sentence(right, factor):
    return ["Esatto", NAME, "sei", "forte"] if right else ["Sbagliato", f"{2 * factor}"]


def verdict_whole(verdict, right, factor):
    """Whether the verdict's first sentence was heard whole: its first word sounded, and so did
    a word after its last (or all of it)."""
    sentence = verdict_sentence(right, factor)
    words = [index for index, w in enumerate(verdict.words) if w]
    if len(words) < len(sentence):
        return False
    last = words[len(sentence) - 1]
    return verdict.word_at_index(words[0]) is not None and (
        verdict.whole or any(w.index > last for w in verdict.played))


def question_number_heard(message):
    """Whether the question in a message ("2 per 7") was heard up to its number."""
    words = [(index, bare(w)) for index, w in enumerate(message.words) if w]
    for place in range(1, len(words) - 1):
        if words[place - 1][1] == "2" and words[place][1] == "per" \
                and words[place + 1][1].isdigit():
            return message.word_at_index(words[place + 1][0]) is not None
    return None


def lost_by_cut(message):
    """What a cut message of the game lost that the child needed: "the question" when its
    number never sounded, "the verdict" when its first sentence was not heard whole; else None."""
    if not message.marked or not message.cut:
        return None
    number = question_number_heard(message)
    if number is False:
        return "the question"
    first = bare(message.words[0]) if message.words else ""
    if first in ("Esatto", "Sbagliato"):
        right = first == "Esatto"
        factor = 0
        if not right:
            figures = [bare(w) for w in message.words[1:2]]
            factor = int(figures[0]) // 2 if figures and figures[0].isdigit() else -1
        if factor < 0 or not verdict_whole(message, right, factor):
            return "the verdict"
    return None


def check_result(result):
    questions = result["questions"]
    messages = result["messages"]
    check(len(questions) >= 10, f"only {len(questions)} questions were heard in five minutes")
    first = questions[0]["question"]
    check(f"Il record è di {RECORD_NAME} con punti {RECORD_POINTS}." in first.text,
          f"the first question was said as {first.text!r}, without the record line")
    for number, question in enumerate(questions, 1):
        # The game's end silences what it cut: the farewell is heard first.
        if "verdict" not in question or "cut_by_end" in question:
            continue
        verdict = question["verdict"]
        # Orca leaves out marks it reads no further than ("!!"); the words are compared bare.
        sentence = verdict_sentence(question["right"], question["factor"])
        words = [(index, bare(w)) for index, w in enumerate(verdict.words) if w]
        check_equal([w for _, w in words[:len(sentence)]], sentence,
                    f"verdict {number}'s words")
        # Whole, or said again whole after a time left that cut it.
        again = question.get("again")
        whole = verdict_whole(verdict, question["right"], question["factor"]) or (
            again is not None and again.whole
            and [bare(w) for w in again.words[:len(sentence)]] == sentence)
        check(whole, f"verdict {number} was not heard whole: {verdict!r}, again {again!r}")

    for figure, carriers in marks_heard(result):
        check(carriers, f"'Tempo restante {figure}' was never said")
        whole = [c for c in carriers if c["whole"]]
        check(whole, f"'Tempo restante {figure}' was never played whole: "
              f"{[c['message'] for c in carriers]}")
        check(whole[0]["began"] >= whole[0]["tick"] - 0.5,
              f"'Tempo restante {figure}' was said before its mark")
        delay = whole[0]["began"] - whole[0]["tick"]
        check(delay <= MARK_LATEST, f"'Tempo restante {figure}' began {delay:.2f} s after its"
              f" tick, later than {MARK_LATEST} s")
        # Nothing the mark cut is lost: what the child needed of it is said again, whole.
        lost = whole[0]["lost"]
        again = whole[0]["again"]
        check(not lost or (again is not None and again.whole),
              f"'Tempo restante {figure}' cut {lost} ({whole[0]['cut']!r}) and it was not said"
              f" again whole: {again!r}")

    # Nothing that only repeats what the child knows comes after each question.
    for message in messages:
        check(not (message.played and [bare(w) for w in message.words if w] == ["risultato"]),
              f"{message!r} was said after a question")

    # Orca's "where am I" tells the question again, with the counters and the time left.
    where = result["where"]
    check(where and re.match(rf"2 per {questions[0]['factor']}\. Risposte esatte 0, errate 0, "
                             r"totali 0\. Tempo restante 4 minuti e \d+ secondi\.", where.text),
          f"where am I said {where!r}")
    # The braille line shows the question while it waits for its answer.
    check(any(re.match(r"(?:Il record .*)?2 per \d", line) for line in result["braille"]),
          f"no braille line showed a question: {result['braille'][-5:]}")

    boxes = result["boxes"]
    check(boxes and "Ciao a presto" in boxes[0].text and boxes[0].whole,
          f"the farewell was not played whole: {boxes}")
    check(len(boxes) == 2 and "registrato il tuo record" in boxes[1].text and boxes[1].whole,
          f"the congratulation was not played whole after the farewell: {boxes}")
    last_game_word = max(w.at for m in messages if "Ciao" not in m.text
                         and m.began and m.began < boxes[0].began for w in m.played)
    check(last_game_word < boxes[0].began, "something of the game was said after the farewell")
    for message in messages:
        if message.began and message.began >= boxes[0].began and message is not boxes[0] \
                and message is not boxes[1]:
            check(not re.search(r"Tempo restante|Risposte|per \d", message.text),
                  f"{message.text!r} was said after the farewell")

    for message in messages:
        if not message.played:
            continue
        said = set(message.text) & EYE_ONLY
        check(not said, f"{message.text!r} has {sorted(said)} read out as words")
        check(not SPACED_LETTERS.search(message.text),
              f"{message.text!r} has a word spelt out letter by letter")


def measure(result):
    """The figures of one game: what was heard, and how soon after each key."""
    questions = result["questions"]
    verdicts = [q for q in questions if "verdict" in q]
    to_verdict = [q["verdict_word"] - q["return"] for q in verdicts if q.get("verdict_word")]
    to_number = [q["number_heard"] - q["enter"] for q in questions if q["enter"]]
    counters = sum(1 for q in verdicts if any(bare(w.text) == "totali"
                                              for w in q["verdict"].played))
    marks = []
    for figure, carriers in marks_heard(result):
        whole = [c for c in carriers if c["whole"]]
        first = (whole or carriers or [None])[0]
        began = first["began"] if first else None
        marks.append({
            "figure": figure, "whole": bool(whole),
            "delay": began - first["tick"] if began is not None else None,
            "cut": first["cut"].heard if first and first["cut"] else None,
            "lost": first["lost"] if first else None,
            "again": first["again"].text if first and first["again"] else None,
            "again_whole": bool(first and first["again"] and first["again"].whole)})
    boxes = result["boxes"]
    # The game ends on the tick after the display reached 00:00:00.
    end = mark_moment(result, 300) + 1.0
    farewell = boxes[0].began - end if boxes and boxes[0].began else None
    return {
        "child": "patient" if result["patient"] else "brisk",
        "key_echo": result["key_echo"],
        "questions": len(questions),
        "numbers_heard": len(to_number) + 1,
        "verdicts": len(verdicts),
        "verdict_words": len(to_verdict),
        "counters_whole": counters,
        "marks_whole": sum(1 for m in marks if m["whole"]),
        "mark_delays": [m["delay"] for m in marks],
        "marks": marks,
        "end_to_farewell": farewell,
        "farewell_whole": bool(boxes and boxes[0].whole),
        "boxes_whole": sum(1 for b in boxes if b.whole),
        "return_to_verdict": to_verdict,
        "enter_to_number": to_number,
    }


def test(session):
    quick = os.environ.get("CONTARELLA_SPEECH_QUICK")
    child = os.environ.get("CONTARELLA_SPEECH_CHILD", "brisk")
    echo = os.environ.get("CONTARELLA_SPEECH_ECHO", "on") == "on"
    report = os.environ.get("CONTARELLA_SPEECH_REPORT")
    result = play_game(session, patient=child == "patient", key_echo=echo,
                       seconds=int(quick) if quick else None)
    # What was heard, for a look at it afterwards (check_result can be run on it again).
    with open(session.artifacts / "result.pickle", "wb") as out:
        pickle.dump(result, out)
    if report:
        with open(report, "w") as out:
            json.dump(measure(result), out)
    for question in result["questions"]:
        log(f"question heard: {question['question'].heard!r}"
            + (f"; verdict {question['verdict'].heard!r}" if "verdict" in question else ""))
    for message in result["messages"]:
        log(f"played: {message!r}")
    for mark in measure(result)["marks"]:
        log(describe_mark(mark))
    if not quick:
        check_result(result)


def describe_mark(mark):
    """One mark as a line: its delay, whether it was whole, what it cut and what was said
    again after it."""
    delay = f"{mark['delay']:.2f} s" if mark["delay"] is not None else "never"
    line = f"mark {mark['figure']!r}: {delay} after its tick, " \
        + ("whole" if mark["whole"] else "NOT whole")
    if mark["cut"]:
        line += f"; cut {mark['cut']!r}" + (f" (lost {mark['lost']})" if mark["lost"] else "")
    if mark["again"]:
        line += f"; said again {mark['again']!r}" + ("" if mark["again_whole"] else " (cut)")
    return line


if __name__ == "__main__":
    e2e.main(test)
