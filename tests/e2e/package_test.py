"""The installed program in a throwaway Debian root: one question played from its launcher (see
installed_test.py), then the package removed and purged, which leave the record files alone.

PROGRAM starts the root's launcher through chroot (keeping its process id); the root is named by
CONTARELLA_PACKAGE_ROOT, and the root's /tmp is this machine's, so the private home, the X server
and the session buses of the harness are the same on both sides."""

import os
import subprocess
from pathlib import Path

import contarella_e2e as e2e
from contarella_e2e import Failure, check_equal, log
from installed_test import RECORD, play_one_question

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
    play_one_question(session, str(ROOT / "usr/lib/games/contarella/contarella"))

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
        check_equal(sorted(p.name for p in session.record_dir.iterdir()), sorted(RECORD),
                    f"the files of the record folder after apt-get {step}")
        for record_file, content in RECORD.items():
            check_equal((session.record_dir / record_file).read_bytes(), content,
                        f"{record_file} after apt-get {step}")


if __name__ == "__main__":
    e2e.main(test)
