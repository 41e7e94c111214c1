#pragma once

// The game's Win32 calls in plain C++, without Qt, so that they build and are tested with a bare
// MinGW compiler; wave_win.cpp and recorddir_win.cpp wrap them for the rest of the game.

#include <cstddef>
#include <string>

// The Windows directory as GetWindowsDirectoryA copies it (8-bit text in the ANSI code page),
// without the closing zero. The first call gets a buffer of initialBuffer characters, the
// game's 128; a directory that does not fit makes the system answer with the size it needs
// instead, and the call is made again with that much room. Empty when the system gives none.
std::string windowsDirectory(std::size_t initialBuffer = 128);

// The folder whose data every account of the machine shares (C:\ProgramData on a usual
// installation), without a closing separator; empty when the system knows none.
std::wstring sharedDataFolder();

// Makes the folder when it is missing, so that every account of the machine may create, change
// and remove the files in it, and the files it holds later, whoever made them; an existing folder
// keeps its permissions. 0 when a folder is there afterwards, else the system's error code.
unsigned long makeSharedFolder(const std::wstring &path);

// sndPlaySoundA of winmm.dll, looked up by name at the first cue and kept for the rest of the
// run. The names can be changed so that a test can make the lookup fail.
class WinmmSound
{
public:
    explicit WinmmSound(std::string library = "winmm.dll", std::string function = "sndPlaySoundA");

    // Starts the wave file at path (8-bit text in the ANSI code page) with SND_ASYNC and
    // SND_NODEFAULT, replacing a cue still playing, and returns at once without looking at the
    // function's result: a missing or unplayable file is silence, not a failure. false only
    // when the library or the function cannot be found; failure() then says which and why, and
    // the next cue looks again.
    bool play(const char *path);
    // Looks the function up now, if no cue has yet, and plays nothing: false as play() gives it.
    bool ready();
    const std::wstring &failure() const { return m_failure; }
    // How often the lookup ran: once in a whole run when it succeeds.
    int lookups() const { return m_lookups; }

private:
    std::string m_library;
    std::string m_function;
    void (*m_address)() = nullptr; // the function, cast to its own type at the call
    std::wstring m_failure;
    int m_lookups = 0;
};

// Takes Move out of the window's system menu, so that the window cannot be moved, by its title
// bar or from the keyboard; Size, Minimize, Maximize and Close stay. window is an HWND. false
// when the window has no system menu or the command cannot be taken out.
bool removeMoveCommand(void *window);
