"""The Windows installer as a school's technician uses it, under Wine: installed silently (/S)
into Program Files with every file of the zip, a Start menu entry with the game's icon, an
uninstaller listed with the system's programs and the record folder; the installed game played
once from the Start menu entry (name, greeting, one right answer, Exit with a new record, the
record files' bytes), and again with the display at 150 % (the pictures drawn there too); then
uninstalled silently with the command the system lists, which takes everything but the record.

Arguments: the installer (contarella-<version>-setup.exe, its zip beside it) and the build
directory.
"""

import re
import subprocess
import zipfile

import wine_e2e
from wine_e2e import check, check_equal, e2e, log, run

PROGRAM_DIR = r"C:\Program Files\Contarella"
LINK = r"C:\ProgramData\Microsoft\Windows\Start Menu\Programs\Contarella.lnk"
RECORD_DIR = r"C:\ProgramData\Contarella"
UNINSTALL_KEY = r"HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Contarella"
NAME = "Anna"
SECOND_NAME = "Bruno"


def installed_files(folder):
    return {path.relative_to(folder).as_posix(): path.read_bytes()
            for path in sorted(folder.rglob("*")) if path.is_file()}


def zipped_files(archive):
    """The zip's files by their path inside the program's folder."""
    with zipfile.ZipFile(archive) as opened:
        return {name.split("/", 1)[1]: opened.read(name)
                for name in opened.namelist() if not name.endswith("/")}


def rgba(image):
    return subprocess.run(["convert", image, "rgba:-"], stdout=subprocess.PIPE, check=True,
                          timeout=30).stdout


def check_start_menu_icon(session, drawn):
    """The Start menu entry shows the game's icon at every size the program file has: Wine's
    menu builder takes it from the program file into the desktop's icon theme. drawn is the
    icon file the build drew."""
    sizes = run(["identify", "-format", "%w ", str(drawn)]).split()
    check(sizes, f"no icon in {drawn}")
    for index, size in enumerate(sizes):
        found = sorted(session.data_home.glob(f"icons/hicolor/{size}x{size}/apps/*_contarella.0.png"))
        check(len(found) == 1, f"the Start menu entry's icon at {size} px: {found}")
        check(rgba(found[0]) == rgba(f"{drawn}[{index}]"),
              f"the Start menu entry's icon at {size} px is not the game's")
    log(f"the Start menu entry's icon at {', '.join(sizes)} px")


def test(session):
    setup = session.program
    match = re.fullmatch(r"contarella-(.+)-setup\.exe", setup.name)
    check(match, f"{setup.name} is not named contarella-<version>-setup.exe")
    version = match.group(1)
    archive = setup.with_name(f"contarella-{version}-windows-x86_64.zip")
    wine = wine_e2e.Wine(session)
    try:
        wine.boot()
        played(session, wine, setup, version, zipped_files(archive))
    except Exception:
        session.screenshot("failed")  # while the game still shows
        raise
    finally:
        wine.close()


def played(session, wine, setup, version, shipped):
    check_equal(wine.run([str(setup), "/S"]), 0, "the installer's exit status")
    wine.wait_idle()

    # The program's folder holds the zip's files, byte for byte, and the uninstaller.
    program_dir = wine.path(PROGRAM_DIR)
    files = installed_files(program_dir)
    check("uninstall.exe" in files, f"no uninstaller in {PROGRAM_DIR}: {sorted(files)}")
    del files["uninstall.exe"]
    check_equal(sorted(files), sorted(shipped), f"the files in {PROGRAM_DIR}")
    for name, data in shipped.items():
        check(files[name] == data, f"{PROGRAM_DIR}\\{name} is not the zip's")
    check_equal(wine_e2e.link_target(wine.path(LINK)), PROGRAM_DIR + r"\contarella.exe",
                "the Start menu entry's program")

    check_start_menu_icon(session, setup.parent / "app" / "icon.ico")

    values = wine.registry_values(UNINSTALL_KEY)
    check(values is not None, f"the installer left no {UNINSTALL_KEY}")
    uninstaller = f'"{PROGRAM_DIR}\\uninstall.exe"'
    expected = {
        "DisplayName": "Contarella",
        "DisplayVersion": version,
        "Publisher": "Contarella developers",
        "DisplayIcon": PROGRAM_DIR + r"\contarella.exe",
        "InstallLocation": PROGRAM_DIR,
        "UninstallString": uninstaller,
        "QuietUninstallString": uninstaller + " /S",
        "NoModify": "0x1",
        "NoRepair": "0x1",
    }
    check_equal({name: values.get(name) for name in expected}, expected, "the uninstall entry")
    kilobytes = sum(len(data) for data in files.values()) / 1024
    estimated = int(values.get("EstimatedSize", "0"), 16)
    check(kilobytes <= estimated <= kilobytes + len(files) + 1024,
          f"EstimatedSize is {estimated} KB for {kilobytes:.0f} KB of files")

    record_dir = wine.path(RECORD_DIR)
    check(record_dir.is_dir(), f"the installer made no {RECORD_DIR}")
    check_equal(sorted(p.name for p in record_dir.iterdir()), [], f"{RECORD_DIR} after install")

    # The game, from its Start menu entry, as a child starts it.
    game, window = wine_e2e.start_game(session, wine, ["start", "/wait", LINK], NAME)
    first, second = wine_e2e.read_question(window)
    check_equal(first, 2, "the first factor")
    log(f"question: {first} X {second}")
    session.type_text(str(first * second))
    session.key("Return")
    log(f"Exit's face: {wine_e2e.wait_face(window, 1.0, 150)} red pixels")
    wine_e2e.wait_verdict(window, e2e.right_verdict(NAME))
    session.screenshot("verdict")
    session.key("alt+x")
    wine_e2e.wait_box(e2e.APP_TITLE, e2e.CONGRATULATION)
    session.key("Return")
    check_equal(wine_e2e.wait_exit(game), 0, "the exit status after the congratulation")
    record = {"tavrec2.txt": b"1\r\n", "ntavrec2.txt": NAME.encode() + b"\r\n"}
    check_equal(installed_files(record_dir), record, f"the record files in {RECORD_DIR}")
    check(not (wine.drive_c / "windows" / e2e.SCORE_FILE).exists(),
          "the game wrote its record in the Windows folder")
    wine.wait_idle()

    # The next start on a display set to 150 %, which Qt draws at one and a half device pixels
    # a pixel: the pictures are there too. No right answer beats the record: Exit ends it.
    wine.set_dpi(144)
    game, window = wine_e2e.start_game(session, wine, ["start", "/wait", LINK], SECOND_NAME)
    log(f"Exit's face at 150 %: {wine_e2e.wait_face(window, 1.5, 300)} red pixels")
    session.screenshot("at-150")
    session.key("alt+x")
    check_equal(wine_e2e.wait_exit(game), 0, "the exit status without a new record")
    check_equal(installed_files(record_dir), record, f"the record files after the second game")
    wine.wait_idle()

    # Uninstalled the way the system's list of programs does it without questions.
    check_equal(wine.run([PROGRAM_DIR + r"\uninstall.exe", "/S"]), 0,
                "the uninstaller's exit status")
    # The uninstaller goes on from a copy of itself in the temporary folder.
    wine.wait_idle()
    check(not program_dir.exists(),
          f"{PROGRAM_DIR} is left with {sorted(installed_files(program_dir))}")
    check(not wine.path(LINK).exists(), "the Start menu entry is left")
    check(wine.registry_values(UNINSTALL_KEY) is None, "the uninstall entry is left")
    check_equal(installed_files(record_dir), record, f"the record files after uninstalling")


if __name__ == "__main__":
    e2e.main(test)
