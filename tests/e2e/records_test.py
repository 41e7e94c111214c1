"""The record files against two games and against another account, on the real program.

Two games that both started with no record end one after the other, the better first: the
second, whose 2 right answers beat the record it was shown, finds the 3 on disk when it comes to
write, writes nothing and ends as a game that did not beat the record. Then, run as root, a
record folder that belongs to another account is refused at start with the error box naming it,
and nothing is made in it."""

import os
import shutil

import contarella_e2e as e2e
from contarella_e2e import check_equal, log
from game_test import answer, expect_verdict, read_question, start

NOBODY = 65534


def play(game, name, right):
    """Starts a game and answers right questions right; the game then waits on its next
    question."""
    start(game, name)
    for count in range(1, right + 1):
        answer(game, read_question(game))
        expect_verdict(game, f"Esatto! {name} sei forte!", (count, 0, count))
        game.session.key("Return")
        game.wait_text("lblMessage", "")


def test(session):
    record_dir = session.record_dir
    alpha = session.start_game()
    play(alpha, "Alpha", 2)
    alpha_window = alpha.x_window(e2e.MAIN_TITLE)
    beta = session.start_game()
    play(beta, "Beta", 3)
    check_equal(alpha.text_of("lblpunti"), "", "the record Alpha was shown")
    check_equal(beta.text_of("lblpunti"), "", "the record Beta was shown")

    session.key("alt+x")
    box = beta.dialog(e2e.APP_TITLE, "Ok! Ho registrato il tuo record: C A M P I O N E")
    beta.wait_keyboard(box, e2e.APP_TITLE)
    session.key("Return")
    check_equal(beta.wait_exit(), 0, "Beta's exit status")
    check_equal((record_dir / "tavrec2.txt").read_bytes(), b"3\r\n", "the score after Beta")

    # Alpha still shows no record, and its 2 beat that; the files hold 3 by now.
    alpha.activate(alpha_window)
    check_equal(alpha.exit_at_once(), 0, "Alpha's exit status, without a congratulation")
    check_equal((record_dir / "tavrec2.txt").read_bytes(), b"3\r\n", "the score after Alpha")
    check_equal((record_dir / "ntavrec2.txt").read_bytes(), b"Beta\r\n", "the name after Alpha")
    check_equal(sorted(os.listdir(record_dir)), ["ntavrec2.txt", "tavrec2.txt"],
                "the record folder after both games")

    if os.geteuid() != 0:
        log("not root: the folder of another account is not planted")
        return
    # A record folder that another account made for the game: refused, with the box naming it.
    shutil.rmtree(record_dir)
    record_dir.mkdir(mode=0o755)
    os.chown(record_dir, NOBODY, NOBODY)
    game = session.start_game()
    game.answer_box(e2e.APP_TITLE, "Come ti chiami?", ["Return"], typed="Root")
    game.answer_box(e2e.APP_TITLE, " Root vediamo se sei un vero campione  ", ["Return"])
    box = game.dialog(e2e.APP_TITLE, "Errore di run-time '70':\n\nAutorizzazione negata\n\n"
                      f"{record_dir}: Owned by another user")
    game.wait_keyboard(box, e2e.APP_TITLE)
    session.key("Return")
    check_equal(game.wait_exit(), 1, "the exit status after the error box")
    check_equal(os.listdir(record_dir), [], "the folder of another account")


if __name__ == "__main__":
    e2e.main(test)
