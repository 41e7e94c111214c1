"""The installed game, started from its launcher as a player would: name, greeting, one right
answer, Exit, the congratulation and the record files it wrote, in the machine's record folder
that the package made.

The package's autopkgtest runs this on the installed package, with /usr/games/contarella as
PROGRAM. The package test runs it in a throwaway Debian root named by CONTARELLA_PACKAGE_ROOT,
with a PROGRAM that starts the root's launcher through chroot (keeping its process id), carries a
record that the account kept under an earlier version over to the machine's, and then removes
and purges the package, which leave the machine's record alone. The root's /tmp is this
machine's, so the private home, the X server and the session buses of the harness are the same
on both sides.

Usage: installed_test.py PROGRAM ARTEFACTS_DIR"""

import os
import subprocess
from pathlib import Path

import contarella_e2e as e2e
from contarella_e2e import Failure, check, check_equal, log, right_verdict

NAME = "Dora"
# What playing one question leaves in the record folder.
RECORD = {e2e.SCORE_FILE: b"1\r\n", e2e.NAME_FILE: f"{NAME}\r\n".encode()}
PROGRAM_FILE = "usr/lib/games/contarella/contarella"
GAMES = 60
# The machine's record, which the installed game keeps for all its accounts: the pair, a spare
# for each file and the keeper's lock.
MACHINE_RECORD = "var/games/contarella"
MACHINE_FILES = sorted([*RECORD, f"{e2e.SCORE_FILE}.new", f"{e2e.NAME_FILE}.new",
                        "contarella.lock"])


def play_one_question(session, program_file):
    """Plays one question and leaves; program_file is where the launcher's program must be."""
    game = session.start_game()
    game.give_name(NAME)
    exe = os.readlink(f"/proc/{game.process.pid}/exe")
    check_equal(exe, program_file, "the program the launcher runs")
    game.close_greeting(NAME)

    main = game.main_frame()
    session.check_record(b"", b"", "at the first start")
    product = game.read_question()
    game.answer(product)
    game.expect_verdict(right_verdict(NAME), (1, 0, 1), timeout=e2e.DEFAULT_WAIT)
    log(f"answered {product}: right")

    game.wait_keyboard(main, e2e.MAIN_TITLE)
    session.key("alt+x")
    game.close_box(e2e.APP_TITLE, e2e.CONGRATULATION)
    check_equal(game.wait_exit(), 0, "exit status after the congratulation")
    session.check_record(RECORD[e2e.SCORE_FILE], RECORD[e2e.NAME_FILE], "after the game")
    check(not (session.data_home / "contarella").exists(),
          "the game made a record folder of the account's beside the machine's")


def start_and_leave(session, shown):
    """A game that shows the record shown (score, name) at its start and ends without a point."""
    game = session.start_game()
    main = game.start(NAME)
    game.wait_text("lblpunti", f"{shown[0]}\r\n")
    game.wait_text("lblnome", f"{shown[1]}\r\n")
    game.wait_keyboard(main, e2e.MAIN_TITLE)
    session.key("alt+x")
    check_equal(game.wait_exit(), 0, "exit status of a game without a point")


def carry_over(session):
    """A record the account kept per account under an earlier version goes to the machine's
    once, where it beats it: a later change to it goes nowhere."""
    account = session.data_home / "contarella"
    account.mkdir(mode=0o700)
    for score, name in (("5", "Zeno"), ("9", "Ugo")):
        (account / e2e.SCORE_FILE).write_bytes(f"{score}\r\n".encode())
        (account / e2e.NAME_FILE).write_bytes(f"{name}\r\n".encode())
        start_and_leave(session, ("5", "Zeno"))
        session.check_record(b"5\r\n", b"Zeno\r\n", f"after a start with {score} {name} kept")
    log("the account's earlier record went to the machine's once")


def stopped_write(session, root):
    """A keeper killed between its two renames (under strace in the root) leaves the new score
    beside the old name; until the next write puts the pair right, a start shows the whole old
    pair."""
    status, out = in_root(root, "/bin/sh", "-c", "printf '7\\nBea\\n' | env -i /usr/bin/strace"
                          " -o /dev/null -e trace=renameat -e inject=renameat:signal=SIGKILL:when=2"
                          " /usr/lib/games/contarella/recordkeeper")
    check_equal((session.record_dir / e2e.SCORE_FILE).read_bytes(), b"7\r\n",
                f"the score file after a write killed between its renames ({out!r})")
    start_and_leave(session, ("5", "Zeno"))
    # The next keeper puts the pair right first, whether its score is written or not.
    status, out = in_root(root, "/bin/sh", "-c", "printf '1\\nX\\n' | env -i"
                          " /usr/lib/games/contarella/recordkeeper")
    check_equal(status, 1, f"the keeper of a score that does not beat the record: {out!r}")
    session.check_record(b"5\r\n", b"Zeno\r\n", "after the stopped write was put right")
    log("a start during a stopped write showed the old pair")


def refused_write(session):
    """What the keeper cannot write shows as the game's own error box, naming the file: here a
    link planted at its lock, as only root or a member of games could. The pair stays."""
    kept = {name: (session.record_dir / name).read_bytes() for name in RECORD}
    for name in RECORD:
        (session.record_dir / name).write_bytes(b"")
    lock = session.record_dir / "contarella.lock"
    lock.unlink()
    lock.symlink_to("/tmp/elsewhere")
    try:
        game = session.start_game()
        main = game.start(NAME)
        game.answer(game.read_question())
        game.expect_verdict(right_verdict(NAME), (1, 0, 1), timeout=e2e.DEFAULT_WAIT)
        game.wait_keyboard(main, e2e.MAIN_TITLE)
        session.key("alt+x")
        game.close_box(e2e.APP_TITLE, "Errore di run-time '75':\n\nErrore di accesso al"
                       " percorso/file\n\n/var/games/contarella/contarella.lock: Too many levels"
                       " of symbolic links")
        check_equal(game.wait_exit(), 1, "the exit status after the error box")
        session.check_record(b"", b"", "after a write the keeper refused")
    finally:
        lock.unlink()
        lock.write_bytes(b"")
        os.chown(lock, 0, GAMES)
        lock.chmod(0o660)
        for name, content in kept.items():
            (session.record_dir / name).write_bytes(content)
    log("a write the keeper refused showed the error box and left the pair")


def in_root(root, *args):
    """Runs a command inside the throwaway root; its status and output."""
    done = subprocess.run(["chroot", str(root), *args],
                          env=dict(os.environ, DEBIAN_FRONTEND="noninteractive"),
                          stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                          stderr=subprocess.STDOUT, text=True)
    return done.returncode, done.stdout


def package_status(root):
    status, out = in_root(root, "dpkg-query", "-W", "-f=${db:Status-Status}", "contarella")
    return out if status == 0 else ""


def remove_package(session, root):
    """Removed, then purged: each step takes the program away and leaves the record alone. A
    package without configuration files is gone from dpkg once removed: nothing to purge then."""
    for step in ("remove", "purge"):
        if step == "purge" and package_status(root) in ("", "not-installed"):
            log("nothing of the package is left to purge")
            continue
        status, out = in_root(root, "apt-get", step, "-y", "contarella")
        if status != 0:
            raise Failure(f"apt-get {step} contarella failed: {out[-2000:]}")
        log(f"apt-get {step} contarella")
        for path in ("usr/games/contarella", "usr/lib/games/contarella"):
            if os.path.lexists(root / path):
                raise Failure(f"/{path} is still there after apt-get {step}")
        check_equal(sorted(p.name for p in session.record_dir.iterdir()), MACHINE_FILES,
                    f"the files of the machine's record folder after apt-get {step}")
        session.check_record(b"5\r\n", b"Zeno\r\n", f"after apt-get {step}")


def test(session):
    root = os.environ.get("CONTARELLA_PACKAGE_ROOT")
    if root is None:
        session.record_dir = Path("/") / MACHINE_RECORD
        play_one_question(session, "/" + PROGRAM_FILE)
        return
    root = Path(root)
    session.record_dir = root / MACHINE_RECORD
    play_one_question(session, str(root / PROGRAM_FILE))
    carry_over(session)
    stopped_write(session, root)
    refused_write(session)
    remove_package(session, root)


if __name__ == "__main__":
    e2e.main(test)
