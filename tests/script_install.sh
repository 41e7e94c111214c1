#!/bin/bash
# Installs the build into a temporary prefix and checks what lands there, in the layout of
# Debian's games: the program beside its cues in lib/games/contarella, the launcher in games/ that
# finds the program from wherever the tree is moved, the manual pages, the desktop entry, the
# AppStream metainfo and the icon. Usage: script_install.sh PROGRAM BUILD_DIR
set -euo pipefail

program=$(readlink -f "$1")
build=$(readlink -f "$2")
source_dir=$(readlink -f "$(dirname "$0")/..")
app_id=it.contarella.Contarella

# shellcheck source-path=SCRIPTDIR source=report.sh
source "$(dirname "${BASH_SOURCE[0]}")/report.sh"

for tool in cmake desktop-file-validate appstreamcli readelf /usr/bin/python3; do
    command -v "$tool" >/dev/null ||
        fail "$tool is missing (desktop-file-utils, appstream, binutils, python3)"
done

tmp=$(mktemp -d)
game_pid=
cleanup() {
    if [[ -n "$game_pid" ]]; then
        kill -KILL "$game_pid" 2>/dev/null || true
        wait "$game_pid" 2>/dev/null || true
    fi
    rm -rf "$tmp"
}
trap cleanup EXIT

prefix=$tmp/prefix
cmake --install "$build" --prefix "$prefix" >"$tmp/install.log" 2>&1 ||
    fail "cmake --install $build failed: $(tail -20 "$tmp/install.log")"

# Exactly these files: no test program, no build leftovers.
expected=$(sort <<EOF
games/contarella
lib/games/contarella/contarella
lib/games/contarella/recordfolder
lib/games/contarella/recordkeeper
lib/games/contarella/suoni/Esatto.wav
lib/games/contarella/suoni/no.wav
share/applications/$app_id.desktop
share/doc/contarella/copyright
share/icons/hicolor/scalable/apps/$app_id.svg
share/man/it/man6/contarella.6
share/man/man6/contarella.6
share/metainfo/$app_id.metainfo.xml
EOF
)
installed=$(cd "$prefix" && find . \( -type f -o -type l \) -printf '%P\n' | sort)
[[ "$installed" == "$expected" ]] ||
    fail "the installed files differ from the expected ones:
$(diff <(echo "$expected") <(echo "$installed") || true)"

for file in games/contarella lib/games/contarella/contarella lib/games/contarella/recordkeeper \
    lib/games/contarella/recordfolder; do
    [[ -x "$prefix/$file" ]] || fail "$file is not executable"
done
# Under a prefix other than the build's own the keeper stays a plain program: the game keeps the
# record per account, and nothing outside the prefix was made.
[[ ! -u "$prefix/lib/games/contarella/recordkeeper" && ! -g "$prefix/lib/games/contarella/recordkeeper" ]] ||
    fail "the keeper was made setuid or setgid under a temporary prefix"
while read -r file; do
    [[ ! -x "$prefix/$file" ]] || fail "$file is executable"
done < <(grep -v -e '^games/' -e '^lib/games/contarella/contarella$' \
    -e '^lib/games/contarella/record' <<<"$expected")

# The program is the one built, and it looks for nothing in the build tree any more.
cmp -s "$program" "$prefix/lib/games/contarella/contarella" ||
    fail "lib/games/contarella/contarella is not the program built at $program"
run_path=$(readelf -d "$prefix/lib/games/contarella/contarella" | grep -E 'RPATH|RUNPATH' || true)
[[ -z "$run_path" || "$run_path" != *"$build"* ]] ||
    fail "the installed program still searches the build tree: $run_path"
[[ "$run_path" != *"[:"* && "$run_path" != *"::"* && "$run_path" != *":]"* ]] ||
    fail "the installed program's run path has empty entries (the current directory): $run_path"

# The cues the game plays are the ones beside the built program, as RIFF WAVE files.
for cue in Esatto.wav no.wav; do
    cmp -s "$build/suoni/$cue" "$prefix/lib/games/contarella/suoni/$cue" ||
        fail "lib/games/contarella/suoni/$cue differs from $build/suoni/$cue"
    [[ "$(head -c 4 "$prefix/lib/games/contarella/suoni/$cue")" == RIFF ]] ||
        fail "lib/games/contarella/suoni/$cue is not a RIFF file"
done

# The launcher, moved with its tree to another place and called through a symbolic link from a
# third, still runs the program of its own tree and hands on every argument unchanged. A stand-in
# program reports what it got.
mkdir "$tmp/moved" "$tmp/elsewhere"
cp -a "$prefix" "$tmp/moved/tree"
moved=$tmp/moved/tree
cat >"$moved/lib/games/contarella/contarella" <<EOF
#!/bin/sh
readlink -f "\$0" >"$tmp/stand-in.out"
for argument in "\$@"; do printf '<%s>\n' "\$argument" >>"$tmp/stand-in.out"; done
EOF
ln -s "$moved/games/contarella" "$tmp/elsewhere/contarella"
# shellcheck disable=SC2016 # a literal $HOME must pass through unexpanded
(cd / && "$tmp/elsewhere/contarella" "two words" "" '$HOME' "-x") ||
    fail "the launcher failed when called through a link"
# shellcheck disable=SC2016
expected_run=$(printf '%s\n' "$moved/lib/games/contarella/contarella" "<two words>" "<>" '<$HOME>' "<-x>")
[[ "$(cat "$tmp/stand-in.out")" == "$expected_run" ]] ||
    fail "the launcher ran, with its arguments:
$(cat "$tmp/stand-in.out")
instead of:
$expected_run"

# The real program starts from the installed tree through the launcher: the launcher's process
# becomes the installed program, which then waits for the player's name (offscreen, it never
# gets one) instead of failing on a missing library or plugin.
home=$tmp/home
mkdir -p "$home/.local/share" "$tmp/runtime"
chmod 700 "$tmp/runtime"
echo "autospawn = no" >"$tmp/pulse-client.conf"
env -i PATH="$PATH" HOME="$home" XDG_DATA_HOME="$home/.local/share" XDG_RUNTIME_DIR="$tmp/runtime" \
    PULSE_CLIENTCONFIG="$tmp/pulse-client.conf" LANG=C.UTF-8 QT_QPA_PLATFORM=offscreen \
    "$prefix/games/contarella" >"$tmp/game.log" 2>&1 &
game_pid=$!
for ((i = 0; i < 100; i++)); do
    exe=$(readlink "/proc/$game_pid/exe" 2>/dev/null || true)
    [[ "$exe" == "$prefix/lib/games/contarella/contarella" ]] && break
    kill -0 "$game_pid" 2>/dev/null || break
    sleep 0.1
done
[[ "$exe" == "$prefix/lib/games/contarella/contarella" ]] ||
    fail "the launcher did not become the installed program (it runs '${exe:-nothing}'):
$(cat "$tmp/game.log")"
# Loading Qt, its platform plugin and the game takes a moment; a failure ends the process.
for ((i = 0; i < 15; i++)); do
    kill -0 "$game_pid" 2>/dev/null || {
        wait "$game_pid" && status=0 || status=$?
        game_pid=
        fail "the installed program ended at start with status $status:
$(cat "$tmp/game.log")"
    }
    sleep 0.1
done
grep -q -E 'libQt6Widgets\.so' "/proc/$game_pid/maps" ||
    fail "the installed program has not loaded Qt Widgets"
kill -KILL "$game_pid"
wait "$game_pid" 2>/dev/null || true
game_pid=

# The desktop entry: valid without even a hint, English with Italian translations, and it names
# the launcher and the icon installed.
desktop=$prefix/share/applications/$app_id.desktop
if ! report=$(desktop-file-validate "$desktop" 2>&1); then
    fail "desktop-file-validate rejects the desktop entry: $report"
fi
[[ -z "$report" ]] || fail "desktop-file-validate complains about the desktop entry: $report"
field() { sed -n "s/^$1=//p" "$desktop"; }
[[ "$(field Exec)" == contarella ]] || fail "Exec is '$(field Exec)', not the launcher contarella"
[[ "$(field Icon)" == "$app_id" ]] || fail "Icon is '$(field Icon)', not $app_id"
[[ "$(field Name)" == Contarella ]] || fail "Name is '$(field Name)'"
[[ "$(field Terminal)" == false ]] || fail "Terminal is '$(field Terminal)'"
[[ "$(field Categories)" == "Game;KidsGame;" ]] ||
    fail "Categories is '$(field Categories)', not the one menu Game;KidsGame;"
for key in Name GenericName Comment Keywords; do
    [[ -n "$(field "$key")" ]] || fail "the desktop entry has no $key"
    [[ -n "$(field "$key\\[it\\]")" ]] || fail "the desktop entry has no ${key}[it]"
done

# The metainfo: valid without network and without a note even when pedantic, but for the one
# about the capitals in the id, which the game's desktop file id fixes; tied to the desktop entry
# and the launcher.
metainfo=$prefix/share/metainfo/$app_id.metainfo.xml
if ! report=$(appstreamcli validate --pedantic --no-net "$metainfo" 2>&1); then
    fail "appstreamcli rejects the metainfo: $report"
fi
if grep -E '^[EWIP]: ' <<<"$report" | grep -v -F "cid-contains-uppercase-letter $app_id"; then
    fail "appstreamcli validate --pedantic has notes on the metainfo"
fi

# The metainfo's ids and the icon, read as XML.
/usr/bin/python3 - "$metainfo" "$prefix/share/icons/hicolor/scalable/apps/$app_id.svg" \
    "$source_dir/assets/pictures/icon.svg" "$app_id" <<'EOF' || fail "see above"
import sys
import xml.etree.ElementTree as ET

metainfo, icon, source_icon, app_id = sys.argv[1:]
problems = []

component = ET.parse(metainfo).getroot()
def text(path):
    found = component.find(path)
    return None if found is None else found.text
for path, expected in (("id", app_id), ("launchable[@type='desktop-id']", f"{app_id}.desktop"),
                       ("provides/binary", "contarella"), ("metadata_license", "CC0-1.0"),
                       ("project_license", "MIT")):
    if text(path) != expected:
        problems.append(f"metainfo {path} is {text(path)!r}, not {expected!r}")
if component.find("content_rating[@type='oars-1.1']") is None:
    problems.append("metainfo has no OARS 1.1 content rating")
if component.find("releases/release[@version='1.0.0']") is None:
    problems.append("metainfo has no release 1.0.0")
# Every text a software centre shows, in English (no language) and in Italian.
LANG = "{http://www.w3.org/XML/1998/namespace}lang"
for tag in ("summary", "developer_name", "description/p", "keywords/keyword"):
    languages = {element.get(LANG) for element in component.findall(tag)}
    for language in (None, "it"):
        if language not in languages:
            problems.append(f"metainfo has no {tag} in {language or 'English'}")

with open(icon, "rb") as installed, open(source_icon, "rb") as source:
    if installed.read() != source.read():
        problems.append("the installed icon is not assets/pictures/icon.svg")
svg = ET.parse(icon).getroot()
if svg.tag != "{http://www.w3.org/2000/svg}svg":
    problems.append(f"the icon's root element is {svg.tag}, not an SVG one")
box = svg.get("viewBox", "").replace(",", " ").split()
if len(box) != 4 or float(box[2]) != float(box[3]):
    problems.append(f"the icon's viewBox {svg.get('viewBox')!r} is not square")

for problem in problems:
    print(f"FAIL: {problem}", file=sys.stderr)
sys.exit(1 if problems else 0)
EOF

echo "PASS: installed tree under a temporary prefix"
