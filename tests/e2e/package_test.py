"""The installed program in a throwaway Debian root, started from its /usr/games/contarella:
name, greeting, one right answer, Exit, the congratulation, and the record files, which removing
and purging the package leave alone.

PROGRAM starts the root's launcher through chroot (keeping its process id); the root is named by
CONTARELLA_PACKAGE_ROOT, and the root's /tmp is this machine's, so the private home, the X server
and the session buses of the harness are the same on both sides."""

import os
import re
import subprocess
from pathlib import Path

import contarella_e2e as e2e
from contarella_e2e import Failure, check_equal, log, wait_for

NAME = "Dora"
ROOT = Path(os.environ["CONTARELLA_PACKAGE_ROOT"])


def in_root(*args):
    """Runs a command inside the throwaway root; its status and output."""
    done = subprocess.run(["chroot", str(ROOT), *args],
                          env=dict(os.environ, DEBIAN_FRONTEND="noninteractive"),
                          stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                          stderr=subprocess.STDOUT, text=True)
    return done.returncode, done.stdout


def package_status():
    status, out = in_root("dpkg-query", "-W", "-f=${db:Status-Status}", "contarella")
    return out if status == 0 else ""


def test(session):
    game = session.start_game()
    game.answer_box(e2e.APP_TITLE, "Come ti chiami?", ["Return"], typed=NAME)
    exe = os.readlink(f"/proc/{game.process.pid}/exe")
    check_equal(exe, str(ROOT / "usr/lib/games/contarella/contarella"),
                "the program the launcher runs")
    game.answer_box(e2e.APP_TITLE, f" {NAME} vediamo se sei un vero campione  ", ["Return"])

    main = game.main_frame()
    for record_file in ("tavrec2.txt", "ntavrec2.txt"):
        check_equal((session.record_dir / record_file).read_bytes(), b"",
                    f"{record_file} at the first start")
    game.wait_text("lblNum1", "2")
    product = 2 * int(game.wait_text("lblNum2", re.compile(r"[0-9]")))
    wait_for("txtAnswer to have the focus", lambda: game.has_focus("txtAnswer"))
    session.type_text(str(product))
    game.wait_text("txtAnswer", str(product), timeout=5)
    session.key("Return")
    game.wait_text("lblMessage", f"Esatto! {NAME} sei forte!")
    for name, count in (("lblScore", "1"), ("lblScore1", "0"), ("lblScore2", "1")):
        game.wait_text(name, count)
    log(f"answered {product}: right")

    game.wait_keyboard(main, e2e.MAIN_TITLE)
    session.key("alt+x")
    box = game.dialog(e2e.APP_TITLE, "Ok! Ho registrato il tuo record: C A M P I O N E")
    game.wait_keyboard(box, e2e.APP_TITLE)
    session.key("Return")
    check_equal(game.wait_exit(), 0, "exit status after the congratulation")
    record = {"tavrec2.txt": b"1\r\n", "ntavrec2.txt": f"{NAME}\r\n".encode()}
    for record_file, content in record.items():
        check_equal((session.record_dir / record_file).read_bytes(), content, record_file)

    # Removed, then purged: each step takes the program away and leaves the record alone. A
    # package without configuration files is gone from dpkg once removed: nothing to purge then.
    for step in ("remove", "purge"):
        if step == "purge" and package_status() in ("", "not-installed"):
            log("nothing of the package is left to purge")
            continue
        status, out = in_root("apt-get", step, "-y", "contarella")
        if status != 0:
            raise Failure(f"apt-get {step} contarella failed: {out[-2000:]}")
        log(f"apt-get {step} contarella")
        for path in ("usr/games/contarella", "usr/lib/games/contarella"):
            if os.path.lexists(ROOT / path):
                raise Failure(f"/{path} is still there after apt-get {step}")
        check_equal(sorted(p.name for p in session.record_dir.iterdir()), sorted(record),
                    f"the files of the record folder after apt-get {step}")
        for record_file, content in record.items():
            check_equal((session.record_dir / record_file).read_bytes(), content,
                        f"{record_file} after apt-get {step}")


if __name__ == "__main__":
    e2e.main(test)
