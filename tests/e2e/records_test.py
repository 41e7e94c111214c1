"""The record files against two games and against another account, on the real program.

Two games that both started with no record end one after the other, the better first: the
second, whose 2 right answers beat the record it was shown, finds the 3 on disk when it comes to
write, writes nothing and ends as a game that did not beat the record. A full folder under a
backup's name lets the game start and stops only its write, naming it. Then, run as root, a
record folder that belongs to another account is refused at start with the error box naming it,
and nothing is made in it."""

import os
import shutil

import contarella_e2e as e2e
from contarella_e2e import check_equal, log, right_verdict

NOBODY = 65534


def play(game, name, right):
    """Starts a game and answers right questions right; the game then waits on its next
    question."""
    game.start(name)
    play_on(game, name, right)


def play_on(game, name, right):
    for count in range(1, right + 1):
        game.answer(game.read_question())
        game.expect_verdict(right_verdict(name), (count, 0, count))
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
    beta.close_box(e2e.APP_TITLE, e2e.CONGRATULATION)
    check_equal(beta.wait_exit(), 0, "Beta's exit status")
    check_equal((record_dir / "tavrec2.txt").read_bytes(), b"3\r\n", "the score after Beta")

    # Alpha still shows no record, and its 2 beat that; the files hold 3 by now.
    alpha.activate(alpha_window)
    check_equal(alpha.exit_at_once(), 0, "Alpha's exit status, without a congratulation")
    session.check_record(b"3\r\n", b"Beta\r\n", "after Alpha")
    check_equal(sorted(os.listdir(record_dir)), ["ntavrec2.txt", "tavrec2.txt"],
                "the record folder after both games")

    # A folder with something in it under the score's backup name: the game starts and shows
    # the record; only the write, which needs that name, stops there and names it.
    backup = record_dir / "tavrec2.txt.old"
    backup.mkdir()
    (backup / "inside").write_bytes(b"x")
    game = session.start_game()
    game.start("Carla")
    game.wait_text("lblpunti", "3\r\n")
    game.wait_text("lblnome", "Beta\r\n")
    play_on(game, "Carla", 4)
    game.wait_keyboard(game.main_frame(), e2e.MAIN_TITLE)
    session.key("alt+x")
    game.close_box(e2e.APP_TITLE, "Errore di run-time '75':\n\nErrore di accesso al percorso/file"
                   f"\n\n{backup}: Directory not empty")
    check_equal(game.wait_exit(), 1, "the exit status after the error box")
    check_equal((record_dir / "tavrec2.txt").read_bytes(), b"3\r\n", "the score kept")
    check_equal(sorted(os.listdir(backup)), ["inside"], "the folder under the backup name")
    shutil.rmtree(backup)

    if os.geteuid() != 0:
        log("not root: the folder of another account is not planted")
        return
    # A record folder that another account made for the game: refused, with the box naming it.
    shutil.rmtree(record_dir)
    record_dir.mkdir(mode=0o755)
    os.chown(record_dir, NOBODY, NOBODY)
    game = session.start_game()
    game.give_name("Root")
    game.close_greeting("Root")
    game.close_box(e2e.APP_TITLE, "Errore di run-time '70':\n\nAutorizzazione negata\n\n"
                   f"{record_dir}: Owned by another user")
    check_equal(game.wait_exit(), 1, "the exit status after the error box")
    check_equal(os.listdir(record_dir), [], "the folder of another account")


if __name__ == "__main__":
    e2e.main(test)
