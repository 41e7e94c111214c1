// The Windows core of the platform layer (platform/winapi_win.cpp) on a real Win32, without Qt:
// the Windows directory through GetWindowsDirectoryA, the record's shared folder, and the cues
// through sndPlaySoundA.
//
//   wincore_test.exe
//   wincore_test.exe --cue FILE [DELAY_MS FILE2]
//
// Prints one line per check and "N passed, M failed" last; exits 1 when a check failed. A
// machine without sound output (Wine in CI) is fine: the checks ask that the calls return, and
// return at once, not that anything is heard. With --cue it only plays FILE through the game's
// player, and FILE2 DELAY_MS later, then waits a second, so that a recording of the sound output
// can show what was heard (tests/script_windows.sh).

#include "platform/winapi_win.h"

#include "checks.h"
#include <chrono>
#include <cmath>
#include <cstdint>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include <windows.h>

#include <aclapi.h>

using namespace WinChecks;

namespace {

// Generous for a loaded CI machine under Wine, and still far below the tone's length.
constexpr int toneMilliseconds = 3000;
constexpr double promptly = 750;

std::string quoted(const std::string &text)
{
    std::string result = "\"";
    for (char c : text) {
        if (c == '\0')
            result += "\\0";
        else
            result += c;
    }
    return result + "\"";
}

// A mono 16-bit PCM wave file: a quiet 440 Hz tone of the given length.
bool writeWave(const std::filesystem::path &path, int milliseconds)
{
    constexpr std::uint32_t rate = 22050;
    const std::uint32_t samples = rate * std::uint32_t(milliseconds) / 1000;
    const std::uint32_t dataBytes = samples * 2;
    std::vector<unsigned char> bytes;
    const auto text = [&](const char *t) { bytes.insert(bytes.end(), t, t + 4); };
    const auto u32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            bytes.push_back((v >> (8 * i)) & 0xff);
    };
    const auto u16 = [&](std::uint16_t v) {
        bytes.push_back(static_cast<unsigned char>(v & 0xff));
        bytes.push_back(static_cast<unsigned char>(v >> 8));
    };
    text("RIFF");
    u32(36 + dataBytes);
    text("WAVE");
    text("fmt ");
    u32(16);
    u16(1); // PCM
    u16(1); // mono
    u32(rate);
    u32(rate * 2);
    u16(2);
    u16(16);
    text("data");
    u32(dataBytes);
    for (std::uint32_t i = 0; i < samples; ++i)
        u16(std::uint16_t(std::int16_t(3000 * std::sin(2 * 3.14159265358979 * 440 * i / rate))));
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
    return bool(file);
}

struct Timed
{
    bool result;
    double milliseconds;
};

Timed timedPlay(WinmmSound &sound, const std::string &path)
{
    const auto start = std::chrono::steady_clock::now();
    const bool result = sound.play(path.c_str());
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
    return {result, took.count()};
}

void windowsDirectoryChecks()
{
    std::vector<char> buffer(MAX_PATH + 1, 'x');
    const UINT count = GetWindowsDirectoryA(buffer.data(), UINT(buffer.size()));
    const std::string reference(buffer.data(), count);
    check("GetWindowsDirectoryA itself gives a directory that fits MAX_PATH",
          count > 0 && count < buffer.size() && std::strlen(buffer.data()) == count,
          "count " + std::to_string(count));

    const std::string directory = windowsDirectory();
    check("windowsDirectory() is not empty", !directory.empty());
    check("windowsDirectory() holds no zero, at its end or inside it",
          directory.find('\0') == std::string::npos, quoted(directory));
    check("windowsDirectory() is GetWindowsDirectoryA's answer", directory == reference,
          quoted(directory) + " against " + quoted(reference));
    std::printf("note: the Windows directory is %s\n", quoted(directory).c_str());

    // A directory longer than the first buffer, made by giving the first call too little room:
    // the answer must come whole from the second call.
    const std::size_t length = reference.size();
    for (std::size_t size : {std::size_t(0), std::size_t(1), std::size_t(2), length - 1, length,
                             length + 1, std::size_t(128)}) {
        const std::string answer = windowsDirectory(size);
        check("first buffer of " + std::to_string(size) + " characters (directory of "
                      + std::to_string(length) + ")",
              answer == reference, quoted(answer));
    }
}

// What the Users of the machine are allowed on the file or folder at path by the entries that
// name them, and which of those entries pass on to what is made inside.
bool underWine()
{
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version");
}

struct UsersEntry
{
    bool found = false;
    ACCESS_MASK allowed = 0;
    BYTE inheritance = 0;
};

UsersEntry usersEntryOf(const std::wstring &path)
{
    UsersEntry entry;
    PACL acl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                              nullptr, &acl, nullptr, &descriptor)
                != ERROR_SUCCESS
        || !acl)
        return entry;
    BYTE users[SECURITY_MAX_SID_SIZE];
    DWORD size = sizeof users;
    if (CreateWellKnownSid(WinBuiltinUsersSid, nullptr, users, &size)) {
        for (DWORD i = 0; i < acl->AceCount; ++i) {
            void *ace = nullptr;
            if (!GetAce(acl, i, &ace)
                || static_cast<ACE_HEADER *>(ace)->AceType != ACCESS_ALLOWED_ACE_TYPE)
                continue;
            auto *allowed = static_cast<ACCESS_ALLOWED_ACE *>(ace);
            if (!EqualSid(&allowed->SidStart, users))
                continue;
            entry.found = true;
            entry.allowed |= allowed->Mask;
            entry.inheritance
                    |= allowed->Header.AceFlags & (OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE);
        }
    }
    LocalFree(descriptor);
    return entry;
}

std::string describe(const UsersEntry &entry)
{
    if (!entry.found)
        return "no entry for the Users";
    char text[64];
    std::snprintf(text, sizeof text, "Users allowed 0x%lx, inheritance 0x%x", entry.allowed,
                  entry.inheritance);
    return text;
}

void sharedFolderChecks(const std::filesystem::path &folder)
{
    const std::wstring shared = sharedDataFolder();
    const DWORD kind = GetFileAttributesW(shared.c_str());
    check("sharedDataFolder() is a folder",
          !shared.empty() && kind != INVALID_FILE_ATTRIBUTES && (kind & FILE_ATTRIBUTE_DIRECTORY),
          ascii(shared));
    check("sharedDataFolder() has no closing separator", !shared.empty() && shared.back() != L'\\',
          ascii(shared));
    std::printf("note: the shared data folder is %s\n", ascii(shared).c_str());

    // Change, not full control: reading, writing, adding to and removing files, not their
    // permissions or owner.
    constexpr ACCESS_MASK modify
            = FILE_GENERIC_READ | FILE_GENERIC_WRITE | FILE_GENERIC_EXECUTE | DELETE;
    const std::wstring made = (folder / "Contarella").wstring();
    DWORD code = makeSharedFolder(made);
    const DWORD madeKind = GetFileAttributesW(made.c_str());
    check("makeSharedFolder() makes a missing folder",
          code == 0 && madeKind != INVALID_FILE_ATTRIBUTES && (madeKind & FILE_ATTRIBUTE_DIRECTORY),
          "code " + std::to_string(code));
    const std::wstring file = made + L"\\tavrec2.txt";
    HANDLE handle = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle != INVALID_HANDLE_VALUE)
        CloseHandle(handle);
    check("a file can be made in it", handle != INVALID_HANDLE_VALUE);
    const UsersEntry entry = usersEntryOf(made);
    const UsersEntry fileEntry = usersEntryOf(file);
    if (underWine() && !entry.found) {
        // Wine keeps no permissions of its own: it gives every file the owner's, from the Unix
        // mode, whatever was asked.
        std::printf("note: the system keeps no permissions (Wine): the Users' rights on the "
                    "shared folder were not checked\n");
    } else {
        check("every account may change what is in it, and what is made there later",
              entry.found && (entry.allowed & modify) == modify
                      && (entry.allowed & (WRITE_DAC | WRITE_OWNER)) == 0
                      && entry.inheritance == (OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE),
              describe(entry));
        check("a file made in it by one account may be changed by every other",
              fileEntry.found && (fileEntry.allowed & modify) == modify, describe(fileEntry));
    }

    code = makeSharedFolder(made);
    check("an existing folder is fine", code == 0, "code " + std::to_string(code));
    code = makeSharedFolder(file);
    check("a file in its place is no folder", code == ERROR_ALREADY_EXISTS,
          "code " + std::to_string(code));
    code = makeSharedFolder((folder / "missing" / "Contarella").wstring());
    check("no folder is made in a missing one", code == ERROR_PATH_NOT_FOUND,
          "code " + std::to_string(code));
}

void soundChecks(const std::filesystem::path &folder)
{
    WinmmSound sound;
    check("winmm.dll is not loaded before the first cue",
          GetModuleHandleA("winmm.dll") == nullptr && sound.lookups() == 0);

    const std::string missing = (folder / "missing.wav").string();
    const Timed first = timedPlay(sound, missing);
    check("a missing file plays without a failure", first.result, ascii(sound.failure()));
    check("a missing file returns at once", first.milliseconds < promptly,
          std::to_string(first.milliseconds) + " ms");
    check("the first cue loads winmm.dll and looks the function up once",
          GetModuleHandleA("winmm.dll") != nullptr && sound.lookups() == 1,
          std::to_string(sound.lookups()) + " lookups");

    const std::filesystem::path tonePath = folder / "tone.wav";
    if (!writeWave(tonePath, toneMilliseconds)) {
        check("writing a wave file", false, tonePath.string());
        return;
    }
    const std::string tone = tonePath.string();
    const Timed played = timedPlay(sound, tone);
    check("a 3 s wave file plays without a failure", played.result, ascii(sound.failure()));
    check("a 3 s wave file returns while it plays on", played.milliseconds < promptly,
          std::to_string(played.milliseconds) + " ms");
    // A second start replaces the first; then a missing file stops it.
    const Timed again = timedPlay(sound, tone);
    const Timed stop = timedPlay(sound, missing);
    check("replacing a playing cue returns at once",
          again.result && stop.result && again.milliseconds < promptly
                  && stop.milliseconds < promptly,
          std::to_string(again.milliseconds) + " ms, " + std::to_string(stop.milliseconds) + " ms");
    check("four cues, one lookup", sound.lookups() == 1,
          std::to_string(sound.lookups()) + " lookups");
    std::printf("note: cues took %.1f, %.1f, %.1f and %.1f ms\n", first.milliseconds,
                played.milliseconds, again.milliseconds, stop.milliseconds);

    WinmmSound noLibrary("contarella-no-such-library.dll");
    const bool noLibraryPlayed = noLibrary.play(tone.c_str());
    const std::wstring libraryPrefix = L"contarella-no-such-library.dll: ";
    check("a missing library fails and says which, and why",
          !noLibraryPlayed && noLibrary.failure().starts_with(libraryPrefix)
                  && noLibrary.failure().size() > libraryPrefix.size(),
          ascii(noLibrary.failure()));
    check("a failed lookup is tried again at the next cue",
          !noLibrary.play(tone.c_str()) && noLibrary.lookups() == 2,
          std::to_string(noLibrary.lookups()) + " lookups");

    WinmmSound noFunction("winmm.dll", "sndPlaySoundNone");
    const bool noFunctionPlayed = noFunction.play(tone.c_str());
    const std::wstring functionPrefix = L"winmm.dll, sndPlaySoundNone: ";
    check("a missing function fails and says which, and why",
          !noFunctionPlayed && noFunction.failure().starts_with(functionPrefix)
                  && noFunction.failure().size() > functionPrefix.size(),
          ascii(noFunction.failure()));
    std::printf("note: the failures read \"%s\" and \"%s\"\n", ascii(noLibrary.failure()).c_str(),
                ascii(noFunction.failure()).c_str());

    // The game looks the function up where a cue is asked for, ahead of the cue itself.
    WinmmSound looked;
    check("ready() looks the function up once",
          looked.ready() && looked.ready() && looked.lookups() == 1 && looked.failure().empty(),
          std::to_string(looked.lookups()) + " lookups, " + ascii(looked.failure()));
    check("a cue after ready() needs no lookup of its own",
          looked.play(missing.c_str()) && looked.lookups() == 1,
          std::to_string(looked.lookups()) + " lookups");
    WinmmSound cannotPlay("contarella-no-such-library.dll");
    check("ready() fails as the cue would when the library is missing, and says why",
          !cannotPlay.ready() && cannotPlay.failure().starts_with(libraryPrefix)
                  && !cannotPlay.play(tone.c_str()) && cannotPlay.lookups() == 2,
          ascii(cannotPlay.failure()));
}

// The cues as the game plays them, for a recording made outside.
void playCues(const std::vector<std::string> &arguments)
{
    WinmmSound sound;
    for (std::size_t i = 0; i < arguments.size(); i += 2) {
        if (i > 0)
            Sleep(DWORD(std::atoi(arguments[i - 1].c_str())));
        const Timed cue = timedPlay(sound, arguments[i]);
        const std::string name = "cue " + std::to_string(i / 2 + 1) + " (" + arguments[i] + ")";
        check(name + " plays without a failure", cue.result, ascii(sound.failure()));
        check(name + " returns at once", cue.milliseconds < promptly,
              std::to_string(cue.milliseconds) + " ms");
    }
    Sleep(1000);
}

} // namespace

// A window's system menu loses Move and keeps the rest.
void windowMenuChecks()
{
    HWND window = CreateWindowExW(0, L"STATIC", L"Gioca con la Contarella", WS_OVERLAPPEDWINDOW,
                                  CW_USEDEFAULT, CW_USEDEFAULT, 400, 300, nullptr, nullptr,
                                  GetModuleHandleW(nullptr), nullptr);
    if (!window) {
        std::printf("note: no window could be made (error %lu); the system menu was not tried\n",
                    GetLastError());
        return;
    }
    HMENU menu = GetSystemMenu(window, FALSE);
    check("a new window's system menu has Move", menu
                  && GetMenuState(menu, SC_MOVE, MF_BYCOMMAND) != UINT(-1));
    check("removeMoveCommand() succeeds", removeMoveCommand(window));
    menu = GetSystemMenu(window, FALSE);
    check("the system menu has no Move any more",
          menu && GetMenuState(menu, SC_MOVE, MF_BYCOMMAND) == UINT(-1));
    for (const auto &[command, name] : {std::pair{SC_SIZE, "Size"}, std::pair{SC_MINIMIZE, "Minimize"},
                                        std::pair{SC_MAXIMIZE, "Maximize"},
                                        std::pair{SC_CLOSE, "Close"}})
        check(std::string("the system menu keeps ") + name,
              menu && GetMenuState(menu, UINT(command), MF_BYCOMMAND) != UINT(-1));
    check("a second call finds Move gone and succeeds", removeMoveCommand(window));
    DestroyWindow(window);
}

int main(int argc, char **argv)
{
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    if (!arguments.empty()) {
        if (arguments[0] != "--cue" || (arguments.size() != 2 && arguments.size() != 4)) {
            std::fprintf(stderr, "usage: wincore_test.exe [--cue FILE [DELAY_MS FILE2]]\n");
            return 2;
        }
        playCues({arguments.begin() + 1, arguments.end()});
        return summary();
    }

    windowsDirectoryChecks();
    windowMenuChecks();

    std::error_code error;
    const std::filesystem::path folder = std::filesystem::temp_directory_path(error)
            / ("contarella-wincore-" + std::to_string(GetCurrentProcessId()));
    if (!error)
        std::filesystem::create_directories(folder, error);
    if (error) {
        check("a temporary folder", false, error.message());
    } else {
        sharedFolderChecks(folder);
        soundChecks(folder);
        // The last cue was a missing file, so nothing holds the tone any more.
        std::filesystem::remove_all(folder, error);
        if (error)
            std::printf("note: %s was left behind: %s\n", folder.string().c_str(),
                        error.message().c_str());
    }

    return summary();
}
