#include "platform/winapi_win.h"

#include "platform/platformtexts.h"

#include <cwctype>
#include <utility>

#include <windows.h>

namespace {

// BOOL sndPlaySoundA(LPCSTR name, UINT flags)
using SndPlaySoundA = BOOL(WINAPI *)(LPCSTR, UINT);

// SND_ASYNC: return at once while the sound plays on; SND_NODEFAULT: a file that cannot be found
// or played is silence, not the system's default sound. Without SND_NOSTOP a new cue stops the
// one still playing.
constexpr UINT cueFlags = 0x0001 | 0x0002;

// The system's own words for an error code, in the user's language.
std::wstring systemReason(DWORD code)
{
    wchar_t *text = nullptr;
    const DWORD length
            = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM
                                     | FORMAT_MESSAGE_IGNORE_INSERTS,
                             nullptr, code, 0, reinterpret_cast<LPWSTR>(&text), 0, nullptr);
    std::wstring reason = length ? std::wstring(text, length) : std::wstring();
    if (text)
        LocalFree(text);
    // The system's texts end with a line break.
    const auto blank = [](wchar_t c) { return std::iswspace(c) != 0; };
    while (!reason.empty() && blank(reason.back()))
        reason.pop_back();
    while (!reason.empty() && blank(reason.front()))
        reason.erase(0, 1);
    return reason.empty() ? PlatformTexts::unknownSystemError + std::to_wstring(code) : reason;
}

// Our own names are plain ASCII.
std::wstring widened(const std::string &name)
{
    return std::wstring(name.begin(), name.end());
}

} // namespace

std::string windowsDirectory(std::size_t initialBuffer)
{
    std::string buffer(initialBuffer, '\0');
    UINT count = GetWindowsDirectoryA(buffer.data(), UINT(buffer.size()));
    // The needed size counts the closing zero, so it always exceeds the buffer that was too
    // small; a directory that grew in between gets a few more tries.
    for (int attempt = 0; attempt < 3 && count >= buffer.size(); ++attempt) {
        buffer.assign(count, '\0');
        count = GetWindowsDirectoryA(buffer.data(), UINT(buffer.size()));
    }
    if (count >= buffer.size())
        count = 0;
    buffer.resize(count);
    return buffer;
}

WinmmSound::WinmmSound(std::string library, std::string function)
    : m_library(std::move(library)), m_function(std::move(function))
{ }

bool WinmmSound::play(const char *path)
{
    if (!m_address && !lookUp())
        return false;
    reinterpret_cast<SndPlaySoundA>(m_address)(path, cueFlags); // the result tells nothing
    return true;
}

bool WinmmSound::lookUp()
{
    ++m_lookups;
    // Kept loaded for the rest of the run, like the function's address.
    HMODULE library = LoadLibraryA(m_library.c_str());
    if (!library) {
        const DWORD code = GetLastError();
        m_failure = widened(m_library) + L": " + systemReason(code);
        return false;
    }
    FARPROC address = GetProcAddress(library, m_function.c_str());
    if (!address) {
        const DWORD code = GetLastError();
        m_failure = widened(m_library) + L", " + widened(m_function) + L": " + systemReason(code);
        FreeLibrary(library);
        return false;
    }
    m_address = reinterpret_cast<void (*)()>(address);
    m_failure.clear();
    return true;
}
