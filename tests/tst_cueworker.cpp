// The cue worker with a backend that blocks where the test says, as a stopped sound server makes
// libcanberra block: asking for a cue and destroying the worker never wait for the backend, the
// newest request wins, a request left waiting too long is dropped, and every backend call runs
// on the worker's one thread.

#include "platform/cueworker.h"

#include <QTest>

#include <condition_variable>
#include <functional>
#include <future>
#include <mutex>
#include <thread>

namespace {

using namespace std::chrono_literals;

// Far longer than any of these steps takes; only reached when something hangs.
constexpr auto hangLimit = 10s;

// What the backend did, shared with the test: a backend left stuck outlives its worker.
struct Journal
{
    enum class Stage { None, Open, Play };

    std::mutex mutex;
    std::condition_variable changed;
    Stage blockIn = Stage::None; // the calls of that stage wait while the gate is shut
    bool gateShut = false;
    int opens = 0;
    QList<QByteArray> started; // play() entered, in order
    QList<QByteArray> played; // play() returned, in order
    bool destroyed = false;
    std::thread::id openThread;
    QList<std::thread::id> playThreads;
    std::thread::id destroyThread;

    void shut(Stage stage)
    {
        std::lock_guard lock(mutex);
        blockIn = stage;
        gateShut = true;
    }
    void release()
    {
        {
            std::lock_guard lock(mutex);
            gateShut = false;
        }
        changed.notify_all();
    }
    // Waits until done() holds (under the lock); false after the limit.
    bool waitFor(const std::function<bool()> &done,
                 std::chrono::milliseconds limit = std::chrono::milliseconds(hangLimit))
    {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, limit, done);
    }
    void passGate(std::unique_lock<std::mutex> &lock, Stage stage)
    {
        changed.wait(lock, [&] { return !(gateShut && blockIn == stage); });
    }
};

class FakeBackend : public CueBackend
{
public:
    explicit FakeBackend(std::shared_ptr<Journal> journal) : m_journal(std::move(journal)) { }
    ~FakeBackend() override
    {
        {
            std::lock_guard lock(m_journal->mutex);
            m_journal->destroyed = true;
            m_journal->destroyThread = std::this_thread::get_id();
        }
        m_journal->changed.notify_all();
    }

    void open() override
    {
        std::unique_lock lock(m_journal->mutex);
        ++m_journal->opens;
        m_journal->openThread = std::this_thread::get_id();
        m_journal->changed.notify_all();
        m_journal->passGate(lock, Journal::Stage::Open);
    }

    void play(const QByteArray &path) override
    {
        std::unique_lock lock(m_journal->mutex);
        m_journal->started.append(path);
        m_journal->playThreads.append(std::this_thread::get_id());
        m_journal->changed.notify_all();
        m_journal->passGate(lock, Journal::Stage::Play);
        m_journal->played.append(path);
        m_journal->changed.notify_all();
    }

private:
    std::shared_ptr<Journal> m_journal;
};

// Runs call on a thread of its own and tells whether it returned while the backend stays stuck.
// The journal's gate is opened on the way out in any case, so that nothing is left hanging.
bool returnsWhileStuck(Journal &journal, const std::function<void()> &call)
{
    auto done = std::async(std::launch::async, call);
    const bool returned = done.wait_for(hangLimit) == std::future_status::ready;
    journal.release();
    done.wait();
    return returned;
}

} // namespace

Q_DECLARE_METATYPE(Journal::Stage)

class CueWorkerTest : public QObject
{
    Q_OBJECT

private slots:
    void cuesPlayInOrderOnTheWorkersThread();
    void requestsWhileStuck_data();
    void requestsWhileStuck();
    void staleRequestDropped_data();
    void staleRequestDropped();
    void destructorNeverWaitsForTheBackend_data();
    void destructorNeverWaitsForTheBackend();
};

void CueWorkerTest::cuesPlayInOrderOnTheWorkersThread()
{
    auto journal = std::make_shared<Journal>();
    {
        CueWorker worker(std::make_unique<FakeBackend>(journal));
        // Opened at once, before any cue is asked for.
        QVERIFY(journal->waitFor([&] { return journal->opens == 1; }));
        for (const QByteArray path : {"a.wav", "b.wav", "a.wav"}) {
            const auto before = journal->played.size();
            worker.post(path);
            QVERIFY(journal->waitFor([&] { return journal->played.size() == before + 1; }));
        }
    }
    QCOMPARE(journal->played, QList<QByteArray>({"a.wav", "b.wav", "a.wav"}));
    QCOMPARE(journal->opens, 1);
    // The destructor of a free worker waits for the backend's end.
    QVERIFY(journal->destroyed);
    QVERIFY(journal->openThread != std::this_thread::get_id());
    for (const auto id : journal->playThreads)
        QVERIFY(id == journal->openThread);
    QVERIFY(journal->destroyThread == journal->openThread);
}

void CueWorkerTest::requestsWhileStuck_data()
{
    QTest::addColumn<Journal::Stage>("stuckIn");
    QTest::addColumn<QList<QByteArray>>("expected");

    // Stuck reaching the server: of the cues asked for meanwhile only the newest plays.
    QTest::newRow("opening") << Journal::Stage::Open << QList<QByteArray>({"d.wav"});
    // Stuck starting a cue: that one finishes, then only the newest of those that came after.
    QTest::newRow("playing") << Journal::Stage::Play << QList<QByteArray>({"a.wav", "d.wav"});
}

void CueWorkerTest::requestsWhileStuck()
{
    QFETCH(Journal::Stage, stuckIn);
    QFETCH(QList<QByteArray>, expected);

    auto journal = std::make_shared<Journal>();
    journal->shut(stuckIn);
    CueWorker worker(std::make_unique<FakeBackend>(journal));
    if (stuckIn == Journal::Stage::Play) {
        worker.post("a.wav");
        QVERIFY(journal->waitFor([&] { return journal->started.size() == 1; }));
    } else {
        QVERIFY(journal->waitFor([&] { return journal->opens == 1; }));
    }
    QVERIFY(returnsWhileStuck(*journal, [&] {
        for (const QByteArray path : {"b.wav", "c.wav", "d.wav"})
            worker.post(path);
    }));
    QVERIFY(journal->waitFor([&] { return journal->played.endsWith("d.wav"); }));
    // Nothing more comes: the replaced requests are gone, not late.
    worker.post("e.wav");
    QVERIFY(journal->waitFor([&] { return journal->played.endsWith("e.wav"); }));
    QCOMPARE(journal->played, expected + QList<QByteArray>({"e.wav"}));
}

void CueWorkerTest::staleRequestDropped_data()
{
    QTest::addColumn<int>("stuckMs");
    QTest::addColumn<bool>("playsLate");

    // The request waits 0 ms or 2.5 s for a backend stuck in the cue before it, against a limit
    // of 1.5 s.
    QTest::newRow("fresh") << 0 << true;
    QTest::newRow("stale") << 2500 << false;
}

void CueWorkerTest::staleRequestDropped()
{
    QFETCH(int, stuckMs);
    QFETCH(bool, playsLate);

    auto journal = std::make_shared<Journal>();
    journal->shut(Journal::Stage::Play);
    CueWorker worker(std::make_unique<FakeBackend>(journal), 1500ms);
    worker.post("a.wav");
    QVERIFY(journal->waitFor([&] { return journal->started.size() == 1; }));
    worker.post("b.wav");
    std::this_thread::sleep_for(std::chrono::milliseconds(stuckMs));
    journal->release();
    const auto bStarted = [&] { return journal->started.contains("b.wav"); };
    if (playsLate)
        QVERIFY(journal->waitFor(bStarted));
    else // a second is ages for a free worker to take a waiting request
        QVERIFY(!journal->waitFor(bStarted, 1s));
    worker.post("c.wav");
    QVERIFY(journal->waitFor([&] { return journal->played.endsWith("c.wav"); }));
    QCOMPARE(journal->played,
             playsLate ? QList<QByteArray>({"a.wav", "b.wav", "c.wav"})
                       : QList<QByteArray>({"a.wav", "c.wav"}));
}

void CueWorkerTest::destructorNeverWaitsForTheBackend_data()
{
    QTest::addColumn<Journal::Stage>("stuckIn");
    QTest::newRow("opening") << Journal::Stage::Open;
    QTest::newRow("playing") << Journal::Stage::Play;
}

void CueWorkerTest::destructorNeverWaitsForTheBackend()
{
    QFETCH(Journal::Stage, stuckIn);

    auto journal = std::make_shared<Journal>();
    journal->shut(stuckIn);
    auto worker = std::make_unique<CueWorker>(std::make_unique<FakeBackend>(journal));
    if (stuckIn == Journal::Stage::Play) {
        worker->post("a.wav");
        QVERIFY(journal->waitFor([&] { return journal->started.size() == 1; }));
    } else {
        QVERIFY(journal->waitFor([&] { return journal->opens == 1; }));
    }
    worker->post("b.wav");

    bool destroyedWhileStuck = true;
    QVERIFY(returnsWhileStuck(*journal, [&] {
        worker.reset();
        std::lock_guard lock(journal->mutex);
        destroyedWhileStuck = journal->destroyed;
    }));
    // The backend ends on the worker's thread once it is free, and the request left waiting at
    // the worker's end is never played.
    QVERIFY(!destroyedWhileStuck);
    QVERIFY(journal->waitFor([&] { return journal->destroyed; }));
    QVERIFY(journal->destroyThread == journal->openThread);
    QVERIFY(!journal->started.contains("b.wav"));
}

QTEST_GUILESS_MAIN(CueWorkerTest)
#include "tst_cueworker.moc"
