#!/bin/bash
# Builds the Debian package from a copy of the source tree with dpkg-buildpackage, checks its
# control fields, contents and hardening, and runs lintian on it, which must report no error and
# no warning. As root it then makes a throwaway Debian root with mmdebstrap (the essential
# packages and apt, from this machine's apt sources), installs the package there with apt, tests
# the machine's record with accounts made in the root (tests/e2e/machine_record.py), plays
# one question with the installed program under Xvfb and openbox, purges the package and checks
# that nothing of it is left but the machine's record. This machine's own packages and package
# database are never touched: the root and its mounts live in a private mount namespace and a
# temporary folder. Without root it stops after lintian and reports a skip (77).
# Usage: script_package.sh PROGRAM BUILD_DIR
set -euo pipefail

tests_dir=$(readlink -f "$(dirname "$0")")
source_dir=$(readlink -f "$tests_dir/..")
app_id=it.contarella.Contarella
skip=77

# shellcheck source-path=SCRIPTDIR source=report.sh
source "$(dirname "${BASH_SOURCE[0]}")/report.sh"

# In a private mount namespace: a fresh root, the package installed, played, removed and purged.
in_throwaway_root() {
    local tmp=$1 deb=$2 build=$3
    local root=$tmp/root
    # Nothing mounted below tmp may reach the machine's own mounts. Where / is no mount point
    # (in a chroot), the mount that holds tmp is made private instead.
    mount --make-rprivate / 2>/dev/null ||
        mount --make-rprivate "$(findmnt -n -o TARGET -T "$tmp")" ||
        fail "the mounts of the throwaway root cannot be kept private"
    local suite sources=()
    suite=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
    [[ -n "$suite" ]] || fail "/etc/os-release names no release (VERSION_CODENAME)"
    for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list \
        /etc/apt/sources.list.d/*.sources; do
        [[ -s "$file" ]] && sources+=("$file")
    done
    ((${#sources[@]} > 0)) || fail "this machine has no apt sources to build a root from"
    # Without recommended packages, as the package test installs the game; the autopkgtest's
    # dependencies below come the same way.
    mmdebstrap --variant=apt --mode=root --skip=cleanup/apt/lists \
        --aptopt='APT::Install-Recommends "false"' "$suite" "$root" "${sources[@]}" \
        </dev/null >"$tmp/mmdebstrap.log" 2>&1 ||
        fail "mmdebstrap could not make a root: $(tail -20 "$tmp/mmdebstrap.log")"
    # Name resolution for apt, and the processes, read-only: nothing run inside may set the
    # machine's kernel settings through /proc/sys.
    cp /etc/resolv.conf "$root/etc/resolv.conf"
    mount -t proc -o ro proc "$root/proc"
    mount -t tmpfs -o mode=1777 shm "$root/dev/shm"

    in_root() { chroot "$root" env DEBIAN_FRONTEND=noninteractive "$@"; }
    root_status() { in_root dpkg-query -W -f='${db:Status-Status}' contarella 2>/dev/null || true; }
    [[ -z "$(root_status)" ]] || fail "a fresh root already knows a package contarella"
    cp "$deb" "$root/tmp/"
    in_root apt-get install -y "/tmp/$(basename "$deb")" >"$tmp/install.log" 2>&1 ||
        fail "apt-get install of the package failed: $(tail -20 "$tmp/install.log")"
    rm "$root/tmp/$(basename "$deb")"
    [[ "$(root_status)" == installed ]] || fail "the package is not installed after apt-get install"
    in_root dpkg-query -L contarella >"$tmp/package.list"

    # The machine's record: accounts of the root write it through the keeper and nothing else,
    # whatever they send it or leave in its way.
    /usr/bin/python3 -B "$tests_dir/e2e/machine_record.py" "$root" ||
        fail "the machine's record is not kept as it must be"

    # One question with the installed program, started from its launcher, as a player would;
    # then the package is removed and purged while the player's record is still in the private
    # home, which must keep it byte for byte. chroot keeps the process id the harness looks for.
    # The harness keeps its private home, X authority and buses in a folder of its own, which
    # the root sees at the same path; the program inside reaches the X server by its abstract
    # socket.
    local launcher=$tmp/contarella-in-root shared=$tmp/e2e
    printf '#!/bin/sh\nexec chroot %q /usr/games/contarella "$@"\n' "$root" >"$launcher"
    chmod +x "$launcher"
    mkdir -p "$shared" "$root$shared"
    mount --bind "$shared" "$root$shared"
    CONTARELLA_PACKAGE_ROOT=$root PYTHONPATH="$tests_dir/e2e" TMPDIR=$shared \
        /usr/bin/python3 -B "$tests_dir/e2e/installed_test.py" "$launcher" "$build" ||
        fail "the installed program did not play one question, or removing the package failed"
    umount "$root$shared"

    # Purged: dpkg knows nothing of the package, and of its files and directories only
    # directories that other packages share are left.
    local status
    status=$(root_status)
    [[ -z "$status" || "$status" == not-installed ]] ||
        fail "the package is '$status' after the purge, not gone"
    compgen -G "$root/var/lib/dpkg/info/contarella.*" >/dev/null &&
        fail "dpkg still keeps files of the package: $(ls "$root"/var/lib/dpkg/info/contarella.*)"
    while read -r path; do
        [[ "$path" != /. ]] || continue
        [[ -e "$root$path" || -L "$root$path" ]] || continue
        [[ -d "$root$path" && ! -L "$root$path" ]] || fail "$path is still there after the purge"
        in_root dpkg-query -S "$path" >/dev/null 2>&1 ||
            fail "the directory $path is still there after the purge, and no other package has it"
    done <"$tmp/package.list"

    # The purge left the machine's record; the administrator removes it to start again, and the
    # autopkgtest's install below makes it afresh.
    [[ -f "$root/var/games/contarella/tavrec2.txt" ]] ||
        fail "the purge took the machine's record away"
    rm -rf "$root/var/games/contarella"

    # The package's autopkgtest (debian/tests), as Debian runs it, in the same root with its own
    # /tmp: autopkgtest installs the package and the test's dependencies there and runs the
    # test inside, with an X server and buses of its own.
    rm -rf "$build/e2e-artifacts/autopkgtest"
    autopkgtest --no-built-binaries --output-dir "$build/e2e-artifacts/autopkgtest" "$deb" \
        "$tmp/unpacked-source/" -- chroot "$root" </dev/null >"$tmp/autopkgtest.log" 2>&1 ||
        fail "the package's autopkgtest failed: $(tail -40 "$tmp/autopkgtest.log")"
    sed -n '/^installed-game/p' "$build/e2e-artifacts/autopkgtest/summary"
    umount "$root/dev/shm" "$root/proc"
}

for tool in dpkg-buildpackage dpkg-parsechangelog dh lintian dpkg dpkg-deb readelf; do
    command -v "$tool" >/dev/null || fail "$tool is missing (dpkg-dev, debhelper, lintian, binutils)"
done

# The script calls itself in the private mount namespace with these arguments.
if [[ "${1:-}" == --in-namespace ]]; then
    shift
    in_throwaway_root "$@"
    exit
fi
build=$(readlink -f "$2")

tmp=$(mktemp -d)
# Nothing is mounted below tmp here: the mounts of the throwaway root are in its own namespace,
# gone with it. --one-file-system keeps it so should one ever be left.
trap 'rm -rf --one-file-system "$tmp"' EXIT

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
(cd "$copy" && dpkg-buildpackage -us -uc -j"$jobs") >"$tmp/build.log" 2>&1 ||
    fail "dpkg-buildpackage failed: $(tail -30 "$tmp/build.log")"

version=$(dpkg-parsechangelog -l "$copy/debian/changelog" -S Version)
project_version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
[[ "$version" == "$project_version" ]] ||
    fail "debian/changelog is at version '$version' but the project at '$project_version'"
arch=$(dpkg --print-architecture)
deb=$tmp/src/contarella_${version}_${arch}.deb
changes=$tmp/src/contarella_${version}_${arch}.changes
dsc=$tmp/src/contarella_${version}.dsc
for product in "$deb" "$changes" "$dsc"; do
    [[ -f "$product" ]] ||
        fail "dpkg-buildpackage made no $(basename "$product"); it made: $(ls "$tmp/src")"
done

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

# What the program loads at run time (the SVG image plugin, libcanberra, the fonts) and what
# dpkg-shlibdeps finds in its links; the X11 platform plugin is libqt6gui6's own. Without libpulse
# the cues go through libcanberra, and without libcanberra's PulseAudio backend through ALSA, so
# both are only recommended.
names() { field "$1" | tr ',|' '\n' | sed 's/(.*//; s/[[:space:]]//g' | sort -u; }
for package in libqt6svg6 fonts-liberation2 libqt6widgets6 libqt6gui6 libqt6core6 libcanberra0 \
    libc6; do
    grep -qx "$package" <<<"$(names Depends)" ||
        fail "the package does not depend on $package; Depends: $(field Depends)"
done
for package in libpulse0 libcanberra-pulse; do
    grep -qx "$package" <<<"$(names Recommends)" ||
        fail "the package does not recommend $package; Recommends: $(field Recommends)"
done

# Exactly these files, where Debian puts a game: the command in /usr/games, the program with its
# cues in /usr/lib/games/contarella; no test program, no build leftovers.
expected=$(sort <<EOF
usr/games/contarella
usr/lib/games/contarella/contarella
usr/lib/games/contarella/recordfolder
usr/lib/games/contarella/recordkeeper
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

# The keeper alone is setgid games, root's; the game itself runs with the player's rights only.
keeper_entry=$(dpkg-deb -c "$deb" | grep ' \./usr/lib/games/contarella/recordkeeper$' || true)
[[ "$keeper_entry" == "-rwxr-sr-x root/games "* ]] ||
    fail "the keeper is not root/games 2755 in the package: $keeper_entry"
privileged=$(dpkg-deb -c "$deb" | awk '$1 ~ /[sS]/ {print $NF}')
[[ "$privileged" == ./usr/lib/games/contarella/recordkeeper ]] ||
    fail "files other than the keeper run with raised rights: $privileged"

for program in "$tmp"/unpacked/usr/lib/games/contarella/{contarella,recordkeeper}; do
    what="the packaged $(basename "$program")"
    sections=$(readelf -S -W "$program")
    ! grep -q -e '\.debug_' -e '\.comment' <<<"$sections" ||
        fail "$what keeps debugging or comment sections"
    readelf -d "$program" | grep -q 'FLAGS.*BIND_NOW' || fail "$what is not bound now"
    readelf -h "$program" | grep -q 'DYN' || fail "$what is not position-independent"
    readelf -l -W "$program" | grep -q GNU_RELRO || fail "$what has no RELRO segment"
done

# The English manual page names the game in section 6; the Italian one is the Italian text.
for page in man6 it/man6; do
    header=$(zcat "$tmp/unpacked/usr/share/man/$page/contarella.6.gz" | grep -m1 '^\.TH')
    [[ "$header" == ".TH CONTARELLA 6 "* ]] || fail "$page/contarella.6 starts with '$header'"
done
zcat "$tmp/unpacked/usr/share/man/it/man6/contarella.6.gz" | grep -q '^\.SH DESCRIZIONE' ||
    fail "the Italian manual page has no DESCRIZIONE section"

# Lintian, pedantic, on the source and the binary package: no error and no warning. Its other
# notes are shown in the test's output.
lintian --pedantic --display-info --fail-on error,warning "$changes" >"$tmp/lintian.log" 2>&1 ||
    fail "lintian reports errors or warnings:
$(cat "$tmp/lintian.log")"
grep -E '^[EW]: ' "$tmp/lintian.log" && fail "lintian reports errors or warnings"
echo "lintian --pedantic --display-info: $(grep -cE '^[A-Z]: ' "$tmp/lintian.log" || true) notes"
grep -E '^[A-Z]: ' "$tmp/lintian.log" || true

if [[ $(id -u) -ne 0 ]]; then
    echo "SKIP: installing the package needs root; the package built and passed lintian"
    exit "$skip"
fi
for tool in mmdebstrap unshare chroot mount autopkgtest dpkg-source; do
    command -v "$tool" >/dev/null ||
        fail "$tool is missing (mmdebstrap, util-linux, mount, coreutils, autopkgtest, dpkg-dev)"
done
[[ -f "$tests_dir/e2e/installed_test.py" ]] || fail "the end-to-end test tests/e2e/installed_test.py is missing"
# The source as Debian would unpack it, for the package's own autopkgtest.
dpkg-source -x "$dsc" "$tmp/unpacked-source" >"$tmp/dpkg-source.log" 2>&1 ||
    fail "dpkg-source could not unpack $(basename "$dsc"): $(tail -5 "$tmp/dpkg-source.log")"
unshare --mount --propagation unchanged -- bash "$0" --in-namespace "$tmp" "$deb" "$build"
echo "PASS: package $(basename "$deb") built, passed lintian, installed, played, purged, and" \
    "passed its autopkgtest"
