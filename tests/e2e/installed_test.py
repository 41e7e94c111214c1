"""The installed game, started from its launcher /usr/games/contarella as a player would: name,
greeting, one right answer, Exit, the congratulation and the record files it wrote. The package's
autopkgtest runs this on the installed package; the package test runs it in a throwaway root.

Usage: installed_test.py /usr/games/contarella ARTEFACTS_DIR"""

import os
import re

import contarella_e2e as e2e
from contarella_e2e import check_equal, log, wait_for

NAME = "Dora"
# What playing one question leaves in the record folder.
RECORD = {"tavrec2.txt": b"1\r\n", "ntavrec2.txt": f"{NAME}\r\n".encode()}


def play_one_question(session, program_file):
    """Plays one question and leaves; program_file is where the launcher's program must be."""
    game = session.start_game()
    game.answer_box(e2e.APP_TITLE, "Come ti chiami?", ["Return"], typed=NAME)
    exe = os.readlink(f"/proc/{game.process.pid}/exe")
    check_equal(exe, program_file, "the program the launcher runs")
    game.answer_box(e2e.APP_TITLE, f" {NAME} vediamo se sei un vero campione  ", ["Return"])

    main = game.main_frame()
    for record_file in RECORD:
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
    for record_file, content in RECORD.items():
        check_equal((session.record_dir / record_file).read_bytes(), content, record_file)


def test(session):
    play_one_question(session, "/usr/lib/games/contarella/contarella")


if __name__ == "__main__":
    e2e.main(test)
