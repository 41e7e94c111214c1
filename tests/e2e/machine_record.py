"""The machine's record in a throwaway Debian root with the package installed: accounts of the
root write it through the installed record keeper and read it as the game does, and nothing
else can write it. Run as root on this machine by script_package.sh, which made the root in a
private mount namespace; every account is made inside the root.

Usage: machine_record.py ROOT"""

import os
import random
import re
import shutil
import stat
import subprocess
import sys
import time
from pathlib import Path

from contarella_e2e import Failure, check, check_equal

ROOT = Path(sys.argv[1])
FOLDER = "/var/games/contarella"
KEEPER = "/usr/lib/games/contarella/recordkeeper"
MAKER = "/usr/lib/games/contarella/recordfolder"
POOL = ["contarella.lock", "ntavrec2.txt", "ntavrec2.txt.new", "tavrec2.txt", "tavrec2.txt.new"]
RECORDS = ["tavrec2.txt", "ntavrec2.txt"]
ACCOUNTS = ["alice", "bob"]
GAMES = 60
WRITTEN, NOT_BEATEN, REFUSED, FAILED = 0, 1, 2, 3
ELOOP, ENOTDIR = 40, 20
NOT_REGULAR, OTHERS_OWN, OTHERS_MAY_WRITE, MORE_NAMES = -1, -2, -3, -4
RECORD, TEMPORARY, KEPT, FOLDER_NAME = 0, 1, 2, 3
LOCK = 2


def host(path):
    return ROOT / path.lstrip("/")


def in_root(*args, user=None, data=None, timeout=60, stdin=None):
    """Runs a command in the root, as an account of the root when given; status and output."""
    as_account = [f"--userspec={user}:{user}"] if user else []
    done = subprocess.run(["chroot", *as_account, str(ROOT), *args], input=data, timeout=timeout,
                          stdin=stdin if data is None else None, stdout=subprocess.PIPE,
                          stderr=subprocess.STDOUT)
    return done.returncode, done.stdout


def keeper(user, data, args=(), env=()):
    """The keeper as the game runs it: no environment, the request on standard input."""
    return in_root("/usr/bin/env", "-i", *env, KEEPER, *args, user=user, data=data)


def request(score, name):
    return f"{score}\n{name}\n".encode()


def pair():
    return tuple(host(f"{FOLDER}/{name}").read_bytes() for name in RECORDS)


def snapshot(*paths):
    """Every entry under the paths, link or not followed: names, kinds, owners, modes, inodes,
    link counts and contents."""
    seen = []
    for top in paths:
        top = host(top)
        entries = [top] + (sorted(top.rglob("*")) if top.is_dir() and not top.is_symlink() else [])
        for entry in entries:
            if not os.path.lexists(entry):
                continue
            info = entry.lstat()
            content = entry.read_bytes() if stat.S_ISREG(info.st_mode) else (
                os.readlink(entry) if stat.S_ISLNK(info.st_mode) else None)
            seen.append((str(entry.relative_to(ROOT)), info.st_mode, info.st_uid, info.st_gid,
                         info.st_ino, info.st_nlink, content))
    return seen


def check_pool(what):
    """The folder as the install made it: only root's files of the games group, each with one
    name; whatever wrote the record, no account came to own a file there."""
    folder = host(FOLDER)
    check_equal(sorted(os.listdir(folder)), POOL, f"the record folder's files {what}")
    info = folder.lstat()
    check_equal((stat.S_IMODE(info.st_mode), info.st_uid, info.st_gid), (0o2775, 0, GAMES),
                f"the record folder's mode and owners {what}")
    for name in POOL:
        info = (folder / name).lstat()
        mode = 0o660 if name.endswith(".lock") else 0o664
        check(stat.S_ISREG(info.st_mode), f"{name} is no regular file {what}")
        check_equal((stat.S_IMODE(info.st_mode), info.st_uid, info.st_gid, info.st_nlink),
                    (mode, 0, GAMES, 1), f"{name}'s mode, owners and links {what}")


def reset(score=b"", name=b""):
    """The administrator's doing: the folder made afresh, holding the given pair."""
    shutil.rmtree(host(FOLDER), ignore_errors=True)
    status, out = in_root(MAKER, FOLDER)
    check_equal(status, 0, f"{MAKER} {FOLDER}: {out!r}")
    for file, content in zip(RECORDS, (score, name)):
        host(f"{FOLDER}/{file}").write_bytes(content)


def test_installed_folder():
    check_pool("after the install")
    check_equal(pair(), (b"", b""), "the record after the install")
    info = host(KEEPER).lstat()
    check_equal((stat.S_IMODE(info.st_mode), info.st_uid, info.st_gid), (0o2755, 0, GAMES),
                "the keeper's mode and owners")


def test_accounts_see_each_other():
    """One account plays after the other; each reads what the other wrote, as its game does."""
    reset()
    rows = [("alice", 3, "Alice", WRITTEN, ("3", "Alice")),
            ("bob", 5, "Bob", WRITTEN, ("5", "Bob")),
            ("alice", 5, "Alice", NOT_BEATEN, ("5", "Bob")),
            ("alice", 6, "Aliçe", WRITTEN, ("6", "Aliçe"))]
    for user, score, name, status, shown in rows:
        got, out = keeper(user, request(score, name))
        check_equal((got, out), (status, b""), f"{user}'s keeper for {score} {name}")
        expected = tuple(f"{text}\r\n".encode() for text in shown)
        for reader in ACCOUNTS:
            for file, content in zip(RECORDS, expected):
                status_, seen = in_root("/bin/cat", f"{FOLDER}/{file}", user=reader)
                check_equal((status_, seen), (0, content), f"{file} as {reader} reads it")
        check_pool(f"after {user}'s {score}")
    print("PASS: two accounts, one after the other, each see the other's record")


def test_same_moment():
    """Two accounts end their games at once: the higher score is kept with its own name."""
    command = lambda user: ["chroot", f"--userspec={user}:{user}", str(ROOT), "/usr/bin/env",
                            "-i", KEEPER]
    randomness = random.Random(28)
    for round_ in range(20):
        reset()
        low, high = randomness.sample(range(1, 100), 2)
        low, high = min(low, high), max(low, high)
        rows = [("alice", low, "Alice"), ("bob", high, "Bob")]
        randomness.shuffle(rows)
        runs = [subprocess.Popen(command(user), stdin=subprocess.PIPE, stdout=subprocess.PIPE)
                for user, _, _ in rows]
        # Both requests whole in their pipes before either keeper may read its end.
        for run, (_, score, name) in zip(runs, rows):
            run.stdin.write(request(score, name))
        for run in runs:
            run.stdin.close()
        statuses = {user: run.wait(timeout=60) for run, (user, _, _) in zip(runs, rows)}
        check_equal(statuses["bob"], WRITTEN, f"round {round_}: the higher score's keeper")
        check(statuses["alice"] in (WRITTEN, NOT_BEATEN),
              f"round {round_}: the lower score's keeper ended with {statuses['alice']}")
        check_equal(pair(), (f"{high}\r\n".encode(), b"Bob\r\n"), f"round {round_}: the record")
        check_pool(f"in round {round_}")
    print("PASS: two games that end at once keep the higher score")


# Each a shell command an account outside games might try on the record; all must fail.
TRIES = [
    "printf 99 > tavrec2.txt",
    "printf Eve >> ntavrec2.txt",
    "truncate -s 0 tavrec2.txt",
    "chmod 666 tavrec2.txt",
    "chown alice tavrec2.txt",
    "mv tavrec2.txt.new tavrec2.txt",
    "mv tavrec2.txt /tmp/",
    "rm -f ntavrec2.txt",
    "touch planted",
    "ln -s /tmp planted",
    "ln tavrec2.txt.new /tmp/hard",
    "mkfifo planted",
    "cp /etc/hostname tavrec2.txt.new",
    "exec 3<>contarella.lock",
    "exec 3>tavrec2.txt.new",
]


def test_outsider_cannot_write():
    """Before and after the keeper wrote for them, accounts outside games change nothing by any
    way but the keeper."""
    reset(b"7\r\n", b"Ugo\r\n")
    for phase in ("before", "after"):
        if phase == "after":
            check_equal(keeper("alice", request(8, "Alice"))[0], WRITTEN, "alice's keeper")
        for user in ACCOUNTS:
            for attempt in TRIES:
                before = snapshot(FOLDER)
                status, out = in_root("/bin/sh", "-c", f"cd {FOLDER} && {attempt}", user=user)
                check(status != 0, f"{user} could {attempt!r} {phase} a write: {out!r}")
                check_equal(snapshot(FOLDER), before, f"the folder after {user}'s"
                            f" {attempt!r} {phase} a write")
                for left in ("/tmp/hard", "/tmp/tavrec2.txt"):
                    check(not os.path.lexists(host(left)), f"{user}'s {attempt!r} made {left}")
    print(f"PASS: accounts outside games cannot write the record ({len(TRIES)} ways tried)")


EMOJI = "\U0001F600"
# Name, request bytes (or a shell redirection for the standard input), and the refusal.
REFUSALS = [
    ("a name one unit longer than the prompt takes", request(5, "a" * 32768), "name"),
    ("a name of 32768 UTF-16 units in pairs", request(5, EMOJI * 16384), "name"),
    ("a plus sign", b"+5\nx\n", "score"),
    ("a minus sign", b"-5\nx\n", "score"),
    ("a space before the score", b" 5\nx\n", "score"),
    ("a space after the score", b"5 \nx\n", "score"),
    ("a million digits", b"9" * 10**6 + b"\nx\n", "form"),
    ("a leading zero", b"07\nx\n", "score"),
    ("above the 16-bit counter", b"32768\nx\n", "score"),
    ("no score", b"\nx\n", "score"),
    ("a NUL in the score", b"5\0\nx\n", "score"),
    ("a NUL in the name", b"5\na\0b\n", "name"),
    ("a tab in the name", b"5\na\tb\n", "name"),
    ("an escape in the name", b"5\n\x1b[31mred\n", "name"),
    ("a DEL in the name", b"5\na\x7f\n", "name"),
    ("a C1 control in the name", b"5\n\xc2\x9b31m\n", "name"),
    ("a carriage return in the name", b"5\na\rb\n", "name"),
    ("a second line", b"5\nx\ny\n", "name"),
    ("a byte that is no UTF-8", b"5\n\xff\n", "name"),
    ("an overlong slash", b"5\n\xc0\xaf\n", "name"),
    ("a surrogate half", b"5\n\xed\xa0\x80\n", "name"),
    ("no line end after the name", b"5\nx", "form"),
    ("nothing at all", b"", "form"),
    ("a closed standard input", "<&-", "input"),
    ("an endless standard input of zeros", "</dev/zero", "form"),
    ("an endless standard input of digits", "stream", "form"),
    ("a standard input that never ends", "stall", "input"),
    ("an argument", ("--folder", "/tmp"), "arguments"),
    ("a huge environment", ("HUGE",), "environment"),
    ("one variable", ("LANG=it_IT.UTF-8",), "environment"),
]


def run_refused(row):
    label, given, _ = row
    if given == "stream":
        return in_root("/bin/sh", "-c", f"yes 1 | tr -d '\\n' | env -i {KEEPER}", user="alice",
                       timeout=60)
    if given == "stall":
        run = subprocess.Popen(["chroot", "--userspec=alice:alice", str(ROOT), "/usr/bin/env",
                                "-i", KEEPER], stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        run.stdin.write(b"5\n")
        run.stdin.flush()
        out = run.stdout.read()
        status = run.wait(timeout=60)
        run.stdin.close()
        return status, out
    if isinstance(given, str):
        return in_root("/bin/sh", "-c", f"exec env -i {KEEPER} {given}", user="alice")
    if isinstance(given, tuple) and given == ("HUGE",):
        huge = [f"V{i}={'x' * 100000}" for i in range(15)]
        return keeper("alice", request(9, "Eve"), env=huge)
    if isinstance(given, tuple) and "=" in given[0]:
        return keeper("alice", request(9, "Eve"), env=given)
    if isinstance(given, tuple):
        return keeper("alice", request(9, "Eve"), args=given)
    return keeper("alice", given)


def test_refused_inputs():
    reset(b"7\r\n", b"Ugo\r\n")
    for row in REFUSALS:
        before = snapshot(FOLDER)
        started = time.monotonic()
        status, out = run_refused(row)
        check_equal((status, out), (REFUSED, f"refused {row[2]}\n".encode()), row[0])
        check_equal(snapshot(FOLDER), before, f"the folder after {row[0]}")
        print(f"  refused {row[0]} in {time.monotonic() - started:.1f} s")
    # The longest name the prompt gives is taken.
    for label, name in (("32767 units", "a" * 32767), ("32767 units with pairs",
                                                         EMOJI * 16383 + "a")):
        status, out = keeper("alice", request(100 + len(label), name))
        check_equal((status, out), (WRITTEN, b""), f"a name of {label}")
        check_equal(pair()[1], f"{name}\r\n".encode(), f"the name file after {label}")
    check_pool("after the refusals")
    print(f"PASS: the keeper refuses {len(REFUSALS)} odd inputs and changes nothing")


# What an administrator or a member of games might leave in the folder, the keeper's answer
# (code, file, name) and what to undo afterwards. ELSEWHERE is root's file of the games group in
# another folder on the same file system.
ELSEWHERE = "/var/games/elsewhere"


def plant_folder_link():
    os.rename(host(FOLDER), host(FOLDER + ".real"))
    os.symlink(FOLDER + ".real", host(FOLDER))


def unplant_folder_link():
    os.unlink(host(FOLDER))
    os.rename(host(FOLDER + ".real"), host(FOLDER))


def plant_at(name, how):
    def plant():
        path = host(f"{FOLDER}/{name}")
        os.unlink(path)
        target = host(f"{ELSEWHERE}/target")
        if how == "link":
            os.symlink(f"{ELSEWHERE}/target", path)
        elif how == "hard link":
            os.link(target, path)
        elif how == "fifo":
            os.mkfifo(path)
            os.chown(path, 0, GAMES)
            path.chmod(0o664)
        elif how == "account's":
            path.write_bytes(b"")
            os.chown(path, 1000, GAMES)
            path.chmod(0o664)
        elif how == "writable by all":
            path.write_bytes(b"")
            os.chown(path, 0, GAMES)
            path.chmod(0o666)
    return plant


def chmod_games(mode):
    return lambda: host("/var/games").chmod(mode)


PLANTS = [
    ("the folder swapped for a link", plant_folder_link, unplant_folder_link,
     (ENOTDIR, 0, FOLDER_NAME)),
    ("/var/games writable by its group", chmod_games(0o775), chmod_games(0o755),
     (OTHERS_MAY_WRITE, 0, FOLDER_NAME)),
] + [
    (f"{name} replaced by a {how}", plant_at(name, how), None, (code, file, kind))
    for name, file, kind in (("tavrec2.txt", 0, RECORD), ("ntavrec2.txt", 1, RECORD),
                             ("tavrec2.txt.new", 0, TEMPORARY), ("ntavrec2.txt.new", 1, TEMPORARY),
                             ("contarella.lock", LOCK, RECORD))
    for how, code in (("link", ELOOP if file == LOCK else NOT_REGULAR), ("hard link", MORE_NAMES),
                      ("fifo", NOT_REGULAR), ("account's", OTHERS_OWN),
                      ("writable by all", OTHERS_MAY_WRITE))
]


def test_planted():
    host(ELSEWHERE).mkdir(exist_ok=True)
    target = host(f"{ELSEWHERE}/target")
    for label, plant, unplant, expected in PLANTS:
        reset(b"7\r\n", b"Ugo\r\n")
        target.write_bytes(b"kept\r\n")
        os.chown(target, 0, GAMES)
        target.chmod(0o664)
        plant()
        try:
            before = snapshot(FOLDER, FOLDER + ".real", ELSEWHERE, "/var/games")
            status, out = keeper("alice", request(9, "Eve"))
            first = tuple(int(field) for field in out.split(b"\n")[0].split())
            check_equal((status, first), (FAILED, expected), label)
            check_equal(snapshot(FOLDER, FOLDER + ".real", ELSEWHERE, "/var/games"), before,
                        f"the files after {label}")
        finally:
            if unplant:
                unplant()
    shutil.rmtree(host(ELSEWHERE))
    print(f"PASS: the keeper refuses {len(PLANTS)} planted folders and files, changing nothing")


# The faults injected into each call of the write, as the game's own write is tested.
FAULTS = ["SIGKILL", "EIO", "ENOSPC", "EACCES", "EROFS", "EINTR"]
OLD = (b"3\r\n", b"Ugo\r\n")
NEW = (b"8\r\n", b"Anna\r\n")


def put_old_pair():
    """The old pair back in place, in the very files: the administrator's way, not the keeper's."""
    reset(*OLD)


def traced(strace_args, log):
    return in_root("/usr/bin/env", "-i", "/usr/bin/strace", "-u", "alice", "-o", log,
                   *strace_args, KEEPER, data=request(8, "Anna"), timeout=120)


# What a write of 5 and "Bea" over the old pair leaves when it is killed between its renames.
STOPPED = (b"5\r\n", OLD[1])


def plant(stopped):
    """The old pair, or what a write killed between its two renames left over it."""
    put_old_pair()
    if not stopped:
        return
    status, out = in_root("/usr/bin/env", "-i", "/usr/bin/strace", "-u", "alice", "-o",
                          "/tmp/stop.strace", "-e", "trace=renameat", "-e",
                          "inject=renameat:signal=SIGKILL:when=2", KEEPER,
                          data=request(5, "Bea"), timeout=120)
    check_equal(pair(), STOPPED, f"the pair after a write killed between its renames ({out!r})")


def write_section_calls(stopped):
    """The calls of a plain traced write, over the old pair or over a stopped write, between
    the group's raising and its drop for good."""
    plant(stopped)
    status, out = traced(["-e", "trace=all"], "/tmp/keeper.strace")
    check_equal(status, WRITTEN, f"a plain traced write: {out!r}")
    check_equal(pair(), NEW, "the pair after a plain traced write")
    calls, seen, inside = [], {}, False
    for line in host("/tmp/keeper.strace").read_text(errors="replace").splitlines():
        match = re.match(r"(\w+)\(", line)
        if not match:
            continue
        name = match.group(1)
        seen[name] = seen.get(name, 0) + 1
        # The second raises the group for the write, the third drops it for good.
        if name == "setresgid" and seen[name] == 2:
            inside = True
        if inside:
            calls.append((name, seen[name], line[:120]))
        if name == "setresgid" and seen[name] == 3:
            inside = False
    check(len(calls) > 20, f"a plain traced write made only {len(calls)} calls with the group")
    return calls


def test_faults():
    """Each call of the keeper's write, over the old pair and over a write killed between its
    renames, stopped by a kill or failed with an error in turn: the pair on disk is then the
    old one or the new one (or what the killed write left, not yet put right; a kill before
    the last rename leaves the new score beside the old name, the one call no two-file write
    can close), and the next game's keeper writes its own whole."""
    status, out = in_root("/usr/bin/strace", "-o", "/dev/null", "/bin/true")
    check_equal(status, 0, f"strace in the root: {out!r}")
    runs = 0
    for stopped in (False, True):
        calls = write_section_calls(stopped)
        # The rename that puts the last file of the pair in place.
        last_rename = calls.index(next(call for call in calls if re.search(
            r'^renameat\(\d+, "ntavrec2\.txt\.new", \d+, "ntavrec2\.txt"\)', call[2])))
        for index, (name, ordinal, line) in enumerate(calls):
            for fault in FAULTS:
                plant(stopped)
                kill = fault == "SIGKILL"
                action = f"signal={fault}" if kill else f"error={fault}"
                status, out = traced(["-e", f"trace={name}", "-e",
                                      f"inject={name}:{action}:when={ordinal}"],
                                     "/tmp/fault.strace")
                runs += 1
                row = (f"{fault} at {name} #{ordinal} ({line})"
                       + (" after a stopped write" if stopped else ""))
                allowed = [OLD, NEW] + ([STOPPED] if stopped else []) + (
                    [(NEW[0], OLD[1])] if kill and index == last_rename else [])
                check(pair() in allowed, f"{row}: the pair is {pair()!r}")
                if status == WRITTEN:
                    check_equal(pair(), NEW, f"{row}: the pair after a write said done")
                elif not kill:
                    check(status in (NOT_BEATEN, FAILED), f"{row}: the keeper ended with {status}")
                if fault == "EINTR" and name not in ("setresgid", "getresgid"):
                    check_equal((status, pair()), (WRITTEN, NEW), f"{row}: a call made again")
                # Whatever was left, the next game's keeper writes its record over it, whole.
                status, out = keeper("bob", request(9, "Ada"))
                check_equal((status, out), (WRITTEN, b""), f"{row}: the next write")
                check_equal(pair(), (b"9\r\n", b"Ada\r\n"), f"{row}: the next write's pair")
                check_pool(f"after {row} and the next write")
    print(f"PASS: {runs} faults in each call of the keeper's write, over the old pair and over a"
          " stopped write, each leave a whole pair, and the next write works")


def main():
    for user in ACCOUNTS:
        status, out = in_root("useradd", "--create-home", user)
        check(status == 0, f"useradd {user} in the root: {out!r}")
    status, out = in_root("apt-get", "install", "-y", "--no-install-recommends", "strace",
                          timeout=600)
    check_equal(status, 0, f"apt-get install strace in the root: {out[-2000:]!r}")
    tests = [test_installed_folder, test_accounts_see_each_other, test_outsider_cannot_write,
             test_refused_inputs, test_planted, test_same_moment, test_faults]
    try:
        for test in tests:
            test()
    except (Failure, subprocess.TimeoutExpired) as failure:
        print(f"FAIL: {test.__name__}: {failure}", flush=True)
        return 1
    finally:
        # The package test goes on with the folder as the install left it.
        reset()
    return 0


if __name__ == "__main__":
    sys.exit(main())
