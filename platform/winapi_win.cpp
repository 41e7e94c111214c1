#include "platform/winapi_win.h"

#include "platform/systemreason_win.h"

#include <utility>

#include <windows.h>

#include <sddl.h>
#include <shlobj.h>

namespace {

// BOOL sndPlaySoundA(LPCSTR name, UINT flags)
using SndPlaySoundA = BOOL(WINAPI *)(LPCSTR, UINT);

// SND_ASYNC: return at once while the sound plays on; SND_NODEFAULT: a file that cannot be found
// or played is silence, not the system's default sound. Without SND_NOSTOP a new cue stops the
// one still playing.
constexpr UINT cueFlags = 0x0001 | 0x0002;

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

std::wstring sharedDataFolder()
{
    wchar_t buffer[MAX_PATH] = {};
    if (SHGetFolderPathW(nullptr, CSIDL_COMMON_APPDATA, nullptr, SHGFP_TYPE_CURRENT, buffer)
        != S_OK)
        return {};
    std::wstring folder(buffer);
    while (folder.size() > 3 && folder.back() == L'\\')
        folder.pop_back();
    return folder;
}

unsigned long makeSharedFolder(const std::wstring &path)
{
    // The machine's Users may change what is in it, inherited by every file and folder made
    // there; the parent's own entries (the system and the administrators) are inherited too.
    // Without this the files would be their maker's alone, and the next child's record would stop
    // at a file that another account made.
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(
                L"D:(A;OICI;0x1301bf;;;BU)", SDDL_REVISION_1, &descriptor, nullptr))
        return GetLastError();
    SECURITY_ATTRIBUTES attributes{sizeof attributes, descriptor, FALSE};
    DWORD code = CreateDirectoryW(path.c_str(), &attributes) ? 0 : GetLastError();
    LocalFree(descriptor);
    if (code == ERROR_ALREADY_EXISTS) {
        const DWORD kind = GetFileAttributesW(path.c_str());
        code = kind != INVALID_FILE_ATTRIBUTES && (kind & FILE_ATTRIBUTE_DIRECTORY)
                ? 0
                : ERROR_ALREADY_EXISTS;
    }
    return code;
}

WinmmSound::WinmmSound(std::string library, std::string function)
    : m_library(std::move(library)), m_function(std::move(function))
{ }

bool WinmmSound::play(const char *path)
{
    if (!ready())
        return false;
    reinterpret_cast<SndPlaySoundA>(m_address)(path, cueFlags); // the result tells nothing
    return true;
}

bool WinmmSound::ready()
{
    if (m_address)
        return true;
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

bool removeMoveCommand(void *window)
{
    HMENU menu = GetSystemMenu(static_cast<HWND>(window), FALSE);
    if (!menu)
        return false;
    // Absent already is as good.
    if (GetMenuState(menu, SC_MOVE, MF_BYCOMMAND) == UINT(-1))
        return true;
    return DeleteMenu(menu, SC_MOVE, MF_BYCOMMAND) != FALSE;
}
