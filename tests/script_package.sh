#!/bin/bash
# Builds the Debian package from a copy of the source tree with dpkg-buildpackage, checks its
# control fields, contents and hardening, and runs lintian on it, which must report no error and
# no warning. As root it then installs the package with apt, plays one question with the
# installed program under Xvfb and openbox, purges the package and checks that nothing of it is
# left but the player's record. Without root it stops after lintian and reports a skip (77).
# Usage: script_package.sh PROGRAM BUILD_DIR
set -euo pipefail

build=$(readlink -f "$2")
tests_dir=$(readlink -f "$(dirname "$0")")
source_dir=$(readlink -f "$tests_dir/..")
app_id=it.contarella.Contarella
skip=77

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

for tool in dpkg-buildpackage dpkg-parsechangelog dh lintian dpkg dpkg-deb readelf; do
    command -v "$tool" >/dev/null || fail "$tool is missing (dpkg-dev, debhelper, lintian, binutils)"
done

tmp=$(mktemp -d)
apt_get() {
    # Another apt or dpkg run may hold the lock for a while; wait for it rather than fail.
    DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=300 "$@"
}
package_status() { dpkg-query -W -f='${db:Status-Status}' contarella 2>/dev/null || true; }
we_installed=no
cleanup() {
    if [[ "$we_installed" == yes && -n "$(package_status)" &&
        "$(package_status)" != not-installed ]]; then
        apt_get purge -y contarella >"$tmp/cleanup-purge.log" 2>&1 ||
            echo "could not remove the package contarella: $(tail -5 "$tmp/cleanup-purge.log")" >&2
    fi
    rm -rf "$tmp"
}
trap cleanup EXIT

# dpkg-buildpackage writes its products beside the tree and its build files inside it: it works
# on a copy, so the checkout stays clean and other tests may run meanwhile. The copy holds what
# git would commit now: tracked files as they are in the working tree, and new unignored ones.
copy=$tmp/src/contarella
mkdir -p "$copy"
if git -C "$source_dir" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    (cd "$source_dir" && git ls-files -z --cached --others --exclude-standard |
        while IFS= read -r -d '' file; do
            [[ -e "$file" || -L "$file" ]] && printf '%s\0' "$file"
        done | tar --null -T - -cf -) | tar -xf - -C "$copy"
else
    (cd "$source_dir" && tar --exclude='./build*' --exclude=./.git --exclude=./obj-\* -cf - .) |
        tar -xf - -C "$copy"
fi
[[ -x "$copy/debian/rules" ]] || fail "the source tree has no executable debian/rules"

jobs=$(nproc 2>/dev/null || echo 2)
((jobs <= 4)) || jobs=4
(cd "$copy" && dpkg-buildpackage -b -us -uc -j"$jobs") >"$tmp/build.log" 2>&1 ||
    fail "dpkg-buildpackage failed: $(tail -30 "$tmp/build.log")"

version=$(dpkg-parsechangelog -l "$copy/debian/changelog" -S Version)
project_version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
[[ "$version" == "$project_version" ]] ||
    fail "debian/changelog is at version '$version' but the project at '$project_version'"
arch=$(dpkg --print-architecture)
deb=$tmp/src/contarella_${version}_${arch}.deb
[[ -f "$deb" ]] || fail "dpkg-buildpackage made no $(basename "$deb"); it made: $(ls "$tmp/src")"

# The build used Debian's hardening flags and left the tests and benchmarks out.
for flag in -D_FORTIFY_SOURCE=2 -fstack-protector-strong -Wl,-z,now -Wl,-z,relro; do
    grep -qe "$flag" "$tmp/build.log" || fail "the compiler was never given $flag"
done
grep -q -e '-DCMAKE_BUILD_TYPE=None' "$tmp/build.log" ||
    fail "the build was not configured by debhelper (no -DCMAKE_BUILD_TYPE=None)"
for part in tests bench; do
    [[ ! -e "$copy/obj-$(dpkg-architecture -qDEB_HOST_GNU_TYPE)/$part" ]] ||
        fail "the package build configured $part/"
done

field() { dpkg-deb -f "$deb" "$1"; }
check_field() {
    [[ "$(field "$1")" == "$2" ]] || fail "the package's $1 is '$(field "$1")', not '$2'"
}
check_field Package contarella
check_field Version "$version"
check_field Architecture "$arch"
check_field Section games
check_field Priority optional
[[ "$(field Maintainer)" =~ ^[^\<]+\ \<[^@\>]+@[^\>]+\>$ ]] ||
    fail "the package's Maintainer '$(field Maintainer)' is not 'Name <address>'"
description=$(field Description)
[[ -n "$(head -1 <<<"$description")" && $(wc -l <<<"$description") -ge 3 ]] ||
    fail "the package's Description lacks a summary line or a long description: $description"

# What the program loads at run time (platform plugin, sound backend, fonts, SVG) and what
# dpkg-shlibdeps finds in its links.
depends=$(field Depends | tr ',|' '\n' | sed 's/(.*//; s/[[:space:]]//g' | sort -u)
for package in qt6-qpa-plugins libqt6svg6 libcanberra-pulse fonts-liberation \
    libqt6widgets6 libqt6gui6 libqt6core6 libcanberra0 libc6; do
    grep -qx "$package" <<<"$depends" ||
        fail "the package does not depend on $package; Depends: $(field Depends)"
done

# Exactly these files, where Debian puts a game: the command in /usr/games, the program with its
# cues in /usr/lib/games/contarella; no test program, no build leftovers.
expected=$(sort <<EOF
usr/games/contarella
usr/lib/games/contarella/contarella
usr/lib/games/contarella/suoni/Esatto.wav
usr/lib/games/contarella/suoni/no.wav
usr/share/applications/$app_id.desktop
usr/share/doc/contarella/changelog.gz
usr/share/doc/contarella/copyright
usr/share/icons/hicolor/scalable/apps/$app_id.svg
usr/share/man/it/man6/contarella.6.gz
usr/share/man/man6/contarella.6.gz
usr/share/metainfo/$app_id.metainfo.xml
EOF
)
dpkg-deb -x "$deb" "$tmp/unpacked"
contents=$(cd "$tmp/unpacked" && find . \( -type f -o -type l \) -printf '%P\n' | sort)
[[ "$contents" == "$expected" ]] ||
    fail "the package's files differ from the expected ones:
$(diff <(echo "$expected") <(echo "$contents") || true)"

program=$tmp/unpacked/usr/lib/games/contarella/contarella
sections=$(readelf -S -W "$program")
! grep -q -e '\.debug_' -e '\.comment' <<<"$sections" ||
    fail "the packaged program keeps debugging or comment sections"
readelf -d "$program" | grep -q 'FLAGS.*BIND_NOW' || fail "the packaged program is not bound now"
readelf -h "$program" | grep -q 'DYN' || fail "the packaged program is not position-independent"
readelf -l -W "$program" | grep -q GNU_RELRO || fail "the packaged program has no RELRO segment"

# The English manual page names the game in section 6; the Italian one is the Italian text.
for page in man6 it/man6; do
    header=$(zcat "$tmp/unpacked/usr/share/man/$page/contarella.6.gz" | grep -m1 '^\.TH')
    [[ "$header" == ".TH CONTARELLA 6 "* ]] || fail "$page/contarella.6 starts with '$header'"
done
zcat "$tmp/unpacked/usr/share/man/it/man6/contarella.6.gz" | grep -q '^\.SH DESCRIZIONE' ||
    fail "the Italian manual page has no DESCRIZIONE section"

# Lintian, pedantic: no error and no warning. Its other notes are shown in the test's output.
lintian --pedantic --display-info --fail-on error,warning "$deb" >"$tmp/lintian.log" 2>&1 ||
    fail "lintian reports errors or warnings:
$(cat "$tmp/lintian.log")"
grep -E '^[EW]: ' "$tmp/lintian.log" && fail "lintian reports errors or warnings"
echo "lintian --pedantic --display-info: $(grep -cE '^[A-Z]: ' "$tmp/lintian.log" || true) notes"
grep -E '^[A-Z]: ' "$tmp/lintian.log" || true

if [[ $(id -u) -ne 0 ]]; then
    echo "SKIP: installing the package needs root; the package built and passed lintian"
    exit "$skip"
fi
status=$(package_status)
if [[ -n "$status" && "$status" != not-installed ]]; then
    echo "SKIP: a package contarella is already installed here ($status); it is left alone"
    exit "$skip"
fi
[[ -f "$tests_dir/e2e/contarella_e2e.py" ]] || fail "the end-to-end harness tests/e2e is missing"

we_installed=yes
apt_get install -y --no-install-recommends "$deb" >"$tmp/install.log" 2>&1 ||
    fail "apt-get install of the package failed: $(tail -20 "$tmp/install.log")"
[[ "$(package_status)" == installed ]] || fail "the package is not installed after apt-get install"
dpkg-query -L contarella >"$tmp/package.list"

# One question with the installed program, started from its launcher, as a player would; then
# the package is removed and purged while the player's record is still in the private home,
# which must keep it byte for byte.
cat >"$tmp/package_test.py" <<'EOF'
"""The installed program, started from /usr/games/contarella: name, greeting, one right answer,
Exit, the congratulation, and the record files, which removing and purging the package leave
alone."""

import os
import re
import subprocess

import contarella_e2e as e2e
from contarella_e2e import Failure, check_equal, log, wait_for

NAME = "Dora"


def package_status():
    query = subprocess.run(["dpkg-query", "-W", "-f=${db:Status-Status}", "contarella"],
                           stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    return query.stdout if query.returncode == 0 else ""


def test(session):
    game = session.start_game()
    game.answer_box(e2e.APP_TITLE, "Come ti chiami?", ["Return"], typed=NAME)
    exe = os.readlink(f"/proc/{game.process.pid}/exe")
    check_equal(exe, "/usr/lib/games/contarella/contarella", "the program the launcher runs")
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
        done = subprocess.run(
            ["apt-get", "-o", "DPkg::Lock::Timeout=300", step, "-y", "contarella"],
            env=dict(os.environ, DEBIAN_FRONTEND="noninteractive"), stdin=subprocess.DEVNULL,
            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        if done.returncode != 0:
            raise Failure(f"apt-get {step} contarella failed: {done.stdout[-2000:]}")
        log(f"apt-get {step} contarella")
        for path in ("/usr/games/contarella", "/usr/lib/games/contarella"):
            if os.path.lexists(path):
                raise Failure(f"{path} is still there after apt-get {step}")
        check_equal(sorted(p.name for p in session.record_dir.iterdir()), sorted(record),
                    f"the files of the record folder after apt-get {step}")
        for record_file, content in record.items():
            check_equal((session.record_dir / record_file).read_bytes(), content,
                        f"{record_file} after apt-get {step}")

if __name__ == "__main__":
    e2e.main(test)
EOF
PYTHONPATH="$tests_dir/e2e" /usr/bin/python3 -B "$tmp/package_test.py" /usr/games/contarella \
    "$build" || fail "the installed program did not play one question, or removing the package failed"

# Purged: dpkg knows nothing of the package, and of its files and directories only directories
# that other packages share are left.
status=$(package_status)
[[ -z "$status" || "$status" == not-installed ]] ||
    fail "the package is '$status' after the purge, not gone"
compgen -G "/var/lib/dpkg/info/contarella.*" >/dev/null &&
    fail "dpkg still keeps files of the package: $(ls /var/lib/dpkg/info/contarella.*)"
we_installed=no
while read -r path; do
    [[ "$path" != /. ]] || continue
    [[ -e "$path" || -L "$path" ]] || continue
    [[ -d "$path" && ! -L "$path" ]] || fail "$path is still there after the purge"
    dpkg-query -S "$path" >/dev/null 2>&1 ||
        fail "the directory $path is still there after the purge, and no other package has it"
done <"$tmp/package.list"

echo "PASS: package $(basename "$deb") built, passed lintian, installed, played and purged"
