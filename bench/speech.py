"""What a blind child hears, and how soon: one whole game for each of two children, with
Orca's key echo on (its default) and off, through the real speech chain of the speech test
(tests/e2e/speech_test.py: Orca, a private speech-dispatcher with espeak-ng in Italian, a
PulseAudio null sink). Prints one table. The brisk child answers as soon as it has heard the
question's number and goes on as soon as it has heard the verdict's first sentence (and any
time left said with it); the patient child waits for a moment of silence before each key.

Usage: speech.py BUILD_DIR [--again]. --again prints the table of the games played last from
what they kept (BUILD_DIR/speech-bench/), without playing. Takes about 25 minutes: four games of five minutes, one after the
other, so that they do not slow each other down."""

import json
import os
import pickle
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

HERE = Path(__file__).resolve().parent
TEST = HERE.parent / "tests" / "e2e" / "speech_test.py"
sys.path.insert(0, str(TEST.parent))
from speech_test import MARK_LATEST, MARKS, describe_mark  # noqa: E402
RUNS = [("brisk", "on"), ("patient", "on"), ("brisk", "off"), ("patient", "off")]
# The goals: Return -> the verdict's first word, Enter -> the question's number (median, most).
GOALS = {"on": ((1.0, 1.5), 1.5), "off": ((0.3, None), 0.8)}


def mark_cell(report, index):
    """One mark: the delay from its tick to its first word played, and whether it was whole."""
    marks = report.get("marks")
    if not marks:
        return "-"
    mark = marks[index]
    delay = f"{mark['delay']:.2f} s" if mark["delay"] is not None else "never"
    return f"{delay} {'whole' if mark['whole'] else 'CUT'}"


def seconds(values, how):
    if not values:
        return "-"
    value = statistics.median(values) if how == "median" else max(values)
    return f"{value:.2f} s"


def play(build, program, child, echo, folder):
    """One game; its figures, or None. A game whose desktop did not come up is played again
    once: the figures are of the game, not of a start that failed."""
    report = Path(folder) / f"{child}-{echo}.json"
    # Each game keeps what it heard under build/speech-bench/CHILD-ECHO/.
    artefacts = build / "speech-bench" / f"{child}-{echo}"
    artefacts.mkdir(parents=True, exist_ok=True)
    env = {**os.environ, "CONTARELLA_SPEECH_CHILD": child, "CONTARELLA_SPEECH_ECHO": echo,
           "CONTARELLA_SPEECH_REPORT": str(report)}
    for attempt in range(2):
        print(f"speech: a {child} child, key echo {echo} ...", flush=True)
        started = time.monotonic()
        done = subprocess.run(
            ["/usr/bin/python3", "-B", str(TEST), str(program), str(artefacts)],
            env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        if report.exists():
            return json.loads(report.read_text())
        print(done.stdout[-3000:])
        print(f"speech: the {child} child's game with key echo {echo} failed")
        if time.monotonic() - started > 120:
            break
    return None


def main():
    build = Path(sys.argv[1]).resolve()
    program = build / "contarella"
    if len(sys.argv) > 2 and sys.argv[2] == "--again":
        # The table of the games played last, from what each kept.
        import speech_test
        reports = []
        for child, echo in RUNS:
            kept = build / "speech-bench" / f"{child}-{echo}" / "e2e-artifacts" / "speech"
            try:
                with open(kept / "result.pickle", "rb") as result:
                    reports.append(speech_test.measure(pickle.load(result)))
            except OSError:
                reports.append(None)
    else:
        with tempfile.TemporaryDirectory(prefix="contarella-speech-bench-") as folder:
            reports = [play(build, program, child, echo, folder) for child, echo in RUNS]
    rows = [
        ("question's number reached", lambda r: f"{r['numbers_heard']} of {r['questions']}"),
        ("verdict word / counters to \"totali\"",
         lambda r: f"{r['verdict_words']} / {r['counters_whole']} of {r['verdicts']}"),
        ("time left played whole", lambda r: f"{r['marks_whole']} of 7"),
        ("time left: latest after its mark", lambda r: seconds(
            [d for d in r["mark_delays"] if d is not None], "max")),
        *[(f"  tick -> \"{figure}\" first word", lambda r, index=index: mark_cell(r, index))
          for index, (_, figure) in enumerate(MARKS)],
        ("  said again after a cut", lambda r: f"{sum(1 for m in r['marks'] if m['again'])}"
         f" of {sum(1 for m in r['marks'] if m['cut'])} cuts"),
        ("game's end -> farewell text", lambda r: seconds(
            [r["end_to_farewell"]] if r.get("end_to_farewell") is not None else [], "max")),
        ("farewell and end boxes whole", lambda r: f"{r['boxes_whole']}"
         + (" (farewell whole)" if r["farewell_whole"] else " (farewell NOT whole)")),
        ("Return -> verdict's first word, median", lambda r: seconds(r["return_to_verdict"],
                                                                      "median")),
        ("Return -> verdict's first word, most", lambda r: seconds(r["return_to_verdict"],
                                                                    "max")),
        ("Enter -> question's number, median", lambda r: seconds(r["enter_to_number"],
                                                                  "median")),
        ("Enter -> question's number, most", lambda r: seconds(r["enter_to_number"], "max")),
    ]
    heads = [f"{child}, echo {echo}" for child, echo in RUNS]
    width = max(len(name) for name, _ in rows) + 2
    print()
    print("".ljust(width) + "".join(h.ljust(21) for h in heads))
    for name, cell in rows:
        print(name.ljust(width) + "".join(
            (cell(r) if r else "ERROR").ljust(21) for r in reports))
    print()
    # What each mark cut, and what was said again after it.
    for (child, echo), report in zip(RUNS, reports):
        for mark in (report or {}).get("marks", []):
            if mark["cut"] or mark["again"]:
                print(f"{child}, echo {echo}: " + describe_mark(mark))
    print()
    print(f"goal: every time left whole, its first word within {MARK_LATEST} s of its tick")
    for echo, ((verdict_median, verdict_most), number_median) in GOALS.items():
        most = f", most <= {verdict_most} s" if verdict_most else ""
        print(f"goals with key echo {echo}: Return -> verdict median <= {verdict_median} s"
              f"{most}; Enter -> number median <= {number_median} s")
    return 0 if all(reports) else 1


if __name__ == "__main__":
    sys.exit(main())
