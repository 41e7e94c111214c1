#include "platform/pulsecues_unix.h"

#include "platform/loadedlibrary_unix.h"
#include "platform/retried_unix.h"
#include "platform/wavefile.h"

#include <QString>

#include <pulse/context.h>
#include <pulse/proplist.h>
#include <pulse/rtclock.h>
#include <pulse/stream.h>
#include <pulse/thread-mainloop.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <optional>
#include <vector>

namespace {

// libpulse is opened on the cue worker once the game window is up, not at start; a machine
// without it plays its cues through libcanberra.
struct Pulse
{
    decltype(&::pa_threaded_mainloop_new) newLoop = nullptr;
    decltype(&::pa_threaded_mainloop_free) freeLoop = nullptr;
    decltype(&::pa_threaded_mainloop_start) startLoop = nullptr;
    decltype(&::pa_threaded_mainloop_stop) stopLoop = nullptr;
    decltype(&::pa_threaded_mainloop_lock) lock = nullptr;
    decltype(&::pa_threaded_mainloop_unlock) unlock = nullptr;
    decltype(&::pa_threaded_mainloop_wait) wait = nullptr;
    decltype(&::pa_threaded_mainloop_signal) signal = nullptr;
    decltype(&::pa_threaded_mainloop_get_api) api = nullptr;
    decltype(&::pa_proplist_new) newProperties = nullptr;
    decltype(&::pa_proplist_free) freeProperties = nullptr;
    decltype(&::pa_proplist_sets) setProperty = nullptr;
    decltype(&::pa_context_new_with_proplist) newContext = nullptr;
    decltype(&::pa_context_unref) unrefContext = nullptr;
    decltype(&::pa_context_connect) connectContext = nullptr;
    decltype(&::pa_context_disconnect) disconnect = nullptr;
    decltype(&::pa_context_get_state) contextState = nullptr;
    decltype(&::pa_context_set_state_callback) onContextState = nullptr;
    decltype(&::pa_context_rttime_new) newTimer = nullptr;
    decltype(&::pa_rtclock_now) now = nullptr;
    decltype(&::pa_stream_new_with_proplist) newStream = nullptr;
    decltype(&::pa_stream_unref) unrefStream = nullptr;
    decltype(&::pa_stream_connect_playback) connectPlayback = nullptr;
    decltype(&::pa_stream_disconnect) disconnectStream = nullptr;
    decltype(&::pa_stream_get_state) streamState = nullptr;
    decltype(&::pa_stream_set_state_callback) onStreamState = nullptr;
    decltype(&::pa_stream_set_write_callback) onWritable = nullptr;
    decltype(&::pa_stream_writable_size) writableSize = nullptr;
    decltype(&::pa_stream_get_buffer_attr) bufferSizes = nullptr;
    decltype(&::pa_stream_write) write = nullptr;
    decltype(&::pa_stream_drain) drain = nullptr;
    decltype(&::pa_operation_cancel) cancelOperation = nullptr;
    decltype(&::pa_operation_unref) unrefOperation = nullptr;

    static const Pulse *load()
    {
        return loadFunctions<Pulse>("libpulse.so.0", [](const LoadedLibrary &file, Pulse &p) {
            return file.find(p.newLoop, "pa_threaded_mainloop_new")
                    && file.find(p.freeLoop, "pa_threaded_mainloop_free")
                    && file.find(p.startLoop, "pa_threaded_mainloop_start")
                    && file.find(p.stopLoop, "pa_threaded_mainloop_stop")
                    && file.find(p.lock, "pa_threaded_mainloop_lock")
                    && file.find(p.unlock, "pa_threaded_mainloop_unlock")
                    && file.find(p.wait, "pa_threaded_mainloop_wait")
                    && file.find(p.signal, "pa_threaded_mainloop_signal")
                    && file.find(p.api, "pa_threaded_mainloop_get_api")
                    && file.find(p.newProperties, "pa_proplist_new")
                    && file.find(p.freeProperties, "pa_proplist_free")
                    && file.find(p.setProperty, "pa_proplist_sets")
                    && file.find(p.newContext, "pa_context_new_with_proplist")
                    && file.find(p.unrefContext, "pa_context_unref")
                    && file.find(p.connectContext, "pa_context_connect")
                    && file.find(p.disconnect, "pa_context_disconnect")
                    && file.find(p.contextState, "pa_context_get_state")
                    && file.find(p.onContextState, "pa_context_set_state_callback")
                    && file.find(p.newTimer, "pa_context_rttime_new")
                    && file.find(p.now, "pa_rtclock_now")
                    && file.find(p.newStream, "pa_stream_new_with_proplist")
                    && file.find(p.unrefStream, "pa_stream_unref")
                    && file.find(p.connectPlayback, "pa_stream_connect_playback")
                    && file.find(p.disconnectStream, "pa_stream_disconnect")
                    && file.find(p.streamState, "pa_stream_get_state")
                    && file.find(p.onStreamState, "pa_stream_set_state_callback")
                    && file.find(p.onWritable, "pa_stream_set_write_callback")
                    && file.find(p.writableSize, "pa_stream_writable_size")
                    && file.find(p.bufferSizes, "pa_stream_get_buffer_attr")
                    && file.find(p.write, "pa_stream_write")
                    && file.find(p.drain, "pa_stream_drain")
                    && file.find(p.cancelOperation, "pa_operation_cancel")
                    && file.find(p.unrefOperation, "pa_operation_unref");
        });
    }
};

// A cue is read whole into memory; a cue of ours is half a second, and anything far longer is
// no cue.
constexpr off_t largestCueFile = 16 * 1024 * 1024;

// How long the first connection may take before the game goes on without knowing: a server that
// answers at all answers in milliseconds, and requests waiting meanwhile must not grow stale.
constexpr pa_usec_t connectWait = 1000 * 1000;

struct CueFile
{
    QByteArray bytes;
    WaveSound sound;
};

// The whole wave file at path; none when it is missing, no regular file, or no wave we play.
std::optional<CueFile> readCue(const QByteArray &path)
{
    // Non-blocking, so that a pipe at the cue's name cannot hold the worker.
    const int fd
            = retried([&] { return ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK); });
    if (fd < 0)
        return std::nullopt;
    CueFile file;
    struct stat status;
    if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_size <= largestCueFile) {
        file.bytes.resize(qsizetype(status.st_size));
        qsizetype held = 0;
        while (held < file.bytes.size()) {
            const ssize_t got = retried([&] {
                return ::read(fd, file.bytes.data() + held, size_t(file.bytes.size() - held));
            });
            if (got <= 0)
                break;
            held += got;
        }
        file.bytes.truncate(held);
    }
    ::close(fd);
    const auto sound = readWave(file.bytes);
    if (!sound || sound->dataLength == 0)
        return std::nullopt;
    file.sound = *sound;
    return file;
}

class PulseCues : public CueBackend
{
public:
    explicit PulseCues(const Pulse &pulse) : m_pulse(pulse) { }
    ~PulseCues() override;
    PulseCues(const PulseCues &) = delete;
    PulseCues &operator=(const PulseCues &) = delete;

    // Starts libpulse's loop and the first connection; false when it has failed.
    bool reachServer();
    void open() override { }
    void play(const QByteArray &path) override;

private:
    // One cue's stream, from the request to the end of its sound.
    struct Cue
    {
        PulseCues *owner = nullptr;
        QByteArray name; // the path, as the desktop's mixer shows it
        CueFile file; // emptied once its samples are written
        qsizetype next = 0; // the first sample not written yet
        std::chrono::steady_clock::time_point asked;
        pa_stream *stream = nullptr;
        pa_operation *draining = nullptr;
        bool started = false; // its first samples are on their way to the server
        bool abandoned = false; // replaced while the server had not made its stream yet
    };

    // libpulse's lock, which its loop holds in every callback: our state is under it too.
    class Locked
    {
    public:
        explicit Locked(const PulseCues &owner) : m_owner(owner)
        {
            m_owner.m_pulse.lock(m_owner.m_loop);
        }
        ~Locked() { m_owner.m_pulse.unlock(m_owner.m_loop); }
        Locked(const Locked &) = delete;
        Locked &operator=(const Locked &) = delete;

    private:
        const PulseCues &m_owner;
    };

    void newContext();
    void dropContext();
    void connectStream(Cue &cue);
    void streamReady(Cue &cue);
    void feed(Cue &cue);
    void dropPending();
    void release(Cue &cue);

    static void contextChanged(pa_context *context, void *userdata);
    static void streamChanged(pa_stream *stream, void *userdata);
    static void streamWritable(pa_stream *stream, size_t bytes, void *userdata);
    static void streamDrained(pa_stream *stream, int success, void *userdata);

    const Pulse &m_pulse;
    pa_threaded_mainloop *m_loop = nullptr;
    pa_context *m_context = nullptr;
    bool m_contextDead = false; // failed or ended: the next cue makes a fresh one
    bool m_timedOut = false; // the first connection took too long to wait for
    std::vector<std::unique_ptr<Cue>> m_cues; // every cue with a stream or waiting for one
    Cue *m_playing = nullptr; // the cue heard now, or last
    Cue *m_pending = nullptr; // the newest cue, until its samples are written
};

PulseCues::~PulseCues()
{
    if (!m_loop)
        return;
    {
        Locked lock(*this);
        while (!m_cues.empty())
            release(*m_cues.back());
        dropContext();
    }
    m_pulse.stopLoop(m_loop);
    m_pulse.freeLoop(m_loop);
}

bool PulseCues::reachServer()
{
    m_loop = m_pulse.newLoop();
    if (!m_loop || m_pulse.startLoop(m_loop) < 0)
        return false;
    Locked lock(*this);
    newContext();
    if (!m_context)
        return false;
    pa_time_event *timer = m_pulse.newTimer(
            m_context, m_pulse.now() + connectWait,
            [](pa_mainloop_api *, pa_time_event *, const struct timeval *, void *userdata) {
                auto *cues = static_cast<PulseCues *>(userdata);
                cues->m_timedOut = true;
                cues->m_pulse.signal(cues->m_loop, 0);
            },
            this);
    while (timer && !m_timedOut && m_pulse.contextState(m_context) != PA_CONTEXT_READY
           && !m_contextDead)
        m_pulse.wait(m_loop);
    if (timer)
        m_pulse.api(m_loop)->time_free(timer);
    // Still connecting to a server that is slow to answer: cues start once it has.
    return !m_contextDead;
}

void PulseCues::play(const QByteArray &path)
{
    auto file = readCue(path);
    Locked lock(*this);
    dropPending();
    if (!file) {
        // A cue that cannot be played still replaces the one playing, with silence.
        if (m_playing)
            release(*m_playing);
        return;
    }
    // A server that went away (restarted, say) leaves the context dead; a fresh one brings the
    // sound back with this cue, as soon as it is connected.
    if (m_contextDead)
        newContext();
    if (!m_context || m_contextDead)
        return;
    auto cue = std::make_unique<Cue>();
    cue->owner = this;
    // The server takes only UTF-8 in a stream's name; bytes that are not are shown as U+FFFD.
    cue->name = QString::fromUtf8(path).toUtf8();
    cue->file = std::move(*file);
    cue->next = cue->file.sound.dataOffset;
    cue->asked = std::chrono::steady_clock::now();
    m_pending = cue.get();
    m_cues.push_back(std::move(cue));
    if (m_pulse.contextState(m_context) == PA_CONTEXT_READY)
        connectStream(*m_pending);
}

void PulseCues::newContext()
{
    dropContext();
    pa_proplist *properties = m_pulse.newProperties();
    m_pulse.setProperty(properties, PA_PROP_APPLICATION_NAME, "Contarella");
    m_pulse.setProperty(properties, PA_PROP_APPLICATION_ID, "contarella");
    m_context = m_pulse.newContext(m_pulse.api(m_loop), nullptr, properties);
    m_pulse.freeProperties(properties);
    if (!m_context)
        return;
    m_contextDead = false;
    m_pulse.onContextState(m_context, contextChanged, this);
    if (m_pulse.connectContext(m_context, nullptr, PA_CONTEXT_NOFLAGS, nullptr) < 0)
        m_contextDead = true;
}

void PulseCues::dropContext()
{
    if (!m_context)
        return;
    m_pulse.onContextState(m_context, nullptr, nullptr);
    m_pulse.disconnect(m_context);
    m_pulse.unrefContext(m_context);
    m_context = nullptr;
    m_contextDead = true;
}

void PulseCues::contextChanged(pa_context *context, void *userdata)
{
    auto *cues = static_cast<PulseCues *>(userdata);
    const pa_context_state_t state = cues->m_pulse.contextState(context);
    if (state == PA_CONTEXT_READY) {
        // The cue asked for while the context was connecting.
        if (cues->m_pending && !cues->m_pending->stream)
            cues->connectStream(*cues->m_pending);
    } else if (!PA_CONTEXT_IS_GOOD(state)) {
        // Its streams fail with it and are released as they do; a cue still waiting for the
        // context is lost with it.
        cues->m_contextDead = true;
        if (cues->m_pending && !cues->m_pending->stream)
            cues->release(*cues->m_pending);
    }
    cues->m_pulse.signal(cues->m_loop, 0);
}

void PulseCues::connectStream(Cue &cue)
{
    const WaveSound &sound = cue.file.sound;
    pa_sample_spec samples;
    samples.format = sound.samples == WaveSound::Samples::U8 ? PA_SAMPLE_U8 : PA_SAMPLE_S16LE;
    samples.rate = uint32_t(sound.rate);
    samples.channels = uint8_t(sound.channels);
    pa_proplist *properties = m_pulse.newProperties();
    m_pulse.setProperty(properties, PA_PROP_MEDIA_ROLE, "game");
    m_pulse.setProperty(properties, PA_PROP_MEDIA_FILENAME, cue.name.constData());
    cue.stream = m_pulse.newStream(m_context, cue.name.constData(), &samples, nullptr, properties);
    m_pulse.freeProperties(properties);
    if (!cue.stream) {
        release(cue);
        return;
    }
    m_pulse.onStreamState(cue.stream, streamChanged, &cue);
    m_pulse.onWritable(cue.stream, streamWritable, &cue);
    if (m_pulse.connectPlayback(cue.stream, nullptr, nullptr, PA_STREAM_NOFLAGS, nullptr, nullptr)
        < 0)
        release(cue);
}

void PulseCues::streamChanged(pa_stream *stream, void *userdata)
{
    auto &cue = *static_cast<Cue *>(userdata);
    const pa_stream_state_t state = cue.owner->m_pulse.streamState(stream);
    if (state == PA_STREAM_READY)
        cue.owner->streamReady(cue);
    else if (!PA_STREAM_IS_GOOD(state))
        cue.owner->release(cue);
}

void PulseCues::streamReady(Cue &cue)
{
    // A cue heard long after its answer would belong to no answer: a server that was stopped
    // for a while makes its streams only once it runs again.
    if (cue.abandoned
        || std::chrono::steady_clock::now() - cue.asked > CueWorker::defaultStaleAfter) {
        release(cue);
        return;
    }
    feed(cue);
}

void PulseCues::streamWritable(pa_stream *, size_t, void *userdata)
{
    auto &cue = *static_cast<Cue *>(userdata);
    cue.owner->feed(cue);
}

// Writes what the server takes of the cue's samples: the first time all of them that its queue
// holds, which is the whole of any cue of ours; the rest of a longer file as the server asks.
void PulseCues::feed(Cue &cue)
{
    const WaveSound &sound = cue.file.sound;
    const qsizetype end = sound.dataOffset + sound.dataLength;
    if (!cue.stream || cue.next >= end)
        return;
    size_t room = m_pulse.writableSize(cue.stream);
    if (room == size_t(-1)) {
        release(cue);
        return;
    }
    if (!cue.started) {
        if (const pa_buffer_attr *sizes = m_pulse.bufferSizes(cue.stream))
            room = std::max(room, size_t(sizes->maxlength));
    }
    size_t length = std::min(room, size_t(end - cue.next));
    length -= length % size_t(sound.frameBytes());
    if (length == 0)
        return;
    // libpulse copies the samples into its own memory, so the file can go once they are written.
    if (m_pulse.write(cue.stream, cue.file.bytes.constData() + cue.next, length, nullptr, 0,
                      PA_SEEK_RELATIVE)
        < 0) {
        release(cue);
        return;
    }
    cue.next += qsizetype(length);
    if (cue.next >= end) {
        cue.file.bytes = QByteArray();
        // A cue shorter than the server's start threshold starts playing with the drain.
        cue.draining = m_pulse.drain(cue.stream, streamDrained, &cue);
        if (!cue.draining) {
            release(cue);
            return;
        }
    }
    if (!cue.started) {
        cue.started = true;
        if (m_pending == &cue)
            m_pending = nullptr;
        // The old cue goes only now that the new one is on its way: stopping it first left the
        // sink without a stream until the new one was ready, a hole now and then; this way the
        // second cue follows the first sample for sample.
        if (m_playing)
            release(*m_playing);
        m_playing = &cue;
    }
}

void PulseCues::streamDrained(pa_stream *, int, void *userdata)
{
    auto &cue = *static_cast<Cue *>(userdata);
    cue.owner->m_pulse.unrefOperation(cue.draining);
    cue.draining = nullptr;
    cue.owner->release(cue);
}

void PulseCues::dropPending()
{
    Cue *cue = m_pending;
    if (!cue)
        return;
    m_pending = nullptr;
    // A stream the server has not made yet cannot be disconnected: it is let go once it is made,
    // never heard.
    if (cue->stream && m_pulse.streamState(cue->stream) == PA_STREAM_CREATING)
        cue->abandoned = true;
    else
        release(*cue);
}

void PulseCues::release(Cue &cue)
{
    if (cue.draining) {
        // Its callback would come after the cue is gone.
        m_pulse.cancelOperation(cue.draining);
        m_pulse.unrefOperation(cue.draining);
    }
    if (cue.stream) {
        m_pulse.onStreamState(cue.stream, nullptr, nullptr);
        m_pulse.onWritable(cue.stream, nullptr, nullptr);
        if (m_pulse.streamState(cue.stream) == PA_STREAM_READY)
            m_pulse.disconnectStream(cue.stream);
        m_pulse.unrefStream(cue.stream);
    }
    if (m_playing == &cue)
        m_playing = nullptr;
    if (m_pending == &cue)
        m_pending = nullptr;
    std::erase_if(m_cues, [&](const std::unique_ptr<Cue> &held) { return held.get() == &cue; });
}

} // namespace

std::unique_ptr<CueBackend> connectPulseCues()
{
    const Pulse *pulse = Pulse::load();
    if (!pulse)
        return nullptr;
    auto cues = std::make_unique<PulseCues>(*pulse);
    if (!cues->reachServer())
        return nullptr;
    return cues;
}
