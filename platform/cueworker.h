#pragma once

#include <QByteArray>

#include <chrono>
#include <memory>

// A sound library as the cue worker drives it. Its calls may block for as long as the sound
// server does (a stopped server held each one for 30 s), so all of them, its destruction
// included, run on the worker's thread and never on the window's.
class CueBackend
{
public:
    virtual ~CueBackend() = default;
    // Once, first thing on the worker's thread: load the library, reach the sound server.
    virtual void open() = 0;
    // Starts the wave file at path, replacing the cue still playing.
    virtual void play(const QByteArray &path) = 0;
};

// Plays cues through a backend on a thread of its own, so that asking for a cue returns at once
// whatever the sound server does. Requests wait in a mailbox of one: while the backend is busy,
// a newer request replaces the one waiting, and a request that waited longer than staleAfter is
// dropped, since a cue heard long after its answer would belong to no answer.
class CueWorker
{
public:
    static constexpr std::chrono::milliseconds defaultStaleAfter{1500};
    // How long the destructor waits for a busy backend before leaving it to finish on its own.
    static constexpr std::chrono::milliseconds closeWait{1000};

    // Starts the thread, which opens the backend at once. A system that gives no thread leaves
    // the worker silent.
    explicit CueWorker(std::unique_ptr<CueBackend> backend,
                       std::chrono::milliseconds staleAfter = defaultStaleAfter);
    ~CueWorker();
    CueWorker(const CueWorker &) = delete;
    CueWorker &operator=(const CueWorker &) = delete;

    // Never waits for the backend: it only leaves the path in the mailbox.
    void post(const QByteArray &path);

private:
    struct Mailbox;
    static void serve(const std::shared_ptr<Mailbox> &mailbox, std::unique_ptr<CueBackend> backend);

    std::shared_ptr<Mailbox> m_mailbox;
};
