// The Windows record file core (platform/recordcore_win.cpp) on a real Win32, without Qt: files
// created, read and replaced byte for byte, the pair replaced as one, files that are read-only,
// open in another program or no file at all left alone, leftovers of ours cleared, and a write
// stopped between its replacements put right.
//
//   recordcore_test.exe
//
// Prints one line per check and "N passed, M failed" last; exits 1 when a check failed.

#include "platform/recordcore_win.h"

#include "checks.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include <windows.h>

using namespace WinChecks;

namespace {

namespace fs = std::filesystem;

// The detail text of a check is built before the check is decided, so this also runs for results
// that succeeded and must give a harmless text for them.
std::string describe(const WinRecord::Failure &failure)
{
    if (!failure)
        return "no failure";
    std::string text = "code " + std::to_string(failure.code) + " on " + ascii(failure.where)
            + ": " + ascii(WinRecord::reason(failure.code));
    // One call can report further failures beside its main one. They are appended with their path
    // and reason but without their code.
    for (const WinRecord::Failure &also : failure.also)
        text += "; " + ascii(also.where) + ": " + ascii(WinRecord::reason(also.code));
    return text;
}

// Tells a file that is not there from an empty one: the first gives this text, the second an empty
// string. A check for empty content therefore fails when the file was never made.
const std::string absent = "<absent>";

std::string bytesOf(const fs::path &path)
{
    // With an error code passed in, a path that cannot be examined gives false instead of
    // throwing. A folder at the path is no regular file either, so it too reads as absent.
    std::error_code error;
    if (!fs::is_regular_file(path, error))
        return absent;
    // Binary mode keeps \r\n as two bytes. In text mode Windows would hand back \n alone, and the
    // comparisons with "7\r\n" would fail.
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Replaces whatever the file held. The folder must exist already, as the stream does not make one.
bool putBytes(const fs::path &path, const std::string &bytes)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), std::streamsize(bytes.size()));
    return bool(file);
}

// Lists files and folders alike, by name and without going into subfolders. The set sorts the
// names, so comparisons do not depend on the order in which the system lists them.
std::set<std::string> entriesOf(const fs::path &folder)
{
    std::set<std::string> names;
    for (const auto &entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

// Two names give "{ntavrec2.txt, tavrec2.txt}", an empty folder gives "{}".
std::string listed(const std::set<std::string> &names)
{
    std::string text;
    for (const std::string &name : names)
        text += (text.empty() ? "" : ", ") + name;
    return "{" + text + "}";
}

// A folder of its own per check, with the old pair in it.
struct Records
{
    // Must stay declared before the two paths: members are initialised in the order of
    // declaration, and both paths are built from this one.
    fs::path folder;
    fs::path score;
    fs::path name;

    // The check's name becomes a folder name under the root, so it must be unique within a run and
    // hold only characters Windows allows in file names.
    explicit Records(const fs::path &root, const std::string &check)
        : folder(root / check), score(folder / "tavrec2.txt"), name(folder / "ntavrec2.txt")
    {
        fs::create_directories(folder);
        putBytes(score, "7\r\n");
        putBytes(name, "Ugo\r\n");
    }
    // The default contents are the ones isNew() looks for. A caller passing others has to compare
    // the bytes itself. The score goes first, so an obstacle at the name shows whether the score
    // was touched before the whole write was known to be possible.
    WinRecord::Failure writePair(const std::string &newScore = "8\r\n",
                                 const std::string &newName = "Anna\r\n") const
    {
        return WinRecord::replaceWhole({{score.wstring(), newScore}, {name.wstring(), newName}});
    }
    // Both files must match. A half-replaced pair, such as 8 with Ugo, is neither old nor new, so
    // it fails whichever of the two a check asks for.
    bool isOld() const { return bytesOf(score) == "7\r\n" && bytesOf(name) == "Ugo\r\n"; }
    bool isNew() const { return bytesOf(score) == "8\r\n" && bytesOf(name) == "Anna\r\n"; }
    // An exact comparison: a helper file left behind fails it, and so does a missing record.
    bool onlyThePair() const
    {
        return entriesOf(folder) == std::set<std::string>{"ntavrec2.txt", "tavrec2.txt"};
    }
    std::string state() const
    {
        return "score " + bytesOf(score) + ", name " + bytesOf(name) + ", entries "
                + listed(entriesOf(folder));
    }
};

// The steps share one file and build on each other: created empty, filled with 7 bytes, replaced
// by 4, then read back. Their order cannot be changed freely.
void singleFileChecks(const fs::path &root)
{
    const fs::path folder = root / "single";
    fs::create_directories(folder);
    const fs::path file = folder / "tavrec2.txt";

    WinRecord::Failure result = WinRecord::createIfMissing(file.wstring());
    check("a missing file is created empty", !result && bytesOf(file).empty(), describe(result));
    // Seven bytes, ending in one that is no ASCII character. Writing the 4 bytes of "12\r\n" over
    // them without cutting the file would leave \r\n\xff behind, which the check on the shorter
    // content would catch.
    putBytes(file, "1\r\n2\r\n\xff");
    result = WinRecord::createIfMissing(file.wstring());
    check("an existing file keeps its bytes", !result && bytesOf(file) == "1\r\n2\r\n\xff",
          describe(result));

    result = WinRecord::replaceWhole({{file.wstring(), "12\r\n"}});
    check("a shorter content leaves nothing of the old one", !result && bytesOf(file) == "12\r\n",
          describe(result) + ", " + bytesOf(file));
    check("nothing but the file is left", entriesOf(folder) == std::set<std::string>{"tavrec2.txt"},
          listed(entriesOf(folder)));

    // Starts as something the file does not hold, so the check passes only if the read really
    // filled it.
    std::string bytes = "?";
    result = WinRecord::readAll(file.wstring(), bytes);
    check("the file reads back whole", !result && bytes == "12\r\n", describe(result));
    // The game builds its paths with the separator doubled.
    result = WinRecord::readAll((folder.wstring() + L"\\") + L"\\tavrec2.txt", bytes);
    check("a doubled separator reads the same file", !result && bytes == "12\r\n",
          describe(result));

    // The parent folder exists and only the last part is missing, which is why the expected code
    // is file not found and not path not found.
    result = WinRecord::readAll((folder / "missing.txt").wstring(), bytes);
    check("a missing file fails as not found", result.code == ERROR_FILE_NOT_FOUND,
          describe(result));
    fs::create_directories(folder / "afolder");
    result = WinRecord::readAll((folder / "afolder").wstring(), bytes);
    check("a folder is not read", result.code == WinRecord::isFolder, describe(result));
    result = WinRecord::createIfMissing((folder / "afolder").wstring());
    check("a folder is not created over", result.code == WinRecord::isFolder, describe(result));
}

void pairChecks(const fs::path &root)
{
    {
        const Records records(root, "pair");
        const WinRecord::Failure result = records.writePair();
        check("the pair is replaced", !result && records.isNew() && records.onlyThePair(),
              describe(result) + "; " + records.state());
    }
    {
        const Records records(root, "read-only name");
        // The obstacle sits on the second file of the pair, so a write that replaced the score
        // before meeting it would show up as a changed score.
        SetFileAttributesW(records.name.c_str(), FILE_ATTRIBUTE_READONLY);
        const WinRecord::Failure result = records.writePair();
        // Taken off again once the result is held, since Windows refuses to delete a read-only
        // file and main() removes the whole tree at the end.
        SetFileAttributesW(records.name.c_str(), FILE_ATTRIBUTE_NORMAL);
        check("a read-only name file stops the pair, naming it",
              result.code == ERROR_ACCESS_DENIED && result.where == records.name.wstring(),
              describe(result));
        check("... and the old pair stays, with nothing else",
              records.isOld() && records.onlyThePair(), records.state());
    }
    {
        const Records records(root, "open name");
        // A share mode of 0 refuses every other open while this handle lives. Sharing is judged
        // per handle and not per process, so a handle of the test itself stands in for another
        // program.
        HANDLE other = CreateFileW(records.name.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                   FILE_ATTRIBUTE_NORMAL, nullptr);
        const WinRecord::Failure result = records.writePair();
        // Must come before the contents are compared, because bytesOf() could not open the file
        // either while this handle is held.
        CloseHandle(other);
        check("a name file open in another program stops the pair",
              other != INVALID_HANDLE_VALUE && result.code == ERROR_SHARING_VIOLATION
                      && result.where == records.name.wstring(),
              describe(result));
        check("... and the old pair stays", records.isOld() && records.onlyThePair(),
              records.state());
    }
    {
        const Records records(root, "folder name");
        // The file has to go first: a folder cannot be made at a path where a file stands.
        fs::remove(records.name);
        fs::create_directories(records.name);
        const WinRecord::Failure result = records.writePair();
        check("a folder as the name file stops the pair",
              result.code == WinRecord::isFolder && result.where == records.name.wstring(),
              describe(result));
        // isOld() cannot serve here, since the name is now a folder and bytesOf() gives the absent
        // text for it.
        check("... and the score stays",
              bytesOf(records.score) == "7\r\n" && fs::is_directory(records.name), records.state());
    }
    {
        const Records records(root, "leftover folder");
        // One folder stands where the score's new content would be written, the other where the
        // name's old file would be kept, so both kinds of helper name are tried.
        fs::create_directories(records.folder / "tavrec2.txt.new");
        fs::create_directories(records.folder / "ntavrec2.txt.old");
        const WinRecord::Failure result = records.writePair();
        check("empty folders left under our helper names are cleared",
              !result && records.isNew() && records.onlyThePair(),
              describe(result) + "; " + records.state());
    }
    {
        const Records records(root, "leftover full folder");
        fs::create_directories(records.folder / "ntavrec2.txt.new");
        // The file inside is what makes the difference from the case before: a folder that is not
        // empty cannot simply be removed, and the write has to stop.
        putBytes(records.folder / "ntavrec2.txt.new" / "inside", "x");
        const WinRecord::Failure result = records.writePair();
        check("a folder with a file in it under our temporary's name is named",
              result && result.where == (records.folder / "ntavrec2.txt.new").wstring(),
              describe(result));
        // Only the pair is compared, because the planted folder is expected to be still there.
        check("... and the old pair stays", records.isOld(), records.state());
    }
}

// What a write killed between its two replacements leaves: the new score in place, both old
// files kept under our names, the new name still beside its file.
void plantStoppedWrite(const Records &records, bool bothReplaced)
{
    // A hard link is a second name for the same file. The links must be made before the moves:
    // afterwards the record's name leads to the new file, and a link would keep 8 instead of 7.
    CreateHardLinkW((records.folder / "tavrec2.txt.old").c_str(), records.score.c_str(), nullptr);
    CreateHardLinkW((records.folder / "ntavrec2.txt.old").c_str(), records.name.c_str(), nullptr);
    putBytes(records.folder / "tavrec2.txt.new", "8\r\n");
    putBytes(records.folder / "ntavrec2.txt.new", "Anna\r\n");
    // The move points the record's name at another file and leaves the old one whole under its
    // .old link. Writing into the record directly would change the linked backup as well.
    MoveFileExW((records.folder / "tavrec2.txt.new").c_str(), records.score.c_str(),
                MOVEFILE_REPLACE_EXISTING);
    if (bothReplaced)
        MoveFileExW((records.folder / "ntavrec2.txt.new").c_str(), records.name.c_str(),
                    MOVEFILE_REPLACE_EXISTING);
}

void stoppedWriteChecks(const fs::path &root)
{
    {
        const Records records(root, "stopped between");
        plantStoppedWrite(records, false);
        // Checks the planted state itself, so that the later checks do not pass on a pair that was
        // never mixed.
        check("a stopped write leaves the new score beside the old name",
              bytesOf(records.score) == "8\r\n" && bytesOf(records.name) == "Ugo\r\n",
              records.state());
        const std::vector<std::wstring> pair{records.score.wstring(), records.name.wstring()};
        std::string score, name;
        // The number picks the file within the pair: 0 the score, 1 the name. This has to run
        // before settle(), while the score in place still holds 8, so that a 7 can only have come
        // from the backup.
        const WinRecord::Failure read = WinRecord::readCommitted(pair, 0, score);
        check("before the repair the pair reads as the whole old one",
              !read && !WinRecord::readCommitted(pair, 1, name) && score == "7\r\n"
                      && name == "Ugo\r\n",
              describe(read) + "; read " + score + " and " + name);
        const WinRecord::Failure result
                = WinRecord::settle({records.score.wstring(), records.name.wstring()});
        check("settling puts the old score back", !result && records.isOld(),
              describe(result) + "; " + records.state());
        check("... and leaves nothing else", records.onlyThePair(), records.state());
    }
    {
        const Records records(root, "stopped after");
        // Both new files are in place and only the two .old links remain, so settling has to go
        // forward, clearing the links, and not back to 7 and Ugo.
        plantStoppedWrite(records, true);
        const WinRecord::Failure result
                = WinRecord::settle({records.score.wstring(), records.name.wstring()});
        check("a write stopped after both replacements keeps the new pair",
              !result && records.isNew() && records.onlyThePair(),
              describe(result) + "; " + records.state());
    }
    {
        const Records records(root, "stopped then written");
        plantStoppedWrite(records, false);
        // These contents differ from the old pair and from the stopped one, so the result shows
        // whose write it was. Neither isOld() nor isNew() fits them.
        const WinRecord::Failure result = records.writePair("9\r\n", "Ada\r\n");
        check("the next write over a stopped one writes its own pair",
              !result && bytesOf(records.score) == "9\r\n" && bytesOf(records.name) == "Ada\r\n"
                      && records.onlyThePair(),
              describe(result) + "; " + records.state());
    }
    {
        // A stopped write whose repair cannot finish: everything stays for the next time.
        const Records records(root, "repair blocked");
        plantStoppedWrite(records, false);
        // Removes only the link. The name file itself keeps Ugo, as its data lives on under its
        // own name.
        fs::remove(records.folder / "ntavrec2.txt.old");
        fs::create_directories(records.folder / "ntavrec2.txt.old");
        putBytes(records.folder / "ntavrec2.txt.old" / "inside", "x");
        WinRecord::Failure result
                = WinRecord::settle({records.score.wstring(), records.name.wstring()});
        check("a repair that cannot clear a full folder at a kept name names it",
              result && result.where == (records.folder / "ntavrec2.txt.old").wstring(),
              describe(result));
        // Without this backup the 7 would be lost, as the score in place already holds 8, and no
        // later repair could bring the old pair back.
        check("... and keeps the backup of the score",
              bytesOf(records.folder / "tavrec2.txt.old") == "7\r\n", records.state());
        std::string bytes;
        result = WinRecord::readAll(records.name.wstring(), bytes);
        check("... and the files still read", !result && bytes == "Ugo\r\n", describe(result));
        // The same folder that stopped the repair stops the write, so the failure must name the
        // folder and not the record beside it.
        result = records.writePair("9\r\n", "Ada\r\n");
        check("... and only a write, that needs the name, stops there, naming it",
              result && result.where == (records.folder / "ntavrec2.txt.old").wstring(),
              describe(result));
    }
    {
        const Records records(root, "nothing stopped");
        const WinRecord::Failure result
                = WinRecord::settle({records.score.wstring(), records.name.wstring()});
        check("settling a pair that was not stopped changes nothing",
              !result && records.isOld() && records.onlyThePair(), records.state());
    }
}

// Two games ending at once: the second compares again with what the first left.
void stillWantedChecks(const fs::path &root)
{
    {
        const Records records(root, "not wanted");
        std::vector<std::string> seen;
        // Starts as the opposite of what is expected, so the check passes only if the call sets
        // it. The next case starts from false for the same reason.
        bool written = true;
        const WinRecord::Failure result = WinRecord::replaceWhole(
                {{records.score.wstring(), "8\r\n"}, {records.name.wstring(), "Anna\r\n"}},
                [&](const std::vector<std::string> &now) {
                    // Copied, to be compared after the call has returned. The contents come in the
                    // order in which the files were given, score first.
                    seen = now;
                    return false;
                },
                written);
        // Declining is no failure: the result stays empty, and only the flag tells that nothing
        // was written.
        check("a write no longer wanted writes nothing",
              !result && !written && records.isOld() && records.onlyThePair(),
              describe(result) + "; " + records.state());
        check("... and was asked with what the files hold",
              seen == std::vector<std::string>{"7\r\n", "Ugo\r\n"});
    }
    {
        const Records records(root, "still wanted");
        bool written = false;
        const WinRecord::Failure result = WinRecord::replaceWhole(
                {{records.score.wstring(), "8\r\n"}, {records.name.wstring(), "Anna\r\n"}},
                [](const std::vector<std::string> &) { return true; }, written);
        check("a write still wanted is written",
              !result && written && records.isNew() && records.onlyThePair(),
              describe(result) + "; " + records.state());
    }
}

} // namespace

int main()
{
    std::error_code error;
    // The process id keeps the folders of two runs at the same time apart.
    const fs::path root = fs::temp_directory_path(error)
            / ("contarella-records-" + std::to_string(GetCurrentProcessId()));
    if (!error)
        fs::create_directories(root, error);
    if (error) {
        // Recorded as a failed check, so that a run that could test nothing does not exit with 0.
        check("a temporary folder", false, error.message());
    } else {
        singleFileChecks(root);
        pairChecks(root);
        stoppedWriteChecks(root);
        stillWantedChecks(root);
        // Comes after all the groups, as each keeps its folders under this root. If the removal
        // fails, that is only noted and does not change the exit status.
        fs::remove_all(root, error);
        if (error)
            std::printf("note: %s was left behind: %s\n", root.string().c_str(),
                        error.message().c_str());
    }
    return summary();
}
