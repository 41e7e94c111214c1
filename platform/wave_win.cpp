#include "platform/realplatform.h"

#include "platform/runtimeerror.h"

#include <windows.h>

namespace {

// BOOL sndPlaySoundA(LPCSTR name, UINT flags), looked up by name as the game always did.
using SndPlaySoundA = BOOL(WINAPI *)(LPCSTR, UINT);

// SND_ASYNC: return at once while the sound plays on; SND_NODEFAULT: a file that cannot be found
// or played is silence, not the system's default sound. Without SND_NOSTOP a new cue stops the
// one still playing.
constexpr UINT cueFlags = 0x0001 | 0x0002;

QString systemReason(DWORD code)
{
    wchar_t *text = nullptr;
    const DWORD length
            = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM
                                     | FORMAT_MESSAGE_IGNORE_INSERTS,
                             nullptr, code, 0, reinterpret_cast<LPWSTR>(&text), 0, nullptr);
    QString reason = length ? QString::fromWCharArray(text, int(length)).trimmed()
                            : QStringLiteral("errore %1").arg(code);
    if (text)
        LocalFree(text);
    return reason;
}

class WinmmPlayer : public WavePlayer
{
public:
    explicit WinmmPlayer(SndPlaySoundA function) : m_sndPlaySound(function) { }

    void play(const QByteArray &path) override
    {
        m_sndPlaySound(path.constData(), cueFlags); // the result tells nothing the game uses
    }

private:
    SndPlaySoundA m_sndPlaySound;
};

} // namespace

std::unique_ptr<WavePlayer> WavePlayer::create()
{
    // Kept loaded for the rest of the run, like the function's address.
    HMODULE library = LoadLibraryA("winmm.dll");
    if (!library) {
        const DWORD code = GetLastError();
        throw RuntimeError(RuntimeError::FileNotFoundLibrary,
                           QStringLiteral("winmm.dll: ") + systemReason(code));
    }
    FARPROC address = GetProcAddress(library, "sndPlaySoundA");
    if (!address) {
        const DWORD code = GetLastError();
        throw RuntimeError(RuntimeError::FileNotFoundLibrary,
                           QStringLiteral("winmm.dll, sndPlaySoundA: ") + systemReason(code));
    }
    return std::make_unique<WinmmPlayer>(
            reinterpret_cast<SndPlaySoundA>(reinterpret_cast<void (*)()>(address)));
}
