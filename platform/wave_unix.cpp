#include "platform/realplatform.h"

#include "platform/cueworker.h"
#include "platform/loadedlibrary_unix.h"
#include "platform/pulsecues_unix.h"

#include <canberra.h>

namespace {

// libcanberra and the codecs it pulls in are loaded on the cue worker once the game window is up,
// not at start, and only where no PulseAudio server answers (an ALSA-only machine): the name
// prompt comes up sooner, and a machine without the library just stays silent.
struct Canberra
{
    decltype(&::ca_context_create) create = nullptr;
    decltype(&::ca_context_destroy) destroy = nullptr;
    decltype(&::ca_context_change_props) changeProps = nullptr;
    decltype(&::ca_context_open) connect = nullptr;
    decltype(&::ca_context_play) play = nullptr;
    decltype(&::ca_context_cancel) cancel = nullptr;

    static const Canberra *load()
    {
        return loadFunctions<Canberra>(
                "libcanberra.so.0", [](const LoadedLibrary &file, Canberra &library) {
                    return file.find(library.create, "ca_context_create")
                            && file.find(library.destroy, "ca_context_destroy")
                            && file.find(library.changeProps, "ca_context_change_props")
                            && file.find(library.connect, "ca_context_open")
                            && file.find(library.play, "ca_context_play")
                            && file.find(library.cancel, "ca_context_cancel");
                });
    }
};

// libcanberra streams the file to the desktop's sound server; a missing file, a bad file or no
// server simply make a cue fail, silently. Every call waits for the server, so they all run on
// the cue worker.
class CanberraCues : public CueBackend
{
public:
    ~CanberraCues() override { close(); }

    void open() override
    {
        m_library = Canberra::load();
        openContext();
    }

    void play(const QByteArray &path) override
    {
        // A sound server that went away (restarted, say) leaves the context dead: every call
        // then fails with CA_ERROR_STATE. One fresh context brings the sound back with this cue.
        if (startCue(path) == CA_ERROR_STATE) {
            close();
            startCue(path);
        }
    }

private:
    int startCue(const QByteArray &path)
    {
        if (!m_context)
            openContext();
        if (!m_context)
            return CA_ERROR_NOTAVAILABLE;
        // The new cue starts before the old one is cancelled: cancelling first left the sink
        // without a stream until the new one was ready, a 20 ms hole now and then; this way the
        // second cue follows the first sample for sample.
        const uint32_t previous = m_cueId;
        m_cueId = m_cueId == UINT32_MAX ? 1 : m_cueId + 1;
        const int result = m_library->play(m_context, m_cueId, CA_PROP_MEDIA_FILENAME,
                                           path.constData(), CA_PROP_MEDIA_ROLE, "game",
                                           CA_PROP_CANBERRA_CACHE_CONTROL, "never", nullptr);
        if (previous)
            m_library->cancel(m_context, previous);
        return result;
    }

    void openContext()
    {
        if (!m_library || m_library->create(&m_context) != CA_SUCCESS) {
            m_context = nullptr;
            return;
        }
        m_library->changeProps(m_context, CA_PROP_APPLICATION_NAME, "Contarella",
                               CA_PROP_APPLICATION_ID, "contarella", nullptr);
        // Reaching the server now spares the first cue the wait; with no server the first cue
        // simply tries again.
        m_library->connect(m_context);
    }

    void close()
    {
        if (m_context)
            m_library->destroy(m_context);
        m_context = nullptr;
    }

    const Canberra *m_library = nullptr;
    ca_context *m_context = nullptr;
    uint32_t m_cueId = 0; // the cue last started; 0 before the first
};

// The desktop's sound server straight through libpulse where one answers: libcanberra on top of
// it cost a quarter megabyte of libraries and big write buffers at the first answer. Where none
// answers at the start, libcanberra, which also reaches ALSA and finds a server started later.
class DesktopCues : public CueBackend
{
public:
    void open() override
    {
        m_backend = connectPulseCues();
        if (!m_backend) {
            m_backend = std::make_unique<CanberraCues>();
            m_backend->open();
        }
    }

    void play(const QByteArray &path) override { m_backend->play(path); }

private:
    std::unique_ptr<CueBackend> m_backend;
};

class DesktopPlayer : public WavePlayer
{
public:
    void play(const QByteArray &path) override { m_worker.post(path); }

private:
    CueWorker m_worker{std::make_unique<DesktopCues>()};
};

} // namespace

std::unique_ptr<WavePlayer> WavePlayer::create()
{
    return std::make_unique<DesktopPlayer>();
}
