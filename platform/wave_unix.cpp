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
        // A sound server that went away (restarted, say) leaves the context dead: every call
        // then fails with CA_ERROR_STATE. One fresh context brings the sound back with this cue.
        if (start(path) == CA_ERROR_STATE) {
            close();
            start(path);
        }
    }

private:
    int start(const QByteArray &path)
    {
        if (!m_context)
            open();
        if (!m_context)
            return CA_ERROR_OOM;
        // The new cue starts before the old one is cancelled: cancelling first left the sink
        // without a stream until the new one was ready, a 20 ms hole now and then; this way the
        // second cue follows the first sample for sample.
        const uint32_t previous = m_cueId;
        m_cueId = m_cueId == UINT32_MAX ? 1 : m_cueId + 1;
        const int result = ca_context_play(m_context, m_cueId, CA_PROP_MEDIA_FILENAME,
                                           path.constData(), CA_PROP_MEDIA_ROLE, "game",
                                           CA_PROP_CANBERRA_CACHE_CONTROL, "never", nullptr);
        if (previous)
            ca_context_cancel(m_context, previous);
        return result;
    }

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
    uint32_t m_cueId = 0; // the cue last started; 0 before the first
};

} // namespace

std::unique_ptr<WavePlayer> WavePlayer::create()
{
    return std::make_unique<CanberraPlayer>();
}
