#include "platform/runtimeerror.h"
#include "record/recordstore.h"
#include "tests/scriptedplatform.h"

#include "tests/recordfiles.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <functional>
#include <optional>

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace RecordFiles;

std::optional<RuntimeError> raised(const std::function<void()> &operation)
{
    try {
        operation();
    } catch (const RuntimeError &error) {
        return error;
    }
    return std::nullopt;
}

// What an operation run in a child process ended with: 0 when it raised nothing.
struct ChildOutcome
{
    int number = -1;
    QString detail;
};

constexpr uid_t nobody = 65534;

// Root ignores permission bits, so as root the operation runs as nobody, in a child that can
// drop its privileges for good; as anyone else it runs as that user.
ChildOutcome runUnprivileged(const std::function<void()> &operation)
{
    int channel[2];
    if (::pipe(channel) != 0)
        return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(channel[0]);
        QByteArray report;
        if (::geteuid() == 0
            && (::setgroups(0, nullptr) != 0 || ::setgid(nobody) != 0 || ::setuid(nobody) != 0)) {
            report = "-1\ncannot become nobody";
        } else {
            try {
                operation();
                report = "0\n";
            } catch (const RuntimeError &error) {
                report = QByteArray::number(error.number()) + '\n' + error.detail().toUtf8();
            } catch (...) {
                report = "-1\nsomething other than a run-time error";
            }
        }
        const ssize_t written = ::write(channel[1], report.constData(), size_t(report.size()));
        ::_exit(written == report.size() ? 0 : 1);
    }
    ::close(channel[1]);
    QByteArray report;
    char chunk[512];
    ssize_t got;
    while ((got = ::read(channel[0], chunk, sizeof chunk)) > 0)
        report.append(chunk, got);
    ::close(channel[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ChildOutcome outcome;
    const qsizetype lineEnd = report.indexOf('\n');
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || lineEnd < 0)
        return outcome;
    outcome.number = report.left(lineEnd).toInt();
    outcome.detail = QString::fromUtf8(report.mid(lineEnd + 1));
    return outcome;
}

void giveToNobody(const QString &path)
{
    if (::geteuid() == 0)
        QVERIFY(::chown(QFile::encodeName(path).constData(), nobody, nobody) == 0);
}

void setMode(const QString &path, mode_t mode)
{
    QVERIFY(::chmod(QFile::encodeName(path).constData(), mode) == 0);
}

mode_t modeOf(const QString &path)
{
    struct stat info;
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return 0;
    return info.st_mode & 07777;
}

} // namespace

class TestRecordStore : public QObject
{
    Q_OBJECT

private slots:
    void firstStartCreatesEmptyFiles();
    void createKeepsExistingBytes_data();
    void createKeepsExistingBytes();
    void writeReplacesWholeContent_data();
    void writeReplacesWholeContent();
    void writeKeepsModeAndLink();
    void systemDirEndsWithOneSeparator_data();
    void systemDirEndsWithOneSeparator();
    void pathsDoubleTheSeparator();
    void beatsRecord_data();
    void beatsRecord();
    void scoreThatIsNoNumberRaises();
    void readingMissingFileRaises();
    void unwritableFileIsLeftAlone_data();
    void unwritableFileIsLeftAlone();
    void snapshotPutsBackOldBytes_data();
    void snapshotPutsBackOldBytes();
    void killedWriterLeavesWholeRecords();
    void twoWritersAtOnceLeaveWholeRecords();
};

void TestRecordStore::firstStartCreatesEmptyFiles()
{
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    ScriptedPlatform platform;
    platform.recordDir = tmp.path();
    const QString dir = GetSystemDir(platform);

    Creafiletxt(scoreFilePath(dir));
    Creafiletxt(nameFilePath(dir));

    QCOMPARE(bytesOf(tmp.filePath("tavrec2.txt")), QByteArray(""));
    QCOMPARE(bytesOf(tmp.filePath("ntavrec2.txt")), QByteArray(""));
    QCOMPARE(entriesOf(tmp.path()), QStringList({"ntavrec2.txt", "tavrec2.txt"}));
    QCOMPARE(Leggifiletxt(scoreFilePath(dir)), QString());
    QCOMPARE(Leggifiletxt(nameFilePath(dir)), QString());
}

void TestRecordStore::createKeepsExistingBytes_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::newRow("empty") << QByteArray("");
    QTest::newRow("record of 12") << QByteArray("12\r\n");
    QTest::newRow("no line end") << QByteArray("abc");
    QTest::newRow("two lines and odd bytes") << QByteArray("1\r\n2\r\n\xff\x01", 8);
}

void TestRecordStore::createKeepsExistingBytes()
{
    QFETCH(QByteArray, before);
    QTemporaryDir tmp;
    const QString path = tmp.filePath("tavrec2.txt");
    putBytes(path, before);

    Creafiletxt(path);

    QCOMPARE(bytesOf(path), before);
}

void TestRecordStore::writeReplacesWholeContent_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("after");

    QTest::newRow("record of 12, new file") << absent << "12" << QByteArray("\x31\x32\x0d\x0a");
    QTest::newRow("record of 12 over empty") << QByteArray("") << "12" << QByteArray("12\r\n");
    QTest::newRow("empty name") << QByteArray("") << "" << QByteArray("\r\n");
    QTest::newRow("shorter than before")
            << QByteArray("Massimiliano\r\n") << "Ugo" << QByteArray("Ugo\r\n");
    QTest::newRow("Niccolò") << QByteArray("") << QString::fromUtf8("Niccolò")
                             << QByteArray("Niccol\xc3\xb2\r\n");
    QTest::newRow("Zoë") << QByteArray("7\r\n") << QString::fromUtf8("Zoë")
                         << QByteArray("Zo\xc3\xab\r\n");
}

void TestRecordStore::writeReplacesWholeContent()
{
    QFETCH(QByteArray, before);
    QFETCH(QString, text);
    QFETCH(QByteArray, after);
    QTemporaryDir tmp;
    const QString path = scoreFilePath(tmp.path() + '/');
    if (before != absent)
        putBytes(tmp.filePath("tavrec2.txt"), before);

    Scrivifiletxt(path, text);

    QCOMPARE(bytesOf(tmp.filePath("tavrec2.txt")), after);
    QCOMPARE(Leggifiletxt(path), text + "\r\n");
    QCOMPARE(entriesOf(tmp.path()), QStringList({"tavrec2.txt"}));
}

void TestRecordStore::writeKeepsModeAndLink()
{
    QTemporaryDir tmp;
    const QString real = tmp.filePath("kept.txt");
    const QString link = tmp.filePath("tavrec2.txt");
    putBytes(real, "7\r\n");
    setMode(real, 0640);
    QVERIFY(QFile::link(real, link));

    Scrivifiletxt(link, "8");

    QCOMPARE(bytesOf(real), QByteArray("8\r\n"));
    QVERIFY(QFileInfo(link).isSymLink());
    QCOMPARE(modeOf(real), mode_t(0640));
    QCOMPARE(entriesOf(tmp.path()), QStringList({"kept.txt", "tavrec2.txt"}));
}

void TestRecordStore::systemDirEndsWithOneSeparator_data()
{
    QTest::addColumn<QString>("directory");
    QTest::addColumn<QString>("expected");
    QTest::newRow("no separator") << "/tmp/x"
                                  << "/tmp/x/";
    QTest::newRow("separator already") << "/tmp/x/"
                                       << "/tmp/x/";
    QTest::newRow("root") << "/"
                          << "/";
    QTest::newRow("no answer") << ""
                               << "/";
}

void TestRecordStore::systemDirEndsWithOneSeparator()
{
    QFETCH(QString, directory);
    QFETCH(QString, expected);
    ScriptedPlatform platform;
    platform.recordDir = directory;
    QCOMPARE(GetSystemDir(platform), expected);
}

void TestRecordStore::pathsDoubleTheSeparator()
{
    QCOMPARE(scoreFilePath("/tmp/x/"), QString("/tmp/x//tavrec2.txt"));
    QCOMPARE(nameFilePath("/tmp/x/"), QString("/tmp/x//ntavrec2.txt"));

    QTemporaryDir tmp;
    const QString dir = tmp.path() + '/';
    Scrivifiletxt(scoreFilePath(dir), "5");
    Scrivifiletxt(nameFilePath(dir), "Anna");
    QCOMPARE(bytesOf(tmp.filePath("tavrec2.txt")), QByteArray("5\r\n"));
    QCOMPARE(bytesOf(tmp.filePath("ntavrec2.txt")), QByteArray("Anna\r\n"));
}

void TestRecordStore::beatsRecord_data()
{
    QTest::addColumn<QString>("record");
    QTest::addColumn<QString>("score");
    QTest::addColumn<bool>("beaten");

    QTest::newRow("7 vs 7 is a tie") << "7"
                                     << "7" << false;
    QTest::newRow("7 vs 8") << "7"
                            << "8" << true;
    QTest::newRow("8 vs 7") << "8"
                            << "7" << false;
    QTest::newRow("first start, 0") << ""
                                    << "0" << false;
    QTest::newRow("first start, 1") << ""
                                    << "1" << true;
    QTest::newRow("stored 12 vs 12") << "12\r\n"
                                     << "12" << false;
    QTest::newRow("stored 12 vs 13") << "12\r\n"
                                     << "13" << true;
    QTest::newRow("letters vs 0") << "abc"
                                  << "0" << false;
    QTest::newRow("letters vs 1") << "abc"
                                  << "1" << true;
    QTest::newRow("blanks inside read 12") << " 1 2"
                                           << "12" << false;
    QTest::newRow("blanks inside, 13 beats") << " 1 2"
                                             << "13" << true;
    QTest::newRow("hex 16 vs 16") << "&H10"
                                  << "16" << false;
    QTest::newRow("hex 16 vs 17") << "&H10"
                                  << "17" << true;
    QTest::newRow("2 vs 10, not as texts") << "2"
                                           << "10" << true;
}

void TestRecordStore::beatsRecord()
{
    QFETCH(QString, record);
    QFETCH(QString, score);
    QFETCH(bool, beaten);
    QCOMPARE(::beatsRecord(record, score), beaten);
}

void TestRecordStore::scoreThatIsNoNumberRaises()
{
    const auto error = raised([] { ::beatsRecord("7", "otto"); });
    QVERIFY(error);
    QCOMPARE(error->number(), int(RuntimeError::TypeMismatch));
}

void TestRecordStore::readingMissingFileRaises()
{
    QTemporaryDir tmp;
    const QString path = scoreFilePath(tmp.path() + '/');
    const auto error = raised([&] { Leggifiletxt(path); });
    QVERIFY(error);
    QCOMPARE(error->number(), int(RuntimeError::FileNotFound));
    QVERIFY2(error->detail().contains(tmp.filePath("tavrec2.txt")), qPrintable(error->detail()));
    QCOMPARE(entriesOf(tmp.path()), QStringList());
}

void TestRecordStore::unwritableFileIsLeftAlone_data()
{
    QTest::addColumn<int>("dirMode");
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<int>("fileMode");
    QTest::addColumn<bool>("create"); // Creafiletxt, else Scrivifiletxt
    QTest::addColumn<int>("number");

    // Proves the child can write here at all, so the failures below are the permissions'.
    QTest::newRow("writable, write") << 0755 << QByteArray("7\r\n") << 0644 << false << 0;
    QTest::newRow("read-only file, write")
            << 0755 << QByteArray("7\r\n") << 0444 << false << int(RuntimeError::PermissionDenied);
    QTest::newRow("read-only file, create")
            << 0755 << QByteArray("7\r\n") << 0444 << true << int(RuntimeError::PermissionDenied);
    QTest::newRow("read-only directory, missing file, create")
            << 0555 << absent << 0 << true << int(RuntimeError::PermissionDenied);
    QTest::newRow("read-only directory, writable file, write")
            << 0555 << QByteArray("7\r\n") << 0644 << false << int(RuntimeError::PermissionDenied);
}

void TestRecordStore::unwritableFileIsLeftAlone()
{
    QFETCH(int, dirMode);
    QFETCH(QByteArray, before);
    QFETCH(int, fileMode);
    QFETCH(bool, create);
    QFETCH(int, number);

    QTemporaryDir tmp;
    const QString file = tmp.filePath("tavrec2.txt");
    const QString path = scoreFilePath(tmp.path() + '/');
    if (before != absent) {
        putBytes(file, before);
        setMode(file, mode_t(fileMode));
        giveToNobody(file);
    }
    giveToNobody(tmp.path());
    setMode(tmp.path(), mode_t(dirMode));
    const QStringList entries = entriesOf(tmp.path());

    const ChildOutcome outcome = runUnprivileged([&] {
        if (create)
            Creafiletxt(path);
        else
            Scrivifiletxt(path, "8");
    });
    setMode(tmp.path(), 0755);

    QCOMPARE(outcome.number, number);
    if (number == 0) {
        QCOMPARE(bytesOf(file), QByteArray("8\r\n"));
        return;
    }
    QVERIFY2(outcome.detail.contains(file), qPrintable(outcome.detail));
    QCOMPARE(bytesOf(file), before);
    QCOMPARE(entriesOf(tmp.path()), entries);
}

void TestRecordStore::snapshotPutsBackOldBytes_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::newRow("record of 7") << QByteArray("7\r\n");
    QTest::newRow("empty file") << QByteArray("");
    QTest::newRow("bytes that are no text") << QByteArray("\xff\xfe\r\n");
    QTest::newRow("missing file") << absent;
}

void TestRecordStore::snapshotPutsBackOldBytes()
{
    QFETCH(QByteArray, before);
    QTemporaryDir tmp;
    const QString file = tmp.filePath("tavrec2.txt");
    if (before != absent)
        putBytes(file, before);

    const auto snapshot = recordSnapshot(file);
    Scrivifiletxt(file, "12");
    restoreRecord(file, snapshot);

    QCOMPARE(bytesOf(file), before);
}

void TestRecordStore::killedWriterLeavesWholeRecords()
{
    QTemporaryDir tmp;
    const QString score = tmp.filePath("tavrec2.txt");
    const QString name = tmp.filePath("ntavrec2.txt");
    putBytes(score, "7\r\n");
    putBytes(name, "Zo\xc3\xab\r\n");
    const QSet<QByteArray> scores{"7\r\n", "12\r\n"};
    const QSet<QByteArray> names{"Zo\xc3\xab\r\n", "Niccol\xc3\xb2\r\n"};
    const QSet<QString> allowed{"tavrec2.txt", "ntavrec2.txt", "tavrec2.txt.new",
                                "ntavrec2.txt.new"};

    QRandomGenerator random(20261222);
    QSet<QByteArray> seenScores;
    int leftovers = 0;
    for (int kill = 0; kill < 200; ++kill) {
        QProcess writer;
        writer.start(RECORDWRITER_PATH, {tmp.path()});
        QVERIFY2(writer.waitForReadyRead(10000), qPrintable(writer.readAllStandardError()));
        QThread::usleep(random.bounded(5000));
        writer.kill();
        QVERIFY(writer.waitForFinished(10000));
        QCOMPARE(writer.exitStatus(), QProcess::CrashExit);

        const QByteArray scoreBytes = bytesOf(score);
        const QByteArray nameBytes = bytesOf(name);
        QVERIFY2(scores.contains(scoreBytes), scoreBytes.toPercentEncoding().constData());
        QVERIFY2(names.contains(nameBytes), nameBytes.toPercentEncoding().constData());
        seenScores.insert(scoreBytes);
        const QStringList entries = entriesOf(tmp.path());
        for (const QString &entry : entries)
            QVERIFY2(allowed.contains(entry), qPrintable(entry));
        if (entries.size() > 2)
            ++leftovers;
    }
    qInfo("%d of 200 kills left a half-written temporary file behind", leftovers);
    QCOMPARE(seenScores, scores);

    // A leftover temporary file is reused, not mistaken for the record.
    Scrivifiletxt(score, "9");
    Scrivifiletxt(name, "Ada");
    QCOMPARE(bytesOf(score), QByteArray("9\r\n"));
    QCOMPARE(bytesOf(name), QByteArray("Ada\r\n"));
    QCOMPARE(entriesOf(tmp.path()), QStringList({"ntavrec2.txt", "tavrec2.txt"}));
}

void TestRecordStore::twoWritersAtOnceLeaveWholeRecords()
{
    QTemporaryDir tmp;
    const QString score = tmp.filePath("tavrec2.txt");
    putBytes(score, "7\r\n");
    const QSet<QByteArray> scores{"7\r\n", "12\r\n"};

    QProcess first;
    QProcess second;
    first.start(RECORDWRITER_PATH, {tmp.path()});
    second.start(RECORDWRITER_PATH, {tmp.path()});
    QVERIFY(first.waitForReadyRead(10000));
    QVERIFY(second.waitForReadyRead(10000));
    QElapsedTimer running;
    running.start();
    int reads = 0;
    while (running.elapsed() < 1000) {
        const QByteArray bytes = bytesOf(score);
        QVERIFY2(scores.contains(bytes), bytes.toPercentEncoding().constData());
        ++reads;
    }
    // Neither writer may have stopped on an error meanwhile.
    QCOMPARE(first.state(), QProcess::Running);
    QCOMPARE(second.state(), QProcess::Running);
    first.kill();
    second.kill();
    QVERIFY(first.waitForFinished(10000));
    QVERIFY(second.waitForFinished(10000));
    QVERIFY(reads > 0);
    QVERIFY(scores.contains(bytesOf(score)));
}

QTEST_GUILESS_MAIN(TestRecordStore)
#include "tst_recordstore.moc"
