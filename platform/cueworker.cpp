#include "platform/cueworker.h"

#include <condition_variable>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

// Shared by the worker's thread and the CueWorker: a thread left behind in a stuck backend keeps
// it alive after the CueWorker is gone.
struct CueWorker::Mailbox
{
    struct Request
    {
        QByteArray path;
        std::chrono::steady_clock::time_point posted;
    };

    std::mutex mutex; // held only to touch the fields below, never across a backend call
    std::condition_variable changed;
    std::optional<Request> waiting;
    bool closing = false;
    bool finished = false; // the backend is destroyed; the thread ends
    std::chrono::milliseconds staleAfter{};
    std::thread thread;
};

void CueWorker::serve(const std::shared_ptr<Mailbox> &mailbox, std::unique_ptr<CueBackend> backend)
{
    backend->open();
    for (;;) {
        QByteArray path;
        {
            std::unique_lock lock(mailbox->mutex);
            // Sleeps until there is something to do: a waiting game costs no CPU here.
            mailbox->changed.wait(lock, [&] { return mailbox->closing || mailbox->waiting; });
            if (mailbox->closing)
                break;
            const auto request = std::move(*mailbox->waiting);
            mailbox->waiting.reset();
            if (std::chrono::steady_clock::now() - request.posted > mailbox->staleAfter)
                continue;
            path = request.path;
        }
        backend->play(path);
    }
    backend.reset();
    {
        std::lock_guard lock(mailbox->mutex);
        mailbox->finished = true;
    }
    mailbox->changed.notify_all();
}

CueWorker::CueWorker(std::unique_ptr<CueBackend> backend, std::chrono::milliseconds staleAfter)
    : m_mailbox(std::make_shared<Mailbox>())
{
    m_mailbox->staleAfter = staleAfter;
    try {
        m_mailbox->thread = std::thread(serve, m_mailbox, std::move(backend));
    } catch (const std::system_error &) {
        m_mailbox.reset();
    }
}

CueWorker::~CueWorker()
{
    if (!m_mailbox)
        return;
    bool finished;
    {
        std::unique_lock lock(m_mailbox->mutex);
        m_mailbox->closing = true;
        m_mailbox->waiting.reset();
        m_mailbox->changed.notify_all();
        finished = m_mailbox->changed.wait_for(lock, closeWait,
                                               [this] { return m_mailbox->finished; });
    }
    // A backend stuck in a stopped sound server must not hold up whoever destroys the worker: the
    // thread then finishes, and destroys the backend, whenever the server lets it.
    if (finished)
        m_mailbox->thread.join();
    else
        m_mailbox->thread.detach();
}

void CueWorker::post(const QByteArray &path)
{
    if (!m_mailbox)
        return;
    {
        std::lock_guard lock(m_mailbox->mutex);
        m_mailbox->waiting = Mailbox::Request{path, std::chrono::steady_clock::now()};
    }
    m_mailbox->changed.notify_one();
}
