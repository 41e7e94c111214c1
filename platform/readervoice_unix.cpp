#include "platform/readervoice.h"

#include "platform/loadedlibrary_unix.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMetaType>
#include <QDBusMessage>
#include <QFile>
#include <QStandardPaths>

#include <libspeechd.h>

#include <pthread.h>

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <deque>
#include <future>
#include <mutex>
#include <system_error>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// A request that waited this long behind a stuck speech server is not said at all: the caller
// says it its own way instead, and never twice.
constexpr std::chrono::milliseconds staleAfter{1000};
// How long the owner waits for a stuck server before leaving the thread to finish on its own.
constexpr std::chrono::milliseconds closeWait{1000};
// The longest a question to the desktop's buses may take.
constexpr int busTimeoutMs = 500;

// The speech server's own client library, opened on the speech thread when it is first needed:
// a machine without it says everything the screen reader's way.
struct Libspeechd
{
    decltype(&::spd_open2) open = nullptr;
    decltype(&::spd_close) close = nullptr;
    decltype(&::spd_say) say = nullptr;
    decltype(&::spd_cancel) cancel = nullptr;
    decltype(&::spd_cancel_all) cancelAll = nullptr;
    decltype(&::spd_set_language) setLanguage = nullptr;
    decltype(&::spd_set_voice_rate) setRate = nullptr;
    decltype(&::spd_set_output_module) setModule = nullptr;
    decltype(&::spd_set_synthesis_voice) setVoice = nullptr;

    static const Libspeechd *load()
    {
        return loadFunctions<Libspeechd>("libspeechd.so.2", [](const LoadedLibrary &file,
                                                               Libspeechd &library) {
            return file.find(library.open, "spd_open2") && file.find(library.close, "spd_close")
                    && file.find(library.say, "spd_say")
                    && file.find(library.cancel, "spd_cancel")
                    && file.find(library.cancelAll, "spd_cancel_all")
                    && file.find(library.setLanguage, "spd_set_language")
                    && file.find(library.setRate, "spd_set_voice_rate")
                    && file.find(library.setModule, "spd_set_output_module")
                    && file.find(library.setVoice, "spd_set_synthesis_voice");
        });
    }
};

QDBusMessage askBus(const QDBusConnection &bus, const QString &service, const QString &path,
                    const QString &interface, const QString &method,
                    const QVariantList &arguments = {})
{
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, interface, method);
    call.setArguments(arguments);
    return bus.call(call, QDBus::Block, busTimeoutMs);
}

QVariant firstAnswer(const QDBusMessage &reply)
{
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    return reply.arguments().constFirst();
}

// Whether a screen reader runs: the desktop says so, or something on the accessibility bus
// follows the focus from one program to the next, as Orca does from its start to its end (it
// leaves the desktop's own flag as it is, and the bus's "enabled" stays set after it quits).
class ScreenReaderWatch
{
public:
    ~ScreenReaderWatch() { QDBusConnection::disconnectFromBus(connectionName()); }

    bool screenReaderRuns()
    {
        const QDBusConnection session = QDBusConnection::sessionBus();
        if (!session.isConnected())
            return false;
        const QVariant answer = firstAnswer(
                askBus(session, QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                       QStringLiteral("org.freedesktop.DBus.Properties"),
                       QStringLiteral("GetAll"), {QStringLiteral("org.a11y.Status")}));
        const QVariantMap status = qdbus_cast<QVariantMap>(answer);
        if (status.value(QStringLiteral("ScreenReaderEnabled")).toBool())
            return true;
        // Every assistive program turns accessibility on as it starts; a desktop where it is off
        // has none, and its accessibility bus is left alone.
        return status.value(QStringLiteral("IsEnabled")).toBool()
                && followsFocus(accessibilityBus(session));
    }

private:
    static QString connectionName() { return QStringLiteral("contarella-screen-reader"); }

    QDBusConnection accessibilityBus(const QDBusConnection &session)
    {
        QDBusConnection bus(connectionName());
        if (bus.isConnected())
            return bus;
        QDBusConnection::disconnectFromBus(connectionName());
        QString address = qEnvironmentVariable("AT_SPI_BUS_ADDRESS");
        if (address.isEmpty())
            address = firstAnswer(askBus(session, QStringLiteral("org.a11y.Bus"),
                                         QStringLiteral("/org/a11y/bus"),
                                         QStringLiteral("org.a11y.Bus"),
                                         QStringLiteral("GetAddress")))
                              .toString();
        return address.isEmpty() ? bus : QDBusConnection::connectToBus(address, connectionName());
    }

    static bool followsFocus(const QDBusConnection &bus)
    {
        if (!bus.isConnected())
            return false;
        // The registry answers for every listener itself: no program is asked.
        const QVariant events = firstAnswer(askBus(
                bus, QStringLiteral("org.a11y.atspi.Registry"),
                QStringLiteral("/org/a11y/atspi/registry"),
                QStringLiteral("org.a11y.atspi.Registry"),
                QStringLiteral("GetRegisteredEvents")));
        if (!events.canConvert<QDBusArgument>())
            return false;
        const QDBusArgument listeners = events.value<QDBusArgument>();
        bool found = false;
        listeners.beginArray();
        while (!listeners.atEnd()) {
            QString listener;
            QString event;
            listeners.beginStructure();
            listeners >> listener >> event;
            listeners.endStructure();
            found = found || event.startsWith(QLatin1String("Focus:"))
                    || event.startsWith(QLatin1String("Object:StateChanged:Focused"));
        }
        listeners.endArray();
        return found;
    }
};

// Two connections to the screen reader's speech server: the first texts of the requests on one,
// what follows them on the other, so that a key can drop the followers and leave a first text
// still playing whole. Every call may wait for the server, so all of them run on the speech
// thread.
class SpeechServer
{
public:
    ~SpeechServer() { close(); }

    bool say(const QStringList &texts)
    {
        // The library only once a screen reader is found: without one it would only take pages.
        if (texts.isEmpty() || !m_watch.screenReaderRuns() || !(m_library = Libspeechd::load()))
            return false;
        // A server that was restarted leaves the old connection dead: one fresh one, then no more.
        for (int attempt = 0; attempt < 2; ++attempt) {
            if (reach() && m_library->say(m_first, SPD_IMPORTANT,
                                          texts.constFirst().toUtf8().constData()) >= 0) {
                for (qsizetype index = 1; index < texts.size(); ++index)
                    m_library->say(m_followers, SPD_IMPORTANT, texts.at(index).toUtf8().constData());
                return true;
            }
            close();
        }
        return false;
    }

    void hushFollowers()
    {
        if (m_followers)
            m_library->cancel(m_followers);
    }

    void prepare()
    {
        if (m_watch.screenReaderRuns() && (m_library = Libspeechd::load()))
            reach();
    }

    // Only where a screen reader was found: no other program's speech is ever touched.
    void silenceAll()
    {
        if (m_first)
            m_library->cancelAll(m_first);
    }

private:
    bool reach()
    {
        if (!m_first)
            m_first = open("marks");
        if (!m_followers)
            m_followers = open("again");
        if (!m_first || !m_followers) {
            close();
            return false;
        }
        // The player may change the screen reader's voice at any time; its file says how.
        const ReaderVoiceSettings settings = orcaVoiceSettings(orcaSettingsFile());
        if (!m_settled || settings != m_settings) {
            for (SPDConnection *connection : {m_first, m_followers})
                apply(connection, settings);
            m_settings = settings;
            m_settled = true;
        }
        return true;
    }

    SPDConnection *open(const char *name)
    {
        char *error = nullptr;
        // The address comes from the desktop (SPEECHD_ADDRESS, or the user's own socket). A server
        // is never started from here: the screen reader has its own running, or there is none.
        SPDConnection *connection = m_library->open("contarella", name, nullptr, SPD_MODE_SINGLE,
                                                    nullptr, 0, &error);
        std::free(error);
        return connection;
    }

    void apply(SPDConnection *connection, const ReaderVoiceSettings &settings)
    {
        if (!settings.module.isEmpty())
            m_library->setModule(connection, settings.module.constData());
        m_library->setLanguage(connection, "it");
        if (!settings.voiceName.isEmpty())
            m_library->setVoice(connection, settings.voiceName.constData());
        m_library->setRate(connection, settings.rate);
    }

    static QByteArray orcaSettingsFile()
    {
        QFile file(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
                   + QStringLiteral("/orca/user-settings.conf"));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    void close()
    {
        for (SPDConnection **connection : {&m_first, &m_followers}) {
            if (*connection)
                m_library->close(*connection);
            *connection = nullptr;
        }
        m_settled = false;
    }

    const Libspeechd *m_library = nullptr;
    ScreenReaderWatch m_watch;
    SPDConnection *m_first = nullptr;
    SPDConnection *m_followers = nullptr;
    ReaderVoiceSettings m_settings;
    bool m_settled = false;
};

// Shared by the speech thread and its owner: a thread left behind in a stuck server keeps it.
struct Mailbox
{
    enum class Kind { Say, Hush, Prepare, SilenceAll };
    struct Request
    {
        Kind kind;
        QStringList texts;
        ReaderVoice::Done done;
        Clock::time_point posted;
    };

    std::mutex mutex; // held only to touch the fields below, never across a server call
    std::condition_variable changed;
    std::deque<Request> requests;
    bool closing = false;
    bool finished = false; // the server's connections are closed; the thread ends
};

void serve(const std::shared_ptr<Mailbox> &mailbox)
{
    // A server that goes away leaves its sockets closed: writing to one must fail, not end us.
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
    {
        SpeechServer server;
        for (;;) {
            Mailbox::Request request;
            {
                std::unique_lock lock(mailbox->mutex);
                mailbox->changed.wait(lock,
                                      [&] { return mailbox->closing || !mailbox->requests.empty(); });
                if (mailbox->closing)
                    break;
                request = std::move(mailbox->requests.front());
                mailbox->requests.pop_front();
            }
            switch (request.kind) {
            case Mailbox::Kind::Hush:
                server.hushFollowers();
                break;
            case Mailbox::Kind::Prepare:
                server.prepare();
                break;
            case Mailbox::Kind::SilenceAll:
                server.silenceAll();
                request.done(true);
                break;
            case Mailbox::Kind::Say:
                request.done(Clock::now() - request.posted <= staleAfter
                             && server.say(request.texts));
                break;
            }
        }
    }
    {
        std::lock_guard lock(mailbox->mutex);
        mailbox->finished = true;
    }
    mailbox->changed.notify_all();
}

class SpeechServerVoice : public ReaderVoice
{
public:
    SpeechServerVoice() : m_mailbox(std::make_shared<Mailbox>())
    {
        try {
            std::thread(serve, m_mailbox).detach();
        } catch (const std::system_error &) {
            m_mailbox.reset();
        }
    }

    ~SpeechServerVoice() override
    {
        if (!m_mailbox)
            return;
        std::unique_lock lock(m_mailbox->mutex);
        m_mailbox->closing = true;
        m_mailbox->changed.notify_all();
        // A thread stuck in a stopped server finishes whenever the server lets it.
        m_mailbox->changed.wait_for(lock, closeWait, [this] { return m_mailbox->finished; });
        // Whatever was still waiting is not said: its caller is going.
        m_mailbox->requests.clear();
    }

    void say(const QStringList &texts, Done done) override
    {
        if (!post({Mailbox::Kind::Say, texts, done, Clock::now()}))
            done(false);
    }

    void hushFollowers() override { post({Mailbox::Kind::Hush, {}, {}, Clock::now()}); }
    void prepare() override { post({Mailbox::Kind::Prepare, {}, {}, Clock::now()}); }

    void silenceAll(std::chrono::milliseconds wait) override
    {
        auto silenced = std::make_shared<std::promise<void>>();
        std::future<void> done = silenced->get_future();
        if (post({Mailbox::Kind::SilenceAll, {}, [silenced](bool) { silenced->set_value(); },
                  Clock::now()}))
            done.wait_for(wait);
    }

private:
    bool post(Mailbox::Request request)
    {
        if (!m_mailbox)
            return false;
        {
            std::lock_guard lock(m_mailbox->mutex);
            m_mailbox->requests.push_back(std::move(request));
        }
        m_mailbox->changed.notify_one();
        return true;
    }

    std::shared_ptr<Mailbox> m_mailbox;
};

} // namespace

std::unique_ptr<ReaderVoice> ReaderVoice::create()
{
    return std::make_unique<SpeechServerVoice>();
}
