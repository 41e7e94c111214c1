#include "platform/realplatform.h"

#include <canberra.h>

namespace {

// libcanberra streams the file to the desktop's sound server from its own thread, so a cue
// returns at once; a missing file, a bad file or no server simply make it fail, silently.
class CanberraPlayer : public WavePlayer
{
public:
    CanberraPlayer() { open(); }
    ~CanberraPlayer() override { close(); }

    void play(const QByteArray &path) override
    {
        if (!m_context)
            open();
        if (!m_context)
            return;
        // One id for every cue: cancelling it stops the cue still playing, so the new one takes
        // its place.
        ca_context_cancel(m_context, cueId);
        const int result = ca_context_play(m_context, cueId, CA_PROP_MEDIA_FILENAME,
                                           path.constData(), CA_PROP_MEDIA_ROLE, "game",
                                           CA_PROP_CANBERRA_CACHE_CONTROL, "never", nullptr);
        // A server that went away leaves the context dead; the next cue starts a fresh one, so
        // the sound comes back when the server does.
        if (result == CA_ERROR_DISCONNECTED || result == CA_ERROR_STATE)
            close();
    }

private:
    static constexpr uint32_t cueId = 1;

    void open()
    {
        if (ca_context_create(&m_context) != CA_SUCCESS) {
            m_context = nullptr;
            return;
        }
        ca_context_change_props(m_context, CA_PROP_APPLICATION_NAME, "Contarella",
                                CA_PROP_APPLICATION_ID, "contarella", nullptr);
    }

    void close()
    {
        if (m_context)
            ca_context_destroy(m_context);
        m_context = nullptr;
    }

    ca_context *m_context = nullptr;
};

} // namespace

std::unique_ptr<WavePlayer> WavePlayer::create()
{
    return std::make_unique<CanberraPlayer>();
}
