"""The record files against two games and against another account, on the real program.

Two games that both started with no record end one after the other, the better first: the
second, whose 2 right answers beat the record it was shown, finds the 3 on disk when it comes to
write, writes nothing and ends as a game that did not beat the record. A full folder under a
backup's name lets the game start and stops only its write, naming it. A hard link left at a
temporary's name is never written through, nor waited on when both temporaries are one file. A
write stopped between its renames whose repair fails shows the whole old pair. A record folder
whose name is not UTF-8 is the one written. Under a Latin-1 locale the name file is Latin-1 both
ways. Then, run as root, a record folder that belongs to another account is refused at start
with the error box naming it, and nothing is made in it; and a home of the player's own private
group (the account lists of a mount namespace of the game's own) plays, while one whose group
has another member is refused."""

import os
import shutil
import subprocess
from pathlib import Path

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


def start_with(session, program=None, **env):
    """Starts a game with its own program (a launcher) or variables; None takes one away."""
    saved = session.program, dict(session.program_env)
    try:
        if program:
            session.program = Path(program)
        for key, value in env.items():
            if value is None:
                session.program_env.pop(key, None)
            else:
                session.program_env[key] = value
        return session.start_game()
    finally:
        session.program, session.program_env = saved


def beat(game, name, right, record_dir):
    """Plays right answers and exits with the congratulation; the files' bytes then."""
    play(game, name, right)
    game.wait_keyboard(game.main_frame(), e2e.MAIN_TITLE)
    game.session.key("alt+x")
    game.close_box(e2e.APP_TITLE, e2e.CONGRATULATION)
    check_equal(game.wait_exit(), 0, f"{name}'s exit status")
    return pair_in(record_dir)


def pair_in(record_dir):
    """The two files' bytes, None for one that is not there."""
    files = (record_dir / "tavrec2.txt", record_dir / "ntavrec2.txt")
    return tuple(path.read_bytes() if path.is_file() else None for path in files)


def hard_links(session):
    """A hard link at a temporary's name to another file of the player's: that file keeps its
    bytes. Both temporaries one file: Exit still writes and ends."""
    record_dir = session.record_dir
    homework = session.root / "home" / "compiti.txt"
    homework.write_bytes(b"2 x 3 = 6\n")
    session.plant_record(0, "Ugo")
    os.link(homework, record_dir / "tavrec2.txt.new")
    check_equal(beat(session.start_game(), "Dora", 1, record_dir), (b"1\r\n", b"Dora\r\n"),
                "the pair after a hard link at the score's temporary")
    check_equal(homework.read_bytes(), b"2 x 3 = 6\n", "the file the link led to")
    check_equal(os.stat(homework).st_nlink, 1, "the links of that file")
    (record_dir / "ntavrec2.txt.new").write_bytes(b"")
    os.link(record_dir / "ntavrec2.txt.new", record_dir / "tavrec2.txt.new")
    check_equal(beat(session.start_game(), "Elsa", 2, record_dir), (b"2\r\n", b"Elsa\r\n"),
                "the pair after both temporaries were one file")
    check_equal(sorted(os.listdir(record_dir)), ["ntavrec2.txt", "tavrec2.txt"],
                "the record folder after the hard links")


def failed_repair(session):
    """A write of 5 and Bea stopped between its renames over 3 and Beta, and a full folder at the
    score's temporary that keeps the next start from putting it right: that start shows 3 and
    Beta, and the one after, the folder gone, puts them back."""
    record_dir = session.record_dir
    session.plant_record(3, "Beta")
    os.link(record_dir / "tavrec2.txt", record_dir / "tavrec2.txt.old")
    os.link(record_dir / "ntavrec2.txt", record_dir / "ntavrec2.txt.old")
    (record_dir / "tavrec2.txt.new").write_bytes(b"5\r\n")
    os.replace(record_dir / "tavrec2.txt.new", record_dir / "tavrec2.txt")
    blocker = record_dir / "tavrec2.txt.new"
    blocker.mkdir()
    (blocker / "inside").write_bytes(b"x")
    for blocked in (True, False):
        game = session.start_game()
        game.start("Fabio")
        game.wait_text("lblpunti", "3\r\n")
        game.wait_text("lblnome", "Beta\r\n")
        check_equal(game.exit_at_once(), 0, "the exit status without a record")
        shutil.rmtree(blocker, ignore_errors=True)
    session.check_record(b"3\r\n", b"Beta\r\n", "once the repair could run")
    check_equal(sorted(os.listdir(record_dir)), ["ntavrec2.txt", "tavrec2.txt"],
                "the record folder once the repair could run")


def unusual_folder_names(session):
    """A data folder, and then a home, whose names hold a Latin-1 byte: the record lands there,
    under that very name."""
    raw = os.fsencode(session.root) + b"/caf\xe9"
    os.mkdir(raw, 0o700)
    game = start_with(session, XDG_DATA_HOME=os.fsdecode(raw))
    records = Path(os.fsdecode(raw + b"/contarella"))
    check_equal(beat(game, "Gino", 1, records), (b"1\r\n", b"Gino\r\n"),
                "the pair in the data folder named with a Latin-1 byte")
    home = os.fsencode(session.root) + b"/Nicol\xf2"
    os.mkdir(home, 0o700)
    game = start_with(session, HOME=os.fsdecode(home), XDG_DATA_HOME=None)
    records = Path(os.fsdecode(home + b"/.local/share/contarella"))
    check_equal(beat(game, "Ivo", 1, records), (b"1\r\n", b"Ivo\r\n"),
                "the pair in the home named with a Latin-1 byte")
    check_equal(sorted(os.listdir(os.fsencode(session.root))).count(b"caf\xef\xbf\xbd"), 0,
                "folders named with a replacement character")


def latin1_locale(session):
    """Under it_IT.ISO-8859-1 (a locale of the test's own, LOCPATH) the name file's Latin-1
    shows as meant, and a typed name is written in Latin-1."""
    locales = session.root / "locales"
    locales.mkdir()
    made = subprocess.run(["localedef", "-i", "it_IT", "-f", "ISO-8859-1",
                           str(locales / "it_IT.ISO-8859-1")], stdin=subprocess.DEVNULL,
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    check_equal(made.returncode, 0, f"localedef's status (package locales): {made.stdout}")
    record_dir = session.record_dir
    record_dir.mkdir(parents=True, exist_ok=True)
    (record_dir / "tavrec2.txt").write_bytes(b"")
    (record_dir / "ntavrec2.txt").write_bytes(b"Nicol\xf2\r\n")
    game = start_with(session, LC_ALL="it_IT.ISO-8859-1", LANG="it_IT.ISO-8859-1",
                      LOCPATH=str(locales))
    game.start("Niccolò")
    game.wait_text("lblnome", "Nicolò\r\n")
    play_on(game, "Niccolò", 1)
    game.wait_keyboard(game.main_frame(), e2e.MAIN_TITLE)
    session.key("alt+x")
    game.close_box(e2e.APP_TITLE, e2e.CONGRATULATION)
    check_equal(game.wait_exit(), 0, "the exit status under the Latin-1 locale")
    session.check_record(b"1\r\n", b"Niccol\xf2\r\n", "under the Latin-1 locale")


def private_group_home(session):
    """useradd -U, a home 2775 and umask 002, with root as the player: a mount namespace of the
    game's own holds account lists in which root's own group has no other member, and the home
    plays; a group that another account is in is refused, naming the home."""
    probe = subprocess.run(["unshare", "--mount", "--propagation", "private", "true"],
                           stdin=subprocess.DEVNULL, capture_output=True, text=True)
    if probe.returncode != 0:
        log(f"no mount namespace here ({probe.stderr.strip()}): the private-group home is not played")
        return
    home = session.root / "kid"
    for folder in (home, home / ".local", home / ".local" / "share"):
        folder.mkdir(mode=0o775)
        os.chmod(folder, 0o2775)
    passwd = session.root / "passwd"
    passwd.write_text("root:x:0:0:root:/root:/bin/sh\nugo:x:4243:4243::/nonexistent:/bin/sh\n")
    launcher = session.root / "in-private-lists"
    launcher.write_text("#!/bin/sh\n"
                        "exec unshare --mount --propagation private sh -c '"
                        f"mount --bind {passwd} /etc/passwd && "
                        f"mount --bind {session.root}/group /etc/group && umask 002 && "
                        f"exec \"$0\"' {session.program}\n")
    launcher.chmod(0o755)
    records = home / ".local" / "share" / "contarella"
    for members, plays in (("", True), ("ugo", False)):
        (session.root / "group").write_text(f"root:x:0:{members}\nugo:x:4243:\n")
        game = start_with(session, program=launcher, HOME=str(home), XDG_DATA_HOME=None)
        if plays:
            check_equal(beat(game, "Kid", 1, records), (b"1\r\n", b"Kid\r\n"),
                        "the pair in the private-group home")
            continue
        game.give_name("Kid")
        game.close_greeting("Kid")
        game.close_box(e2e.APP_TITLE, "Errore di run-time '70':\n\nAutorizzazione negata\n\n"
                       f"{home}: Writable by other users")
        check_equal(game.wait_exit(), 1, "the exit status in a home another may write")
    check_equal(pair_in(records), (b"1\r\n", b"Kid\r\n"), "the pair after the refused start")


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

    for part in (hard_links, failed_repair, unusual_folder_names, latin1_locale):
        shutil.rmtree(record_dir, ignore_errors=True)
        part(session)
    shutil.rmtree(record_dir, ignore_errors=True)

    if os.geteuid() != 0:
        log("not root: the folder of another account is not planted")
        return
    # A record folder that another account made for the game: refused, with the box naming it.
    shutil.rmtree(record_dir, ignore_errors=True)
    record_dir.mkdir(mode=0o755)
    os.chown(record_dir, NOBODY, NOBODY)
    game = session.start_game()
    game.give_name("Root")
    game.close_greeting("Root")
    game.close_box(e2e.APP_TITLE, "Errore di run-time '70':\n\nAutorizzazione negata\n\n"
                   f"{record_dir}: Owned by another user")
    check_equal(game.wait_exit(), 1, "the exit status after the error box")
    check_equal(os.listdir(record_dir), [], "the folder of another account")
    private_group_home(session)


if __name__ == "__main__":
    e2e.main(test)
