// The record write's policy over a scripted file system: every step it takes fails, or the
// program stops there, in turn; each time the next start finds a whole pair, no failure goes
// unreported, and no backup goes while the pair is not whole.

#include "platform/recordpolicy.h"

#include <QTest>

#include <map>
#include <stdexcept>
#include <string>
#include <vector>

using RecordPolicy::Failure;
using RecordPolicy::Kind;
using RecordPolicy::Name;

namespace {

// A folder in memory. Two names of one file share its inode.
struct Entry
{
    std::string bytes;
    int inode = 0;
    bool file = true; // else something that is no file, such as a folder
    bool full = false; // a folder with something in it, which cannot be removed
};

struct Disk
{
    std::map<std::string, Entry> names;
    int lastInode = 0;

    void put(const std::string &name, const std::string &bytes)
    {
        names[name] = {bytes, ++lastInode, true, false};
    }
    std::string bytesOf(const std::string &name) const
    {
        const auto found = names.find(name);
        return found == names.end() ? std::string("<absent>") : found->second.bytes;
    }
    std::vector<std::string> listed() const
    {
        std::vector<std::string> all;
        for (const auto &entry : names)
            all.push_back(entry.first);
        return all;
    }
};

// Thrown where the program is stopped: nothing of it runs after that.
struct Stopped
{ };

constexpr long failed = 5;

// The steps on Disk, counted; step number failAt fails without doing anything, and at step stopAt
// the program stops.
class ScriptedFiles final : public RecordPolicy::Files
{
public:
    ScriptedFiles(Disk &disk, int failAt = 0, int stopAt = 0)
        : m_disk(disk), m_failAt(failAt), m_stopAt(stopAt)
    { }

    int steps = 0;
    int failures = 0;
    std::vector<bool> locked = std::vector<bool>(2, false);

    std::size_t count() const override { return 2; }

    Failure locate(std::size_t file, bool, bool &exists) override
    {
        if (Failure stop = step(file, Name::Record))
            return stop;
        const Entry *entry = find(file, Name::Record);
        if (entry && !entry->file)
            return failure(file, Name::Record, 21);
        exists = entry != nullptr;
        return {};
    }
    Failure prepareDurability() override { return step(0, Name::Folder); }
    Failure lockTemporary(std::size_t file) override
    {
        if (Failure stop = step(file, Name::Temporary))
            return stop;
        Entry *entry = find(file, Name::Temporary);
        if (entry && !entry->file)
            m_disk.names.erase(nameOf(file, Name::Temporary));
        if (!find(file, Name::Temporary))
            m_disk.put(nameOf(file, Name::Temporary), "");
        locked[file] = true;
        return {};
    }
    Failure readRecord(std::size_t file, std::string &bytes) override
    {
        return read(file, Name::Record, bytes);
    }
    Failure readKept(std::size_t file, std::string &bytes) override
    {
        return read(file, Name::Kept, bytes);
    }
    Failure writeTemporary(std::size_t file, const std::string &bytes) override
    {
        if (Failure stop = step(file, Name::Record))
            return stop;
        find(file, Name::Temporary)->bytes = bytes;
        return {};
    }
    Failure look(std::size_t file, Name name, Kind &kind) override
    {
        if (Failure stop = step(file, name))
            return stop;
        const Entry *entry = find(file, name);
        kind = !entry ? Kind::Missing : entry->file ? Kind::File : Kind::Other;
        return {};
    }
    Failure keptIsRecord(std::size_t file, bool &same) override
    {
        if (Failure stop = step(file, Name::Kept))
            return stop;
        const Entry *kept = find(file, Name::Kept);
        const Entry *record = find(file, Name::Record);
        same = kept && record && kept->inode == record->inode;
        return {};
    }
    Failure keepOld(std::size_t file) override
    {
        if (Failure stop = step(file, Name::Kept))
            return stop;
        m_disk.names[nameOf(file, Name::Kept)] = *find(file, Name::Record);
        m_kept[file] = find(file, Name::Kept)->inode;
        return {};
    }
    Failure move(std::size_t file, Name from, Name to) override
    {
        if (Failure stop = step(file, to))
            return stop;
        const Entry *source = find(file, from);
        if (!source)
            return failure(file, to, 2);
        m_disk.names[nameOf(file, to)] = *source;
        m_disk.names.erase(nameOf(file, from));
        return {};
    }
    Failure remove(std::size_t file, Name name) override
    {
        if (Failure stop = step(file, name))
            return stop;
        const Entry *entry = find(file, name);
        if (entry && entry->full)
            return failure(file, name, 39);
        m_disk.names.erase(nameOf(file, name));
        return {};
    }
    Failure removeKept(std::size_t file) override
    {
        if (Failure stop = step(file, Name::Kept))
            return stop;
        const Entry *entry = find(file, Name::Kept);
        if (entry && m_kept.count(file) && entry->inode == m_kept[file])
            m_disk.names.erase(nameOf(file, Name::Kept));
        return {};
    }
    Failure release(std::size_t file, bool removeIt) override
    {
        // The lock goes whatever else fails, as a closed handle's does.
        locked[file] = false;
        if (Failure stop = step(file, Name::Temporary))
            return stop;
        if (removeIt)
            m_disk.names.erase(nameOf(file, Name::Temporary));
        return {};
    }
    Failure makeDurable() override { return step(0, Name::Folder); }
    Failure notOurs(std::size_t file, Name name) override { return failure(file, name, 21); }

    static std::string nameOf(std::size_t file, Name name)
    {
        const std::string record = file == 0 ? "tavrec2.txt" : "ntavrec2.txt";
        switch (name) {
        case Name::Temporary:
            return record + ".new";
        case Name::Kept:
            return record + ".old";
        case Name::Folder:
            return ".";
        case Name::Record:
            break;
        }
        return record;
    }

private:
    Failure read(std::size_t file, Name name, std::string &bytes)
    {
        if (Failure stop = step(file, name))
            return stop;
        const Entry *entry = find(file, name);
        bytes = entry ? entry->bytes : std::string();
        return {};
    }

    Failure step(std::size_t file, Name name)
    {
        ++steps;
        if (steps == m_stopAt)
            throw Stopped();
        if (steps != m_failAt)
            return {};
        ++failures;
        return failure(file, name, failed);
    }
    static Failure failure(std::size_t file, Name name, long code)
    {
        Failure result;
        result.code = code;
        result.file = file;
        result.name = name;
        return result;
    }
    Entry *find(std::size_t file, Name name)
    {
        const auto found = m_disk.names.find(nameOf(file, name));
        return found == m_disk.names.end() ? nullptr : &found->second;
    }

    Disk &m_disk;
    int m_failAt;
    int m_stopAt;
    std::map<std::size_t, int> m_kept;
};

const std::string oldScore = "7\r\n";
const std::string oldName = "Ugo\r\n";
const std::string newScore = "8\r\n";
const std::string newName = "Anna\r\n";
const std::string stoppedScore = "5\r\n";
const std::vector<std::string> pairOnly{"ntavrec2.txt", "tavrec2.txt"};

Disk oldPair()
{
    Disk disk;
    disk.put("tavrec2.txt", oldScore);
    disk.put("ntavrec2.txt", oldName);
    return disk;
}

// A write of 5 and "Bea" stopped between its two renames: the new score beside the old name,
// both old files kept, the new name still in its temporary.
Disk stoppedWrite()
{
    Disk disk = oldPair();
    disk.names["tavrec2.txt.old"] = disk.names["tavrec2.txt"];
    disk.names["ntavrec2.txt.old"] = disk.names["ntavrec2.txt"];
    disk.put("tavrec2.txt", stoppedScore);
    disk.put("ntavrec2.txt.new", "Bea\r\n");
    return disk;
}

enum class Run { Write, Settle, Declined };

Failure run(Run what, ScriptedFiles &files, bool &written)
{
    written = false;
    if (what == Run::Settle)
        return RecordPolicy::settle(files);
    return RecordPolicy::replaceWhole(
            files, {newScore, newName},
            [what](const std::vector<std::string> &) { return what != Run::Declined; }, written);
}

std::pair<std::string, std::string> pairOn(const Disk &disk)
{
    return {disk.bytesOf("tavrec2.txt"), disk.bytesOf("ntavrec2.txt")};
}

} // namespace

class TestRecordPolicy : public QObject
{
    Q_OBJECT

private slots:
    void everyStepFailingOrStopped_data();
    void everyStepFailingOrStopped();
    void somethingElseAtTheLastKeptNameKeepsTheBackups();
    void aThrowingCheckReleasesEverything();
};

void TestRecordPolicy::everyStepFailingOrStopped_data()
{
    QTest::addColumn<int>("what");
    QTest::addColumn<bool>("stopped"); // over a stopped write, else over the old pair
    QTest::addColumn<int>("failAt");
    QTest::addColumn<int>("stopAt");

    const std::vector<std::tuple<const char *, Run, bool>> runs{
            {"write", Run::Write, false},
            {"write over a stopped write", Run::Write, true},
            {"declined write", Run::Declined, false},
            {"repair of a stopped write", Run::Settle, true},
    };
    for (const auto &[runName, what, stopped] : runs) {
        Disk disk = stopped ? stoppedWrite() : oldPair();
        ScriptedFiles files(disk);
        bool written = false;
        QVERIFY(!run(what, files, written));
        QVERIFY(files.steps > 5);
        for (int at = 1; at <= files.steps; ++at) {
            QTest::addRow("%s, step %d fails", runName, at) << int(what) << stopped << at << 0;
            QTest::addRow("%s, stopped at step %d", runName, at)
                    << int(what) << stopped << 0 << at;
        }
    }
}

void TestRecordPolicy::everyStepFailingOrStopped()
{
    QFETCH(int, what);
    QFETCH(bool, stopped);
    QFETCH(int, failAt);
    QFETCH(int, stopAt);
    const Run ran = Run(what);

    Disk disk = stopped ? stoppedWrite() : oldPair();
    ScriptedFiles files(disk, failAt, stopAt);
    bool written = false;
    Failure result;
    bool wasStopped = false;
    try {
        result = run(ran, files, written);
    } catch (const Stopped &) {
        wasStopped = true;
    }
    const auto afterwards = pairOn(disk);
    const std::pair<std::string, std::string> oldOne{oldScore, oldName};
    const std::pair<std::string, std::string> newOne{newScore, newName};

    if (!wasStopped) {
        // A step that fails is reported, never passed over; and nothing stays locked.
        QCOMPARE(bool(result), failAt > 0);
        QCOMPARE(files.locked, std::vector<bool>(2, false));
        if (written)
            QVERIFY(afterwards == newOne);
        if (!result && ran == Run::Write)
            QVERIFY(written);
        if (ran == Run::Declined)
            QVERIFY(!written && afterwards == oldOne);
    }
    // While the files are not a whole pair, every backup that can put them together stays.
    if (afterwards.first != afterwards.second && afterwards != oldOne && afterwards != newOne) {
        if (afterwards.first != oldScore)
            QCOMPARE(disk.bytesOf("tavrec2.txt.old"), oldScore);
        if (afterwards.second != oldName)
            QCOMPARE(disk.bytesOf("ntavrec2.txt.old"), oldName);
    }

    // Before anything is put right, a reader is given a whole pair already: the one the repair
    // will leave.
    std::pair<std::string, std::string> read;
    bool exists = false;
    ScriptedFiles reader(disk);
    QVERIFY(!RecordPolicy::committed(reader, 0, read.first, exists) && exists);
    QVERIFY(!RecordPolicy::committed(reader, 1, read.second, exists) && exists);

    // The next start puts right whatever was left, and finds a whole pair: the new one only if
    // the write put it in place.
    ScriptedFiles next(disk);
    QVERIFY(!RecordPolicy::settle(next));
    const auto started = pairOn(disk);
    QVERIFY2(read == started, (read.first + " | " + read.second).c_str());
    QVERIFY2(started == oldOne || (ran == Run::Write && started == newOne),
             (started.first + " | " + started.second).c_str());
    if (written)
        QVERIFY(started == newOne);

    // And the next write works and leaves nothing behind.
    ScriptedFiles again(disk);
    bool writtenAgain = false;
    QVERIFY(!RecordPolicy::replaceWhole(again, {"9\r\n", "Ada\r\n"}, {}, writtenAgain));
    QVERIFY(writtenAgain);
    QCOMPARE(disk.bytesOf("tavrec2.txt"), std::string("9\r\n"));
    QCOMPARE(disk.bytesOf("ntavrec2.txt"), std::string("Ada\r\n"));
    QCOMPARE(disk.listed(), pairOnly);
}

// A stopped write whose last kept name someone filled with a folder: whether the write finished
// cannot be told, so the repair keeps the score's backup and says why; the write refuses too.
void TestRecordPolicy::somethingElseAtTheLastKeptNameKeepsTheBackups()
{
    Disk disk = stoppedWrite();
    disk.names["ntavrec2.txt.old"] = {"", ++disk.lastInode, false, true};
    ScriptedFiles files(disk);
    const Failure repaired = RecordPolicy::settle(files);
    QVERIFY(repaired);
    QCOMPARE(repaired.file, std::size_t(1));
    QVERIFY(repaired.name == Name::Kept);
    QCOMPARE(disk.bytesOf("tavrec2.txt.old"), oldScore);

    ScriptedFiles writer(disk);
    bool written = true;
    QVERIFY(RecordPolicy::replaceWhole(writer, {newScore, newName}, {}, written));
    QVERIFY(!written);
    QCOMPARE(disk.bytesOf("tavrec2.txt.old"), oldScore);
    QCOMPARE(writer.locked, std::vector<bool>(2, false));
}

void TestRecordPolicy::aThrowingCheckReleasesEverything()
{
    Disk disk = oldPair();
    ScriptedFiles files(disk);
    bool written = true;
    QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                             RecordPolicy::replaceWhole(
                                     files, {newScore, newName},
                                     [](const std::vector<std::string> &) -> bool {
                                         throw std::runtime_error("no number");
                                     },
                                     written));
    QCOMPARE(files.locked, std::vector<bool>(2, false));
    QVERIFY(pairOn(disk) == std::make_pair(oldScore, oldName));
    QCOMPARE(disk.listed(), pairOnly);
}

QTEST_GUILESS_MAIN(TestRecordPolicy)
#include "tst_recordpolicy.moc"
