#!/bin/bash
# Builds the Debian package with CPack and checks its control fields and contents. As root it
# then installs the package, plays one question with the installed program under Xvfb and
# openbox, and removes the package again. Usage: script_package.sh PROGRAM BUILD_DIR
set -euo pipefail

build=$(readlink -f "$2")
tests_dir=$(readlink -f "$(dirname "$0")")
app_id=it.contarella.Contarella

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

for tool in cpack dpkg dpkg-deb dpkg-shlibdeps readelf; do
    command -v "$tool" >/dev/null || fail "$tool is missing (cmake, dpkg-dev, binutils)"
done

tmp=$(mktemp -d)
installed=no
apt_get() {
    # Another apt or dpkg run may hold the lock for a while; wait for it rather than fail.
    DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=300 "$@"
}
cleanup() {
    if [[ "$installed" == yes ]]; then
        apt_get purge -y contarella >"$tmp/purge.log" 2>&1 ||
            echo "could not remove the package contarella: $(tail -5 "$tmp/purge.log")" >&2
    fi
    rm -rf "$tmp"
}
trap cleanup EXIT

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
[[ -n "$version" ]] || fail "no project version in $build/CMakeCache.txt"
arch=$(dpkg --print-architecture)

(cd "$build" && cpack -G DEB -B "$tmp/out") >"$tmp/cpack.log" 2>&1 ||
    fail "cpack -G DEB failed: $(tail -20 "$tmp/cpack.log")"
deb=$tmp/out/contarella_${version}_${arch}.deb
[[ -f "$deb" ]] || fail "cpack made no $(basename "$deb"); it made: $(ls "$tmp/out")"

field() { dpkg-deb -f "$deb" "$1"; }
check_field() {
    [[ "$(field "$1")" == "$2" ]] || fail "the package's $1 is '$(field "$1")', not '$2'"
}
check_field Package contarella
check_field Version "$version"
check_field Architecture "$arch"
check_field Section games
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

contents=$(dpkg-deb -c "$deb" | awk '{print $NF}')
for path in ./usr/bin/contarella ./usr/lib/contarella/contarella \
    ./usr/lib/contarella/suoni/Esatto.wav ./usr/lib/contarella/suoni/no.wav \
    ./usr/share/applications/$app_id.desktop ./usr/share/metainfo/$app_id.metainfo.xml \
    ./usr/share/icons/hicolor/scalable/apps/$app_id.svg ./usr/share/doc/contarella/copyright; do
    grep -qxF "$path" <<<"$contents" || fail "the package lacks $path"
done
dpkg-deb -x "$deb" "$tmp/unpacked"
if readelf -S "$tmp/unpacked/usr/lib/contarella/contarella" | grep -q '\.debug_'; then
    fail "the packaged program is not stripped"
fi

if [[ $(id -u) -ne 0 ]]; then
    echo "SKIP: installing the package needs root; the package itself passed"
    exit 0
fi
status=$(dpkg-query -W -f='${db:Status-Status}' contarella 2>/dev/null || true)
if [[ -n "$status" && "$status" != not-installed ]]; then
    echo "SKIP: a package contarella is already installed here; it is left alone"
    exit 0
fi
[[ -f "$tests_dir/e2e/contarella_e2e.py" ]] || fail "the end-to-end harness tests/e2e is missing"

installed=yes
apt_get install -y --no-install-recommends "$deb" >"$tmp/install.log" 2>&1 ||
    fail "apt-get install of the package failed: $(tail -20 "$tmp/install.log")"
[[ "$(dpkg-query -W -f='${db:Status-Status}' contarella)" == installed ]] ||
    fail "the package is not installed after apt-get install"

# One question with the installed program, started from its launcher, as a player would.
cat >"$tmp/package_test.py" <<'EOF'
"""The installed program, started from /usr/bin/contarella: name, greeting, one right answer,
Exit, the congratulation, and the record files."""

import os
import re

import contarella_e2e as e2e
from contarella_e2e import check, check_equal, log, wait_for

NAME = "Dora"


def test(session):
    game = session.start_game()
    game.answer_box(e2e.APP_TITLE, "Come ti chiami?", ["Return"], typed=NAME)
    exe = os.readlink(f"/proc/{game.process.pid}/exe")
    check_equal(exe, "/usr/lib/contarella/contarella", "the program the launcher runs")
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
    check_equal((session.record_dir / "tavrec2.txt").read_bytes(), b"1\r\n", "the score file")
    check_equal((session.record_dir / "ntavrec2.txt").read_bytes(), f"{NAME}\r\n".encode(),
                "the name file")


if __name__ == "__main__":
    e2e.main(test)
EOF
PYTHONPATH="$tests_dir/e2e" /usr/bin/python3 -B "$tmp/package_test.py" /usr/bin/contarella \
    "$build" || fail "the installed program did not play one question as expected"

apt_get purge -y contarella >"$tmp/purge.log" 2>&1 ||
    fail "apt-get purge contarella failed: $(tail -20 "$tmp/purge.log")"
installed=no
for path in /usr/bin/contarella /usr/lib/contarella /usr/share/applications/$app_id.desktop; do
    [[ ! -e "$path" ]] || fail "$path is still there after removing the package"
done

echo "PASS: package $(basename "$deb") built, installed, played and removed"
