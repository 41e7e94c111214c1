"""The installed game, started from its launcher as a player would: name, greeting, one right
answer, Exit, the congratulation and the record files it wrote.

The package's autopkgtest runs this on the installed package, with /usr/games/contarella as
PROGRAM. The package test runs it in a throwaway Debian root named by CONTARELLA_PACKAGE_ROOT,
with a PROGRAM that starts the root's launcher through chroot (keeping its process id), and then
removes and purges the package, which leave the record files alone. The root's /tmp is this
machine's, so the private home, the X server and the session buses of the harness are the same
on both sides.

Usage: installed_test.py PROGRAM ARTEFACTS_DIR"""

import os
import subprocess
from pathlib import Path

import contarella_e2e as e2e
from contarella_e2e import Failure, check_equal, log, right_verdict

NAME = "Dora"
# What playing one question leaves in the record folder.
RECORD = {e2e.SCORE_FILE: b"1\r\n", e2e.NAME_FILE: f"{NAME}\r\n".encode()}
PROGRAM_FILE = "usr/lib/games/contarella/contarella"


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
        check_equal(sorted(p.name for p in session.record_dir.iterdir()), sorted(RECORD),
                    f"the files of the record folder after apt-get {step}")
        session.check_record(RECORD[e2e.SCORE_FILE], RECORD[e2e.NAME_FILE],
                             f"after apt-get {step}")


def test(session):
    root = os.environ.get("CONTARELLA_PACKAGE_ROOT")
    if root is None:
        play_one_question(session, "/" + PROGRAM_FILE)
        return
    root = Path(root)
    play_one_question(session, str(root / PROGRAM_FILE))
    remove_package(session, root)


if __name__ == "__main__":
    e2e.main(test)
