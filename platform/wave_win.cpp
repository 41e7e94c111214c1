#include "platform/realplatform.h"

#include "platform/winapi_win.h"
#include "rules/runtimeerror.h"

namespace {

// The cues through sndPlaySoundA of winmm, looked up by name at the first cue as the game always
// did; a lookup that fails is the game's run-time error, raised in the handler that asked for the
// cue (and, should a cue still meet it, under the courier's guard).
class WinmmPlayer : public WavePlayer
{
public:
    void ensureReady() override
    {
        if (!m_sound.ready())
            fail();
    }

    void play(const QByteArray &path) override
    {
        if (!m_sound.play(path.constData()))
            fail();
    }

private:
    [[noreturn]] void fail() const
    {
        throw RuntimeError(RuntimeError::FileNotFoundLibrary,
                           QString::fromStdWString(m_sound.failure()));
    }

    WinmmSound m_sound;
};

} // namespace

std::unique_ptr<WavePlayer> WavePlayer::create()
{
    return std::make_unique<WinmmPlayer>();
}
