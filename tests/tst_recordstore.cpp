#include "platform/realplatform.h"
#include "record/recordstore.h"
#include "rules/runtimeerror.h"
#include "scriptedplatform.h"

#include "recordfiles.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <tuple>

#include <csignal>

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/xattr.h>
#include <sys/file.h>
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

// What an operation run in a child process ended with: 0 when it raised nothing, -1 when the
// child could not report, -2 when it was still waiting after 20 s.
struct ChildOutcome
{
    int number = -1;
    QString detail;
};

constexpr uid_t nobody = 65534;
constexpr int hung = -2;

// Runs the operation in a child process, which a stuck open() cannot take the test down with.
// Root ignores permission bits, so with unprivileged the child runs as nobody when the test runs
// as root, having dropped its privileges for good.
// enter, when given, runs in the child first and says what kept it from setting the child up.
ChildOutcome runInChild(const std::function<void()> &operation, bool unprivileged = false,
                        const std::function<QByteArray()> &enter = {})
{
    int channel[2];
    if (::pipe(channel) != 0)
        return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(channel[0]);
        ::alarm(20);
        QByteArray report;
        const QByteArray notEntered = enter ? enter() : QByteArray();
        if (!notEntered.isEmpty()) {
            report = "-1\n" + notEntered;
        } else if (unprivileged && ::geteuid() == 0
                   && (::setgroups(0, nullptr) != 0 || ::setgid(nobody) != 0
                       || ::setuid(nobody) != 0)) {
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
    if (WIFSIGNALED(status) && WTERMSIG(status) == SIGALRM) {
        outcome.number = hung;
        return outcome;
    }
    const qsizetype lineEnd = report.indexOf('\n');
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || lineEnd < 0)
        return outcome;
    outcome.number = report.left(lineEnd).toInt();
    outcome.detail = QString::fromUtf8(report.mid(lineEnd + 1));
    return outcome;
}

bool giveToNobody(const QString &path)
{
    return ::geteuid() != 0 || ::chown(QFile::encodeName(path).constData(), nobody, nobody) == 0;
}

bool setMode(const QString &path, mode_t mode)
{
    return ::chmod(QFile::encodeName(path).constData(), mode) == 0;
}

mode_t modeOf(const QString &path)
{
    struct stat info;
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return 0;
    return info.st_mode & 07777;
}

// What lies at a path, without following a link: "file", "folder", "fifo", "link to TARGET",
// "device", "absent".
QString kindOf(const QString &path)
{
    struct stat info;
    const QByteArray name = QFile::encodeName(path);
    if (::lstat(name.constData(), &info) != 0)
        return QStringLiteral("absent");
    if (S_ISLNK(info.st_mode))
        return QStringLiteral("link to ") + QFile::symLinkTarget(path);
    if (S_ISDIR(info.st_mode))
        return QStringLiteral("folder");
    if (S_ISFIFO(info.st_mode))
        return QStringLiteral("fifo");
    if (S_ISREG(info.st_mode))
        return QStringLiteral("file");
    return QStringLiteral("device");
}

// Things that are no regular file, planted under a name: each leaves a kindOf() behind.
enum class Plant {
    Fifo,
    EmptyFolder,
    FullFolder,
    LinkToNull,
    LinkToFifo,
    LinkToFolder,
    LinkToFile,
    HardLinkToFile, // elsewhere: another file of the player's, which gets a second name
};

bool plant(Plant what, const QString &path, const QString &elsewhere)
{
    const QByteArray name = QFile::encodeName(path);
    switch (what) {
    case Plant::Fifo:
        return ::mkfifo(name.constData(), 0644) == 0;
    case Plant::EmptyFolder:
        return QDir().mkdir(path);
    case Plant::FullFolder:
        return QDir().mkdir(path) && putBytes(path + QStringLiteral("/inside"), "x");
    case Plant::LinkToNull:
        return QFile::link(QStringLiteral("/dev/null"), path);
    case Plant::LinkToFifo:
        return ::mkfifo(QFile::encodeName(elsewhere).constData(), 0644) == 0
                && QFile::link(elsewhere, path);
    case Plant::LinkToFolder:
        return QDir().mkdir(elsewhere) && QFile::link(elsewhere, path);
    case Plant::LinkToFile:
        return putBytes(elsewhere, "kept\r\n") && QFile::link(elsewhere, path);
    case Plant::HardLinkToFile:
        return (QFileInfo::exists(elsewhere) || putBytes(elsewhere, "kept\r\n"))
                && ::link(QFile::encodeName(elsewhere).constData(), name.constData()) == 0;
    }
    return false;
}

// One system call of the pair's write, by name and by its place among the writer's calls of that
// name, as strace counts them for an injection.
struct TracedCall
{
    QByteArray name;
    int ordinal = 0;
    QByteArray line;
};

const QByteArray oldScore = "7\r\n";
// Neither the default of a new file nor the temporary's, so that a mode not carried over shows.
constexpr mode_t oldMode = 0640;
const QByteArray oldName = "Ugo\r\n";
const QByteArray newScore = "8\r\n";
const QByteArray newName = "Anna\r\n";

bool plantOldPair(const QString &dir)
{
    for (const QString &entry : entriesOf(dir))
        QFile::remove(dir + u'/' + entry);
    return putBytes(dir + QStringLiteral("/tavrec2.txt"), oldScore)
            && putBytes(dir + QStringLiteral("/ntavrec2.txt"), oldName)
            && setMode(dir + QStringLiteral("/tavrec2.txt"), oldMode)
            && setMode(dir + QStringLiteral("/ntavrec2.txt"), oldMode);
}

// Runs the writer once with the given arguments, under strace with the given strace arguments when
// there are any. The trace goes to log, what the writer prints to out; the exit code is the
// writer's (137 when it was killed).
int runTool(const QStringList &arguments, const QStringList &strace = {}, const QString &log = {},
            QByteArray *out = nullptr)
{
    QProcess process;
    if (strace.isEmpty())
        process.start(RECORDWRITER_PATH, arguments);
    else
        process.start(QStringLiteral("strace"),
                      QStringList{QStringLiteral("-o"), log} + strace
                              + QStringList{RECORDWRITER_PATH} + arguments);
    if (!process.waitForFinished(60000))
        return -1;
    if (out)
        *out = process.readAllStandardOutput();
    // strace ends itself with the signal that killed the writer.
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : 137;
}

QStringList writePairOf(const QString &dir, const QString &score = QStringLiteral("8"),
                        const QString &name = QStringLiteral("Anna"))
{
    return {QStringLiteral("--once"), dir, score, name};
}

QStringList startOf(const QString &dir)
{
    return {QStringLiteral("--start"), dir};
}

// The files as a write of 5 and "Bea" over the old pair leaves them when it is killed between
// its two renames: the new score beside the old name, the rest in our helper files.
const QByteArray stoppedScore = "5\r\n";

bool plantStoppedWrite(const QString &dir, const QString &log)
{
    return plantOldPair(dir)
            && runTool(writePairOf(dir, QStringLiteral("5"), QStringLiteral("Bea")),
                       {QStringLiteral("-e"), QStringLiteral("trace=renameat"),
                        QStringLiteral("-e"),
                        QStringLiteral("inject=renameat:signal=SIGKILL:when=2")},
                       log)
            == 137
            && bytesOf(dir + QStringLiteral("/tavrec2.txt")) == stoppedScore
            && bytesOf(dir + QStringLiteral("/ntavrec2.txt")) == oldName;
}

// What start-up shows of the pair: the two texts, as recordwriter --start prints them.
QByteArray shownLine(const QByteArray &score, const QByteArray &name)
{
    return score.toPercentEncoding() + ' ' + name.toPercentEncoding() + '\n';
}

// Every call the writer makes on the record folder and its files, from a plain traced run over
// the old pair, or over what a stopped write left; the run writes the pair, or starts as
// start-up does.
QList<TracedCall> callsOnRecords(const QString &dir, bool stopped, bool start, const QString &log)
{
    QList<TracedCall> calls;
    if (!(stopped ? plantStoppedWrite(dir, log) : plantOldPair(dir))
        || runTool(start ? startOf(dir) : writePairOf(dir),
                   {QStringLiteral("-y"), QStringLiteral("-e"), QStringLiteral("trace=all")}, log)
                != 0)
        return calls;
    QFile trace(log);
    if (!trace.open(QIODevice::ReadOnly))
        return calls;
    QHash<QByteArray, int> seen;
    const QByteArray folder = QFile::encodeName(dir);
    for (const QByteArray &line : trace.readAll().split('\n')) {
        const qsizetype open = line.indexOf('(');
        if (open <= 0 || line.startsWith("execve") || line.startsWith("+++"))
            continue;
        const QByteArray name = line.left(open);
        const int ordinal = ++seen[name];
        if (line.contains(folder))
            calls.append({name, ordinal, line.left(160)});
    }
    return calls;
}

// The names in a folder as the system's bytes, whatever their encoding.
QList<QByteArray> rawEntriesOf(const QByteArray &folder)
{
    QList<QByteArray> names;
    DIR *listing = ::opendir(folder.constData());
    if (!listing)
        return names;
    while (const dirent *entry = ::readdir(listing)) {
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..")
            names.append(name);
    }
    ::closedir(listing);
    std::sort(names.begin(), names.end());
    return names;
}

// A game in the record folder that the environment names, from start-up's steps to a record of
// score and name at its end; whether that was written.
bool playInTheEnvironmentsFolder(const QString &score, const QString &name)
{
    ScriptedPlatform platform;
    platform.recordDir = systemRecordDirectory();
    const QString dir = GetSystemDir(platform);
    settleRecordPair(scoreFilePath(dir), nameFilePath(dir));
    Creafiletxt(scoreFilePath(dir));
    Creafiletxt(nameFilePath(dir));
    Leggifiletxt(scoreFilePath(dir));
    Leggifiletxt(nameFilePath(dir));
    return writeRecordPairIfBeaten(scoreFilePath(dir), score, nameFilePath(dir), name);
}

// Sets a variable for the test's length and puts back what was there.
class Setting
{
public:
    Setting(const char *name, const QByteArray &value)
        : m_name(name), m_had(qEnvironmentVariableIsSet(name)), m_old(qgetenv(name))
    {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    ~Setting()
    {
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }
    Setting(const Setting &) = delete;
    Setting &operator=(const Setting &) = delete;

private:
    const char *m_name;
    bool m_had;
    QByteArray m_old;
};

} // namespace

class TestRecordStore : public QObject
{
    Q_OBJECT

    // The folder of the fault test: its calls are counted in _data() and injected in the rows.
    QTemporaryDir m_faultDir;
    QTemporaryDir m_traces;
    // Locales of the test's own, made with localedef (LOCPATH).
    QTemporaryDir m_locales;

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
    void formerPairIsCarriedOver_data();
    void formerPairIsCarriedOver();
    void recordFolderKeepsTheSystemsBytes_data();
    void recordFolderKeepsTheSystemsBytes();
    void beatsRecord_data();
    void beatsRecord();
    void scoreThatIsNoNumberRaises();
    void readingMissingFileRaises();
    void unwritableFileIsLeftAlone_data();
    void unwritableFileIsLeftAlone();
    void notRegularFileIsRefused_data();
    void notRegularFileIsRefused();
    void pairStaysWhole_data();
    void pairStaysWhole();
    void faultAtEveryCallLeavesWholePair_data();
    void faultAtEveryCallLeavesWholePair();
    void killedWriterLeavesWholeRecords();
    void twoWritersAtOnceLeaveWholeRecords();
    void othersFilesAreRefused_data();
    void othersFilesAreRefused();
    void theWayToTheFolderIsChecked_data();
    void theWayToTheFolderIsChecked();
    void secondGameComparesUnderTheLock_data();
    void secondGameComparesUnderTheLock();
    void twoGamesEndingTogetherKeepTheHigherScore();
    void swappedFoldersNeverSplitThePair_data();
    void privateGroupHomesPlay_data();
    void recordTextsInTheLocalesCharacterSet_data();
    void recordTextsInTheLocalesCharacterSet();
    void privateGroupHomesPlay();
    void swappedFoldersNeverSplitThePair();
    void fullFolderAtBackupNameStopsOnlyTheWrite();
    void failedFolderSyncKeepsTheBoxAndTheNewPair();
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
    QVERIFY(putBytes(path, before));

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
        QVERIFY(putBytes(tmp.filePath("tavrec2.txt"), before));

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
    QVERIFY(putBytes(real, "7\r\n"));
    QVERIFY(setMode(real, 0640));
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

void TestRecordStore::formerPairIsCarriedOver_data()
{
    // The pairs before, score file then name file, and the record folder's pair after.
    QTest::addColumn<QByteArrayList>("former");
    QTest::addColumn<QByteArrayList>("before");
    QTest::addColumn<QByteArrayList>("after");

    const QByteArrayList none{absent, absent};
    const QByteArrayList old{"12\r\n", "Niccol\xf2\r\n"};
    QTest::newRow("first start in the new folder") << old << none << old;
    QTest::newRow("new pair still empty") << old << QByteArrayList{"", ""} << old;
    QTest::newRow("new pair holds a record")
            << old << QByteArrayList{"3\r\n", "Ugo\r\n"} << QByteArrayList{"3\r\n", "Ugo\r\n"};
    QTest::newRow("new pair holds a name only")
            << old << QByteArrayList{"", "Ugo\r\n"} << QByteArrayList{"", "Ugo\r\n"};
    QTest::newRow("former score alone")
            << QByteArrayList{"9\r\n", absent} << none << QByteArrayList{"9\r\n", ""};
    QTest::newRow("former name alone")
            << QByteArrayList{"", "Anna\r\n"} << none << QByteArrayList{"", "Anna\r\n"};
    QTest::newRow("no former pair") << none << none << none;
    QTest::newRow("former pair empty") << QByteArrayList{"", ""} << none << none;
    QTest::newRow("former name file is a folder")
            << QByteArrayList{"12\r\n", notAFile} << none << none;
}

// The record of an earlier version's folder is the machine's record: the first start in the new
// folder shows it, and the next record written there replaces it. The old files stay.
void TestRecordStore::formerPairIsCarriedOver()
{
    QFETCH(QByteArrayList, former);
    QFETCH(QByteArrayList, before);
    QFETCH(QByteArrayList, after);
    QTemporaryDir formerDir;
    QTemporaryDir recordDir;
    const QStringList names{"tavrec2.txt", "ntavrec2.txt"};
    for (qsizetype i = 0; i < names.size(); ++i) {
        if (former[i] == notAFile)
            QVERIFY(QDir(formerDir.path()).mkdir(names[i]));
        else if (former[i] != absent)
            QVERIFY(putBytes(formerDir.filePath(names[i]), former[i]));
        if (before[i] != absent)
            QVERIFY(putBytes(recordDir.filePath(names[i]), before[i]));
    }
    ScriptedPlatform platform;
    platform.recordDir = recordDir.path();
    platform.formerRecordDir = formerDir.path();

    QCOMPARE(GetSystemDir(platform), recordDir.path() + u'/');

    for (qsizetype i = 0; i < names.size(); ++i) {
        QCOMPARE(bytesOf(recordDir.filePath(names[i])), after[i]);
        QCOMPARE(bytesOf(formerDir.filePath(names[i])), former[i]);
    }
    QStringList pair;
    for (qsizetype i = names.size() - 1; i >= 0; --i) {
        if (after[i] != absent)
            pair.append(names[i]);
    }
    QCOMPARE(entriesOf(recordDir.path()), pair);
}

void TestRecordStore::recordFolderKeepsTheSystemsBytes_data()
{
    QTest::addColumn<QByteArray>("home"); // under the test's folder; empty: none of its own
    QTest::addColumn<QByteArray>("dataHome"); // likewise, for XDG_DATA_HOME
    QTest::addColumn<QByteArray>("records"); // the record folder the game must use

    QTest::newRow("XDG_DATA_HOME with a Latin-1 byte")
            << QByteArray("home") << QByteArray("caf\xe9") << QByteArray("caf\xe9/contarella");
    QTest::newRow("HOME with a Latin-1 byte") << QByteArray("Nicol\xf2") << QByteArray()
                                              << QByteArray("Nicol\xf2/.local/share/contarella");
    QTest::newRow("XDG_DATA_HOME in UTF-8") << QByteArray("home") << QByteArray("caf\xc3\xa9")
                                            << QByteArray("caf\xc3\xa9/contarella");
    QTest::newRow("a lone byte of a UTF-8 sequence")
            << QByteArray("home") << QByteArray("a\xc3z\xa9") << QByteArray("a\xc3z\xa9/contarella");
}

// The record folder that the environment names, byte for byte, from the variable to the files
// written in it: a name that is not UTF-8 is neither refused nor changed into another folder.
void TestRecordStore::recordFolderKeepsTheSystemsBytes()
{
    QFETCH(QByteArray, home);
    QFETCH(QByteArray, dataHome);
    QFETCH(QByteArray, records);
    QTemporaryDir tmp;
    const QByteArray root = QFile::encodeName(tmp.path()) + '/';
    // Qt cannot take away names that are not UTF-8; the file system library can.
    const struct Removed
    {
        std::filesystem::path path;
        ~Removed()
        {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
    } removed{root.toStdString()};
    QCOMPARE(::mkdir((root + home).constData(), 0700), 0);
    const Setting homeSetting("HOME", root + home);
    const Setting dataSetting("XDG_DATA_HOME", dataHome.isEmpty() ? QByteArray() : root + dataHome);

    QVERIFY(playInTheEnvironmentsFolder(QStringLiteral("8"), QStringLiteral("Anna")));

    QCOMPARE(rawEntriesOf(root + records), QList<QByteArray>({"ntavrec2.txt", "tavrec2.txt"}));
    const int fd = ::open((root + records + "/tavrec2.txt").constData(), O_RDONLY | O_CLOEXEC);
    QVERIFY(fd >= 0);
    char bytes[16];
    const ssize_t got = ::read(fd, bytes, sizeof bytes);
    ::close(fd);
    QCOMPARE(QByteArray(bytes, got), QByteArray("8\r\n"));
    // Nothing else was made beside the folders named.
    const QByteArray top = records.left(records.indexOf('/'));
    QList<QByteArray> expected{home, top};
    std::sort(expected.begin(), expected.end());
    expected.erase(std::unique(expected.begin(), expected.end()), expected.end());
    QCOMPARE(rawEntriesOf(root), expected);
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
        QVERIFY(putBytes(file, before));
        QVERIFY(setMode(file, mode_t(fileMode)));
        QVERIFY(giveToNobody(file));
    }
    QVERIFY(giveToNobody(tmp.path()));
    QVERIFY(setMode(tmp.path(), mode_t(dirMode)));
    const QStringList entries = entriesOf(tmp.path());

    const ChildOutcome outcome = runInChild(
            [&] {
                if (create)
                    Creafiletxt(path);
                else
                    Scrivifiletxt(path, "8");
            },
            true);
    QVERIFY(setMode(tmp.path(), 0755));

    QCOMPARE(outcome.number, number);
    if (number == 0) {
        QCOMPARE(bytesOf(file), QByteArray("8\r\n"));
        return;
    }
    QVERIFY2(outcome.detail.contains(file), qPrintable(outcome.detail));
    QCOMPARE(bytesOf(file), before);
    QCOMPARE(entriesOf(tmp.path()), entries);
}

void TestRecordStore::notRegularFileIsRefused_data()
{
    QTest::addColumn<int>("what");
    QTest::addColumn<QString>("operation");

    const QList<std::pair<const char *, Plant>> plants{
            {"fifo", Plant::Fifo},
            {"folder", Plant::EmptyFolder},
            {"link to the null device", Plant::LinkToNull},
            {"link to a fifo", Plant::LinkToFifo},
            {"link to a folder", Plant::LinkToFolder},
    };
    for (const auto &[plantName, what] : plants) {
        for (const char *operation : {"create", "read", "write", "write pair"})
            QTest::addRow("%s, %s", plantName, operation) << int(what) << operation;
    }
}

// Whatever lies under a record file's name that is no regular file, no operation waits on it or
// touches it: it raises at once, naming the file, and the thing stays as it was.
void TestRecordStore::notRegularFileIsRefused()
{
    QFETCH(int, what);
    QFETCH(QString, operation);
    QTemporaryDir tmp;
    QTemporaryDir elsewhere;
    const QString dir = tmp.path() + u'/';
    const QString score = tmp.filePath("tavrec2.txt");
    QVERIFY(plant(Plant(what), score, elsewhere.filePath("target")));
    QVERIFY(putBytes(tmp.filePath("ntavrec2.txt"), oldName));
    const QString kindBefore = kindOf(score);
    const QStringList entries = entriesOf(tmp.path());

    const ChildOutcome outcome = runInChild([&] {
        if (operation == "create")
            Creafiletxt(scoreFilePath(dir));
        else if (operation == "read")
            Leggifiletxt(scoreFilePath(dir));
        else if (operation == "write")
            Scrivifiletxt(scoreFilePath(dir), "8");
        else
            writeRecordPair(scoreFilePath(dir), "8", nameFilePath(dir), "Anna");
    });

    QVERIFY2(outcome.number != hung, "the operation waited");
    QCOMPARE(outcome.number, int(RuntimeError::PathFileAccess));
    QVERIFY2(outcome.detail.startsWith(score + ": "), qPrintable(outcome.detail));
    QCOMPARE(kindOf(score), kindBefore);
    QCOMPARE(bytesOf(tmp.filePath("ntavrec2.txt")), oldName);
    QCOMPARE(entriesOf(tmp.path()), entries);
    if (Plant(what) == Plant::LinkToFolder)
        QCOMPARE(entriesOf(elsewhere.filePath("target")), QStringList());
}

void TestRecordStore::pairStaysWhole_data()
{
    QTest::addColumn<QString>("broken"); // the name that something is done to
    QTest::addColumn<int>("what"); // a Plant there, or -1
    QTest::addColumn<int>("fileMode"); // else that mode for the file there, or 0
    QTest::addColumn<int>("dirMode"); // and that mode for the folder
    QTest::addColumn<int>("number"); // 0 when the new pair is written
    QTest::addColumn<QString>("named"); // the name the error box names

    const int none = -1;
    // Proves the writer can write here at all, as nobody too.
    QTest::newRow("nothing wrong") << "tavrec2.txt" << none << 0 << 0755 << 0 << "";
    QTest::newRow("read-only score file")
            << "tavrec2.txt" << none << 0444 << 0755 << 70 << "tavrec2.txt";
    QTest::newRow("read-only name file")
            << "ntavrec2.txt" << none << 0444 << 0755 << 70 << "ntavrec2.txt";
    QTest::newRow("read-only folder") << "tavrec2.txt" << none << 0 << 0555 << 70 << "tavrec2.txt";
    QTest::newRow("folder that cannot be listed") << "tavrec2.txt" << none << 0 << 0300 << 0 << "";
    QTest::newRow("name file is a folder")
            << "ntavrec2.txt" << int(Plant::EmptyFolder) << 0 << 0755 << 75 << "ntavrec2.txt";
    QTest::newRow("name file is a fifo")
            << "ntavrec2.txt" << int(Plant::Fifo) << 0 << 0755 << 75 << "ntavrec2.txt";
    QTest::newRow("name file links to the null device")
            << "ntavrec2.txt" << int(Plant::LinkToNull) << 0 << 0755 << 75 << "ntavrec2.txt";
    const QList<std::pair<const char *, Plant>> leftovers{
            {"fifo", Plant::Fifo},
            {"empty folder", Plant::EmptyFolder},
            {"link to a file", Plant::LinkToFile},
            {"link to a fifo", Plant::LinkToFifo},
            {"hard link to a file of the player's", Plant::HardLinkToFile},
    };
    for (const char *helper :
         {"tavrec2.txt.new", "ntavrec2.txt.new", "tavrec2.txt.old", "ntavrec2.txt.old"}) {
        for (const auto &[plantName, what] : leftovers)
            QTest::addRow("%s left as %s", plantName, helper)
                    << helper << int(what) << 0 << 0755 << 0 << "";
        QTest::addRow("folder with a file in it left as %s", helper)
                << helper << int(Plant::FullFolder) << 0 << 0755 << 75 << helper;
    }
    // Both temporaries one file: a lock on one name must not wait for the lock on the other.
    QTest::newRow("both temporaries left as one file")
            << "tavrec2.txt.new" << int(Plant::HardLinkToFile) << 0 << 0755 << 0 << "twin";
}

// The pair is written as one: either both new files are in place, or the old pair is as it was
// and the error box names what stopped it. Nothing ever waits on a file that is no regular file,
// and what is left under our helper names is cleared or named.
void TestRecordStore::pairStaysWhole()
{
    QFETCH(QString, broken);
    QFETCH(int, what);
    QFETCH(int, fileMode);
    QFETCH(int, dirMode);
    QFETCH(int, number);
    QFETCH(QString, named);

    QTemporaryDir tmp;
    QTemporaryDir elsewhere;
    const QString dir = tmp.path() + u'/';
    const QString score = tmp.filePath("tavrec2.txt");
    const QString name = tmp.filePath("ntavrec2.txt");
    const QString brokenPath = tmp.filePath(broken);
    QVERIFY(putBytes(score, oldScore));
    QVERIFY(putBytes(name, oldName));
    // A file elsewhere, or with "twin" the other temporary beside it.
    const bool twins = named == "twin";
    const QString other = twins ? tmp.filePath("ntavrec2.txt.new") : elsewhere.filePath("target");
    if (twins)
        named.clear();
    if (what >= 0) {
        QFile::remove(brokenPath);
        QVERIFY(plant(Plant(what), brokenPath, other));
    }
    if (fileMode)
        QVERIFY(setMode(brokenPath, mode_t(fileMode)));
    for (const QString &entry : entriesOf(tmp.path()))
        QVERIFY(giveToNobody(tmp.filePath(entry)));
    QVERIFY(giveToNobody(tmp.path()));
    QVERIFY(setMode(tmp.path(), mode_t(dirMode)));
    const QString kindBefore = kindOf(brokenPath);
    const QStringList entries = entriesOf(tmp.path());

    const ChildOutcome outcome = runInChild(
            [&] { writeRecordPair(scoreFilePath(dir), "8", nameFilePath(dir), "Anna"); }, true);
    QVERIFY(setMode(tmp.path(), 0755));

    QVERIFY2(outcome.number != hung, "the write waited");
    QCOMPARE(outcome.number, number);
    if (number == 0) {
        QCOMPARE(bytesOf(score), newScore);
        QCOMPARE(bytesOf(name), newName);
        QCOMPARE(entriesOf(tmp.path()), QStringList({"ntavrec2.txt", "tavrec2.txt"}));
        // A link left under a helper name is taken away, never written through.
        if (Plant(what) == Plant::LinkToFile || (Plant(what) == Plant::HardLinkToFile && !twins))
            QCOMPARE(bytesOf(elsewhere.filePath("target")), QByteArray("kept\r\n"));
        if (Plant(what) == Plant::LinkToFifo)
            QCOMPARE(kindOf(elsewhere.filePath("target")), QStringLiteral("fifo"));
        return;
    }
    QVERIFY2(outcome.detail.startsWith(tmp.filePath(named) + ": "), qPrintable(outcome.detail));
    QCOMPARE(bytesOf(score), oldScore);
    if (broken != "ntavrec2.txt" || what < 0)
        QCOMPARE(bytesOf(name), oldName);
    QCOMPARE(kindOf(brokenPath), kindBefore);
    QCOMPARE(entriesOf(tmp.path()), entries);
}

void TestRecordStore::faultAtEveryCallLeavesWholePair_data()
{
    QTest::addColumn<bool>("stopped");
    QTest::addColumn<bool>("start"); // the call is start-up's, else the write's
    QTest::addColumn<QByteArray>("call");
    QTest::addColumn<int>("ordinal");
    QTest::addColumn<QByteArray>("fault");
    QTest::addColumn<bool>("lastRename");

    if (QStandardPaths::findExecutable(QStringLiteral("strace")).isEmpty())
        QSKIP("strace is not installed (package strace)");
    // A container may forbid tracing altogether.
    if (QProcess::execute(
                QStringLiteral("strace"),
                {QStringLiteral("-o"), QStringLiteral("/dev/null"), QStringLiteral("true")})
        != 0)
        QSKIP("strace cannot trace here");
    QVERIFY(m_faultDir.isValid() && m_traces.isValid());
    // The write over the old pair and over a stopped write, and the start that puts a stopped
    // write right.
    for (const auto &[stopped, start] : {std::pair{false, false}, {true, false}, {true, true}}) {
        const QList<TracedCall> calls = callsOnRecords(m_faultDir.path(), stopped, start,
                                                       m_traces.filePath("plain.strace"));
        QVERIFY2(calls.size() > 20, "a plain traced run found too few calls on the record files");
        qsizetype lastRename = -1;
        for (qsizetype i = 0; i < calls.size(); ++i) {
            if (calls[i].name == "renameat" && !start)
                lastRename = i;
        }
        QVERIFY(lastRename >= 0 || start);
        for (qsizetype i = 0; i < calls.size(); ++i) {
            const TracedCall &call = calls[i];
            for (const char *fault : {"SIGKILL", "EIO", "ENOSPC", "EACCES", "EROFS", "EINTR"})
                QTest::addRow("%s%02d %s #%d, %s",
                              start         ? "start after a stopped write, "
                                      : stopped ? "after a stopped write, "
                                                : "",
                              int(i + 1), call.name.constData(), call.ordinal, fault)
                        << stopped << start << call.name << call.ordinal << QByteArray(fault)
                        << (i == lastRename);
        }
    }
}

// Each system call that writing the pair makes on the record folder, stopped by a kill or failed
// with an error, in turn; over the old pair, and over what a write killed between its renames
// left; and each call of the start that puts such a stopped write right. After each the pair is
// the old one or the new one, each file whole, by the time the next start reads it (a kill just
// before the last rename leaves the new score beside the old name, which is the one call no
// two-file write can close; the start puts the old score back; a start whose repair failed shows
// the whole old pair all the same and leaves the repair to the next); and the next write and
// read work and leave nothing behind.
void TestRecordStore::faultAtEveryCallLeavesWholePair()
{
    QFETCH(bool, stopped);
    QFETCH(bool, start);
    QFETCH(QByteArray, call);
    QFETCH(int, ordinal);
    QFETCH(QByteArray, fault);
    QFETCH(bool, lastRename);

    const QString dir = m_faultDir.path();
    const QString score = m_faultDir.filePath("tavrec2.txt");
    const QString name = m_faultDir.filePath("ntavrec2.txt");
    const QString log = m_traces.filePath("fault.strace");
    QVERIFY(stopped ? plantStoppedWrite(dir, log) : plantOldPair(dir));

    const bool kill = fault == "SIGKILL";
    const QString injection
            = QStringLiteral("inject=%1:%2=%3:when=%4")
                      .arg(QString::fromLatin1(call),
                           kill ? QStringLiteral("signal") : QStringLiteral("error"),
                           QString::fromLatin1(fault))
                      .arg(ordinal);
    QByteArray shown;
    const int exitCode = runTool(start ? startOf(dir) : writePairOf(dir),
                                 {QStringLiteral("-e"), QStringLiteral("trace=") + call,
                                  QStringLiteral("-e"), injection},
                                 log, &shown);
    const QByteArray trace = bytesOf(log);
    QVERIFY2(trace.contains(kill ? "killed by SIGKILL" : "(INJECTED)"), trace.constData());

    using Pair = std::pair<QByteArray, QByteArray>;
    const Pair oldPair{oldScore, oldName};
    const Pair newPair{newScore, newName};
    const Pair onDisk{bytesOf(score), bytesOf(name)};
    const QByteArray described = (onDisk.first + " | " + onDisk.second).toPercentEncoding(" |");
    QList<Pair> allowed{oldPair};
    if (!start)
        allowed.append(newPair);
    if (stopped)
        allowed.append({stoppedScore, oldName});
    if (kill && lastRename)
        allowed.append({newScore, oldName});
    if (start) {
        // An interrupted call is made again; a start shows what the files hold, repaired or not.
        if (fault == "EINTR")
            QCOMPARE(shown, shownLine(oldScore, oldName));
        // Repaired or not, it shows the whole old pair, never the stopped write's score beside
        // the old name.
        if (exitCode == 0)
            QCOMPARE(shown, shownLine(oldScore, oldName));
        else
            QCOMPARE(exitCode, kill ? 137 : 1);
    } else if (exitCode == 0 || fault == "EINTR") {
        QVERIFY2(exitCode == 0 && !kill && onDisk == newPair, described.constData());
    } else {
        QCOMPARE(exitCode, kill ? 137 : 1);
    }
    QVERIFY2(allowed.contains(onDisk), described.constData());
    // New files have their final mode whatever failed, or they are not in place.
    QCOMPARE(modeOf(score), oldMode);
    QCOMPARE(modeOf(name), oldMode);
    const QSet<QString> ours{"tavrec2.txt",      "ntavrec2.txt",    "tavrec2.txt.new",
                             "ntavrec2.txt.new", "tavrec2.txt.old", "ntavrec2.txt.old"};
    for (const QString &entry : entriesOf(dir))
        QVERIFY2(ours.contains(entry), qPrintable(entry));

    // The next game starts, as start-up does, and finds a whole pair: the new one only if it was
    // all in place.
    const Pair expected = onDisk == newPair ? newPair : oldPair;
    QCOMPARE(runTool(startOf(dir), {}, {}, &shown), 0);
    QCOMPARE(shown, shownLine(expected.first, expected.second));
    // And writes its own record over it.
    QCOMPARE(runTool(writePairOf(dir, QStringLiteral("9"), QStringLiteral("Ada"))), 0);
    QCOMPARE(bytesOf(score), QByteArray("9\r\n"));
    QCOMPARE(bytesOf(name), QByteArray("Ada\r\n"));
    QCOMPARE(entriesOf(dir), QStringList({"ntavrec2.txt", "tavrec2.txt"}));
}

void TestRecordStore::killedWriterLeavesWholeRecords()
{
    QTemporaryDir tmp;
    const QString score = tmp.filePath("tavrec2.txt");
    const QString name = tmp.filePath("ntavrec2.txt");
    QVERIFY(putBytes(score, "7\r\n"));
    QVERIFY(putBytes(name, "Zo\xc3\xab\r\n"));
    const QSet<QByteArray> scores{"7\r\n", "12\r\n"};
    const QSet<QByteArray> names{"Zo\xc3\xab\r\n", "Niccol\xc3\xb2\r\n"};
    const QHash<QByteArray, QByteArray> pairs{{"7\r\n", "Zo\xc3\xab\r\n"},
                                              {"12\r\n", "Niccol\xc3\xb2\r\n"}};
    const QSet<QString> allowed{"tavrec2.txt",      "ntavrec2.txt",    "tavrec2.txt.new",
                                "ntavrec2.txt.new", "tavrec2.txt.old", "ntavrec2.txt.old"};

    QRandomGenerator random(20261222);
    QSet<QByteArray> seenScores;
    int leftovers = 0;
    for (int kill = 0; kill < 200; ++kill) {
        QProcess writer;
        writer.start(RECORDWRITER_PATH, {tmp.path()});
        QVERIFY2(writer.waitForReadyRead(10000), qPrintable(writer.readAllStandardError()));
        QThread::usleep(random.bounded(5000u));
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
        // As the next start finds them: one record's score never beside the other's name.
        settleRecordPair(score, name);
        const QByteArray settledScore = bytesOf(score);
        const QByteArray settledName = bytesOf(name);
        QVERIFY2(pairs.value(settledScore) == settledName,
                 (settledScore + " | " + settledName).toPercentEncoding(" |").constData());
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
    QVERIFY(putBytes(score, "7\r\n"));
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

uid_t ownerOf(const QString &path)
{
    struct stat info;
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return uid_t(-1);
    return info.st_uid;
}

void TestRecordStore::othersFilesAreRefused_data()
{
    QTest::addColumn<bool>("asNobody"); // the player is nobody and the other account root
    QTest::addColumn<QString>("plant");
    QTest::addColumn<QString>("operation");
    QTest::addColumn<int>("number"); // 0 when it works
    QTest::addColumn<QString>("named"); // under the record folder "rec", or "elsewhere"

    const QList<std::tuple<const char *, int, const char *>> plants{
            {"folder of another account", 70, "rec"},
            {"folder others may write", 70, "rec"},
            {"score file of another account", 70, "rec/tavrec2.txt"},
            {"score file others may write", 0, ""},
            {"link to another account's file", 70, "rec/tavrec2.txt"},
            {"link into another account's folder", 70, "elsewhere"},
            {"link that leads nowhere", 53, "rec/tavrec2.txt"},
            {"link to a file of the player's own", 0, ""},
    };
    for (const bool asNobody : {false, true}) {
        for (const auto &[plantName, number, named] : plants) {
            for (const char *operation : {"create", "read", "write pair"})
                QTest::addRow("%s%s, %s", asNobody ? "as nobody, " : "as root, ", plantName,
                              operation)
                        << asNobody << plantName << operation << number << named;
        }
    }
}

// What someone else planted is never followed, written, made or given to the player: the record
// folder and files must be the player's and the folder closed to others (a file of the player's
// there is closed to them), and a link at a record name leads only to a file of the player's in a
// folder of the player's. What the player made stays usable.
void TestRecordStore::othersFilesAreRefused()
{
    QFETCH(bool, asNobody);
    QFETCH(QString, plant);
    QFETCH(QString, operation);
    QFETCH(int, number);
    QFETCH(QString, named);
    if (::geteuid() != 0)
        QSKIP("planting another account's files needs root");
    // A player who may not search the folder the link leads into is told so instead.
    if (plant == "link that leads nowhere" && asNobody)
        number = int(RuntimeError::PermissionDenied);
    const uid_t player = asNobody ? nobody : 0;
    const uid_t other = asNobody ? 0 : nobody;
    const auto own = [](const QString &path, uid_t owner) {
        return ::lchown(QFile::encodeName(path).constData(), owner, owner) == 0;
    };

    QTemporaryDir tmp;
    QVERIFY(setMode(tmp.path(), 0711));
    const QString rec = tmp.filePath("rec");
    const QString elsewhere = tmp.filePath("elsewhere");
    QVERIFY(QDir().mkdir(rec) && QDir().mkdir(elsewhere));
    QVERIFY(setMode(rec, 0755) && setMode(elsewhere, 0755));
    const QString score = rec + QStringLiteral("/tavrec2.txt");
    const QString name = rec + QStringLiteral("/ntavrec2.txt");
    const QString target = elsewhere + QStringLiteral("/target.txt");
    QVERIFY(putBytes(name, oldName) && putBytes(target, "kept\r\n") && setMode(target, 0644));
    if (!plant.startsWith("link"))
        QVERIFY(putBytes(score, oldScore));
    if (plant.startsWith("link"))
        QVERIFY(QFile::link(plant == "link that leads nowhere"
                                    ? elsewhere + QStringLiteral("/made.txt")
                                    : target,
                            score));
    for (const QString &path : {rec, elsewhere, name, target, score})
        QVERIFY(own(path, player));
    if (plant == "folder of another account")
        QVERIFY(own(rec, other));
    else if (plant == "folder others may write")
        QVERIFY(setMode(rec, 0777));
    else if (plant == "score file of another account")
        QVERIFY(own(score, other));
    else if (plant == "score file others may write")
        QVERIFY(setMode(score, 0666));
    else if (plant == "link to another account's file")
        QVERIFY(own(target, other));
    else if (plant == "link into another account's folder")
        QVERIFY(own(elsewhere, other));
    else if (plant == "link that leads nowhere")
        QVERIFY(setMode(elsewhere, 0700) && own(elsewhere, other));
    const QStringList entries = entriesOf(rec);
    const QStringList elsewhereEntries = entriesOf(elsewhere);
    const uid_t targetOwner = ownerOf(target);

    const QString dir = rec + u'/';
    const ChildOutcome outcome = runInChild(
            [&] {
                if (operation == "create") {
                    Creafiletxt(scoreFilePath(dir));
                } else if (operation == "read") {
                    Leggifiletxt(scoreFilePath(dir));
                } else {
                    settleRecordPair(scoreFilePath(dir), nameFilePath(dir));
                    writeRecordPair(scoreFilePath(dir), "8", nameFilePath(dir), "Anna");
                }
            },
            asNobody);

    QCOMPARE(outcome.number, number);
    QCOMPARE(ownerOf(target), targetOwner);
    QCOMPARE(entriesOf(rec), entries);
    if (number == 0 && plant == "score file others may write") {
        // The player's own file in the player's own folder: it is only closed to others.
        QCOMPARE(modeOf(score), mode_t(0644));
        QCOMPARE(bytesOf(score), operation == "write pair" ? newScore : oldScore);
        return;
    }
    if (number == 0) {
        QCOMPARE(bytesOf(target), operation == "write pair" ? newScore : QByteArray("kept\r\n"));
        QVERIFY(QFileInfo(score).isSymLink());
        return;
    }
    QVERIFY2(outcome.detail.startsWith(tmp.filePath(named) + QStringLiteral(": ")),
             qPrintable(outcome.detail));
    QCOMPARE(bytesOf(target), QByteArray("kept\r\n"));
    QCOMPARE(bytesOf(name), oldName);
    QCOMPARE(entriesOf(elsewhere), elsewhereEntries);
}

void TestRecordStore::theWayToTheFolderIsChecked_data()
{
    QTest::addColumn<bool>("asNobody");
    QTest::addColumn<QString>("way");
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("named"); // under the test's folder

    const QList<std::tuple<const char *, int, const char *>> ways{
            {"inside another account's folder", 70, "way"},
            {"a link in another account's folder", 70, "way"},
            {"inside a folder all may write", 70, "way"},
            {"inside a sticky folder all may write", 0, ""},
            {"a link of the player's own to a folder of the player's", 0, ""},
    };
    for (const bool asNobody : {false, true}) {
        for (const auto &[wayName, number, named] : ways)
            QTest::addRow("%s%s", asNobody ? "as nobody, " : "as root, ", wayName)
                    << asNobody << wayName << number << named;
    }
}

// The record folder "way/rec" as the game reaches it. Run as root, a folder of the player's own
// inside another account's folder could be swapped by that account for a link to one of root's
// own folders, where root would then make and write the record files: the way there must be
// root's or the player's alone.
void TestRecordStore::theWayToTheFolderIsChecked()
{
    QFETCH(bool, asNobody);
    QFETCH(QString, way);
    QFETCH(int, number);
    QFETCH(QString, named);
    if (::geteuid() != 0)
        QSKIP("planting another account's folders needs root");
    const uid_t player = asNobody ? nobody : 0;
    // Neither root, which the way may hold, nor the player.
    const uid_t other = 1;
    const auto own = [](const QString &path, uid_t owner) {
        return ::lchown(QFile::encodeName(path).constData(), owner, owner) == 0;
    };

    QTemporaryDir tmp;
    QVERIFY(setMode(tmp.path(), 0711));
    const QString middle = tmp.filePath("way");
    const QString safe = tmp.filePath("safe");
    QVERIFY(QDir().mkdir(middle) && QDir().mkdir(safe));
    QVERIFY(setMode(middle, 0755) && setMode(safe, 0755) && own(safe, player));
    const QString rec = middle + QStringLiteral("/rec");
    if (way.startsWith("a link"))
        QVERIFY(QFile::link(safe, rec));
    else
        QVERIFY(QDir().mkdir(rec) && setMode(rec, 0755) && own(rec, player));
    if (way == "inside another account's folder")
        QVERIFY(own(middle, other));
    else if (way == "a link in another account's folder")
        QVERIFY(own(middle, other) && own(rec, other));
    else if (way == "inside a folder all may write")
        QVERIFY(setMode(middle, 0777));
    else if (way == "inside a sticky folder all may write")
        QVERIFY(setMode(middle, 01777));
    else
        QVERIFY(own(middle, player) && own(rec, player));
    const QString reached = way.startsWith("a link") ? safe : rec;
    // A link a player made for themselves is the player's; one that another made is theirs.
    if (way == "a link in another account's folder")
        QVERIFY(own(safe, 0));

    const QString dir = rec + u'/';
    const ChildOutcome outcome = runInChild(
            [&] {
                settleRecordPair(scoreFilePath(dir), nameFilePath(dir));
                Creafiletxt(scoreFilePath(dir));
                Leggifiletxt(scoreFilePath(dir));
            },
            asNobody);

    QCOMPARE(outcome.number, number);
    if (number == 0) {
        QCOMPARE(entriesOf(reached), QStringList({"tavrec2.txt"}));
        return;
    }
    QVERIFY2(outcome.detail.startsWith(tmp.filePath(named) + QStringLiteral(": ")),
             qPrintable(outcome.detail));
    QCOMPARE(entriesOf(reached), QStringList());
}

void TestRecordStore::secondGameComparesUnderTheLock_data()
{
    QTest::addColumn<QString>("firstScore");
    QTest::addColumn<bool>("written");
    QTest::newRow("the first game's 2 is still beaten by 3") << "2" << true;
    QTest::newRow("the first game's 3 is a tie") << "3" << false;
    QTest::newRow("the first game's 5 is not beaten") << "5" << false;
}

// The second game started with record 1 and ends with 3 while the first holds the write's lock
// and writes its own record: the second compares again with what it finds once it has the lock.
void TestRecordStore::secondGameComparesUnderTheLock()
{
    QFETCH(QString, firstScore);
    QFETCH(bool, written);
    QTemporaryDir tmp;
    const QString score = tmp.filePath("tavrec2.txt");
    const QString name = tmp.filePath("ntavrec2.txt");
    QVERIFY(putBytes(score, "1\r\n") && putBytes(name, "Ugo\r\n"));

    // The first game's lock, held as its write holds it.
    const QByteArray temporary = QFile::encodeName(tmp.filePath("tavrec2.txt.new"));
    const int lock = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    QVERIFY(lock >= 0);
    QCOMPARE(::flock(lock, LOCK_EX), 0);
    QProcess second;
    second.start(RECORDWRITER_PATH,
                 {QStringLiteral("--beat"), tmp.path(), QStringLiteral("1\r\n"),
                  QStringLiteral("3"), QStringLiteral("Beta")});
    QVERIFY(second.waitForStarted());
    // Whether it is waiting yet or not, it cannot write before the lock is free.
    QVERIFY(!second.waitForFinished(300));
    QVERIFY(putBytes(score, firstScore.toUtf8() + "\r\n") && putBytes(name, "Alpha\r\n"));
    ::close(lock);
    QVERIFY(second.waitForFinished(20000));

    QCOMPARE(second.exitCode(), written ? 0 : 3);
    QCOMPARE(bytesOf(score), written ? QByteArray("3\r\n") : firstScore.toUtf8() + "\r\n");
    QCOMPARE(bytesOf(name), written ? QByteArray("Beta\r\n") : QByteArray("Alpha\r\n"));
    QCOMPARE(entriesOf(tmp.path()), QStringList({"ntavrec2.txt", "tavrec2.txt"}));
}

// Two games that both read record 1 at their start end at once with 2 and 3: the 3 is the record
// every time, and only a game whose record was written is told so.
void TestRecordStore::twoGamesEndingTogetherKeepTheHigherScore()
{
    QTemporaryDir tmp;
    const QString score = tmp.filePath("tavrec2.txt");
    const QString name = tmp.filePath("ntavrec2.txt");
    int alphaWritten = 0;
    for (int round = 0; round < 20; ++round) {
        QVERIFY(putBytes(score, "1\r\n") && putBytes(name, "Ugo\r\n"));
        QProcess alpha;
        QProcess beta;
        const auto game = [&](QProcess &process, const char *points, const char *player) {
            process.start(RECORDWRITER_PATH,
                          {QStringLiteral("--beat"), tmp.path(), QStringLiteral("1\r\n"),
                           QString::fromLatin1(points), QString::fromLatin1(player)});
        };
        game(alpha, "2", "Alpha");
        game(beta, "3", "Beta");
        QVERIFY(alpha.waitForFinished(20000) && beta.waitForFinished(20000));
        QCOMPARE(beta.exitCode(), 0);
        QVERIFY2(alpha.exitCode() == 0 || alpha.exitCode() == 3,
                 alpha.readAllStandardError().constData());
        alphaWritten += alpha.exitCode() == 0;
        QCOMPARE(bytesOf(score), QByteArray("3\r\n"));
        QCOMPARE(bytesOf(name), QByteArray("Beta\r\n"));
        QCOMPARE(entriesOf(tmp.path()), QStringList({"ntavrec2.txt", "tavrec2.txt"}));
    }
    qInfo("the lower score was written first, and then beaten, in %d of 20 rounds", alphaWritten);
}

void TestRecordStore::swappedFoldersNeverSplitThePair_data()
{
    QTest::addColumn<QString>("swapped"); // what trades places with what, over and over
    QTest::newRow("the record folder and another folder of the player's") << "record folder";
    QTest::newRow("the folder above it and another folder of the player's") << "folder above";
    QTest::newRow("the record folder and root's link into a folder all may write") << "link";
}

// While the game writes the pair, another process keeps swapping a folder on the way with
// another one: each write puts both new files into one folder or none, never one into each, and
// never writes through a way the game refuses. Fifty writes, each racing the swaps.
void TestRecordStore::swappedFoldersNeverSplitThePair()
{
    QFETCH(QString, swapped);
    const bool asRoot = ::geteuid() == 0;
    if (swapped == "link" && !asRoot)
        QSKIP("root's link needs root");
    QTemporaryDir tmp;
    QVERIFY(setMode(tmp.path(), 0711));
    const QString base = tmp.filePath("data");
    QVERIFY(QDir().mkdir(base) && setMode(base, 0700) && giveToNobody(base));
    // Each folder starts with a pair of its own; the writes bring 8 and Anna.
    const QHash<QByteArray, QByteArray> pairs{{"7\r\n", "Ugo\r\n"}, {"6\r\n", "Eva\r\n"},
                                               {"8\r\n", "Anna\r\n"}};
    const auto makeRecords = [&](const QString &folder, const QByteArray &score) {
        return QDir().mkpath(folder) && setMode(folder, 0700) && giveToNobody(folder)
                && putBytes(folder + QStringLiteral("/tavrec2.txt"), score)
                && putBytes(folder + QStringLiteral("/ntavrec2.txt"), pairs[score])
                && giveToNobody(folder + QStringLiteral("/tavrec2.txt"))
                && giveToNobody(folder + QStringLiteral("/ntavrec2.txt"));
    };
    QString first, second, written;
    QStringList watched; // the folders whose pairs must stay whole
    QString forbidden; // where nothing may ever be written
    if (swapped == "folder above") {
        first = base + QStringLiteral("/one");
        second = base + QStringLiteral("/two");
        QVERIFY(QDir().mkdir(first) && setMode(first, 0700) && giveToNobody(first));
        QVERIFY(QDir().mkdir(second) && setMode(second, 0700) && giveToNobody(second));
        QVERIFY(makeRecords(first + QStringLiteral("/contarella"), "7\r\n"));
        QVERIFY(makeRecords(second + QStringLiteral("/contarella"), "6\r\n"));
        written = first + QStringLiteral("/contarella");
        watched = {first + QStringLiteral("/contarella"), second + QStringLiteral("/contarella")};
    } else {
        first = base + QStringLiteral("/contarella");
        second = base + QStringLiteral("/other");
        QVERIFY(makeRecords(first, "7\r\n"));
        written = first;
        watched = {first};
        if (swapped == "link") {
            // Root's folder that all may write, not sticky: anyone could change what lies in it.
            const QString open = tmp.filePath("open");
            QVERIFY(QDir().mkdir(open) && setMode(open, 0777));
            forbidden = open + QStringLiteral("/inner");
            QVERIFY(makeRecords(forbidden, "6\r\n"));
            QVERIFY(QFile::link(forbidden, second));
        } else {
            QVERIFY(makeRecords(second, "6\r\n"));
            watched.append(second);
        }
    }
    const QStringList forbiddenBefore = forbidden.isEmpty() ? QStringList() : entriesOf(forbidden);

    const QByteArray a = QFile::encodeName(first);
    const QByteArray b = QFile::encodeName(second);
    const pid_t swapper = ::fork();
    if (swapper == 0) {
        for (;;)
            ::renameat2(AT_FDCWD, a.constData(), AT_FDCWD, b.constData(), RENAME_EXCHANGE);
    }
    QVERIFY(swapper > 0);
    // Between the writes the swaps pause, so that what lies under each name can be read whole.
    const auto pause = [&] {
        ::kill(swapper, SIGSTOP);
        int status = 0;
        ::waitpid(swapper, &status, WUNTRACED);
    };
    pause();
    if (swapped == "link")
        watched = {first, second};
    const QString dir = written + u'/';
    QStringList problems;
    int refused = 0;
    for (int round = 0; round < 50 && problems.isEmpty(); ++round) {
        // Each folder of the player's starts with its own old pair again.
        for (const QString &folder : watched) {
            if (!QFileInfo(folder).isSymLink())
                QVERIFY(putBytes(folder + QStringLiteral("/tavrec2.txt"), "7\r\n")
                        && putBytes(folder + QStringLiteral("/ntavrec2.txt"), "Ugo\r\n"));
        }
        ::kill(swapper, SIGCONT);
        const ChildOutcome outcome = runInChild(
                [&] { writeRecordPair(scoreFilePath(dir), "8", nameFilePath(dir), "Anna"); },
                true);
        pause();
        if (outcome.number == int(RuntimeError::PermissionDenied) && swapped == "link")
            ++refused;
        else if (outcome.number != 0)
            problems << QStringLiteral("round %1: error %2, %3")
                                .arg(round)
                                .arg(outcome.number)
                                .arg(outcome.detail);
        int newPairs = 0;
        for (const QString &folder : watched) {
            const QByteArray score = bytesOf(folder + QStringLiteral("/tavrec2.txt"));
            const QByteArray name = bytesOf(folder + QStringLiteral("/ntavrec2.txt"));
            newPairs += score == "8\r\n";
            if (!pairs.contains(score) || pairs[score] != name)
                problems << QStringLiteral("round %1: %2 holds %3 beside %4")
                                    .arg(round)
                                    .arg(folder, QString::fromUtf8(score.toPercentEncoding()),
                                         QString::fromUtf8(name.toPercentEncoding()));
            if (entriesOf(folder) != QStringList({"ntavrec2.txt", "tavrec2.txt"}))
                problems << QStringLiteral("round %1: %2 holds %3")
                                    .arg(round)
                                    .arg(folder, entriesOf(folder).join(u' '));
        }
        if (outcome.number == 0 && newPairs != 1)
            problems << QStringLiteral("round %1: written, and %2 folders hold the new pair")
                                .arg(round)
                                .arg(newPairs);
        if (!forbidden.isEmpty()
            && (bytesOf(forbidden + QStringLiteral("/tavrec2.txt")) != "6\r\n"
                || bytesOf(forbidden + QStringLiteral("/ntavrec2.txt")) != "Eva\r\n"
                || entriesOf(forbidden) != forbiddenBefore))
            problems << QStringLiteral("round %1: written through a refused way").arg(round);
    }
    ::kill(swapper, SIGKILL);
    ::waitpid(swapper, nullptr, 0);
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(u'\n')));
    if (swapped == "link")
        qInfo("%d of 50 writes refused the way", refused);
}

void TestRecordStore::privateGroupHomesPlay_data()
{
    QTest::addColumn<QByteArray>("groups"); // the account lists' group file
    QTest::addColumn<QByteArray>("others"); // accounts besides root and the player, kid (4242)
    QTest::addColumn<int>("homeGroup");
    QTest::addColumn<bool>("aclForUgo"); // an access list that lets ugo (4243) write the home
    QTest::addColumn<bool>("localsToo"); // ~/.local and ~/.local/share group-writable too
    QTest::addColumn<int>("number");

    const QByteArray own = "kid:x:4242:\n";
    const QByteArray ugo = "ugo:x:4243:4243:Ugo:/nonexistent:/bin/sh\n";
    QTest::newRow("the player's own group, no other member")
            << own << ugo << 4242 << false << false << 0;
    QTest::newRow("~/.local and ~/.local/share made under umask 002 too")
            << own << ugo << 4242 << false << true << 0;
    QTest::newRow("the player listed as the group's member")
            << QByteArray("kid:x:4242:kid\n") << ugo << 4242 << false << false << 0;
    QTest::newRow("a group with another member")
            << QByteArray("kid:x:4242:kid,ugo\n") << ugo << 4242 << false << false << 70;
    QTest::newRow("another account's own group as well")
            << own << QByteArray("ugo:x:4243:4242:Ugo:/nonexistent:/bin/sh\n") << 4242 << false
            << false << 70;
    QTest::newRow("an access list that lets another account write")
            << own << ugo << 4242 << true << false << 70;
    QTest::newRow("a group without members that is not the player's own")
            << QByteArray(own + "staff:x:4250:\n") << ugo << 4250 << false << false << 70;
}

// The private-group set-up (useradd -U, a home 2775 and umask 002): a home that only the player's
// own group may write besides the player can be written by no one else, and the game plays there.
// A group that someone else is in, or an access list that lets someone else write, is refused at
// once, naming the home. The accounts live in the child's own copy of the account lists, in a
// mount namespace of its own.
void TestRecordStore::privateGroupHomesPlay()
{
    QFETCH(QByteArray, groups);
    QFETCH(QByteArray, others);
    QFETCH(int, homeGroup);
    QFETCH(bool, aclForUgo);
    QFETCH(bool, localsToo);
    QFETCH(int, number);
    if (::geteuid() != 0)
        QSKIP("accounts of the test's own need root (a mount namespace for their lists)");
    constexpr uid_t kid = 4242;
    QTemporaryDir tmp;
    QVERIFY(setMode(tmp.path(), 0755));
    const QString passwdFile = tmp.filePath("passwd");
    const QString groupFile = tmp.filePath("group");
    QVERIFY(putBytes(passwdFile,
                     "root:x:0:0:root:/root:/bin/sh\nkid:x:4242:4242:Kid:/home/kid:/bin/sh\n"
                             + others));
    QVERIFY(putBytes(groupFile, "root:x:0:\n" + groups));
    const QString home = tmp.filePath("kid");
    const auto own = [&](const QString &path, mode_t mode, gid_t group) {
        return QDir().mkpath(path) && setMode(path, mode)
                && ::chown(QFile::encodeName(path).constData(), kid, group) == 0;
    };
    QVERIFY(own(home, 02775, gid_t(homeGroup)));
    QVERIFY(own(home + QStringLiteral("/.local"), localsToo ? 02775 : 0700, gid_t(homeGroup)));
    QVERIFY(own(home + QStringLiteral("/.local/share"), localsToo ? 02775 : 0700,
                gid_t(homeGroup)));
    if (aclForUgo) {
        // owner rwx, ugo rwx, group rwx, mask rwx, others r-x, as setfacl -m u:ugo:rwx leaves it
        QByteArray acl("\x02\x00\x00\x00", 4);
        const auto entry = [&](quint16 tag, quint16 permissions, quint32 id) {
            for (int i = 0; i < 2; ++i)
                acl.append(char((tag >> (8 * i)) & 0xFF));
            for (int i = 0; i < 2; ++i)
                acl.append(char((permissions >> (8 * i)) & 0xFF));
            for (int i = 0; i < 4; ++i)
                acl.append(char((id >> (8 * i)) & 0xFF));
        };
        entry(0x01, 7, 0xFFFFFFFF);
        entry(0x02, 7, 4243);
        entry(0x04, 7, 0xFFFFFFFF);
        entry(0x10, 7, 0xFFFFFFFF);
        entry(0x20, 5, 0xFFFFFFFF);
        QCOMPARE(::setxattr(QFile::encodeName(home).constData(), "system.posix_acl_access",
                            acl.constData(), size_t(acl.size()), 0),
                 0);
    }
    const QByteArray passwdName = QFile::encodeName(passwdFile);
    const QByteArray groupName = QFile::encodeName(groupFile);
    const QByteArray homeName = QFile::encodeName(home);
    const auto enter = [&]() -> QByteArray {
        if (::unshare(CLONE_NEWNS) != 0
            || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            return "no mount namespace of its own";
        if (::mount(passwdName.constData(), "/etc/passwd", nullptr, MS_BIND, nullptr) != 0
            || ::mount(groupName.constData(), "/etc/group", nullptr, MS_BIND, nullptr) != 0)
            return "the account lists could not be put in place";
        const gid_t group = kid;
        if (::setgroups(1, &group) != 0 || ::setgid(kid) != 0 || ::setuid(kid) != 0)
            return "cannot become kid";
        ::umask(002);
        ::setenv("HOME", homeName.constData(), 1);
        ::unsetenv("XDG_DATA_HOME");
        return {};
    };
    const ChildOutcome outcome = runInChild(
            [] { playInTheEnvironmentsFolder(QStringLiteral("8"), QStringLiteral("Kid")); },
            false, enter);

    if (outcome.number == -1 && outcome.detail == QStringLiteral("no mount namespace of its own"))
        QSKIP("this machine gives no mount namespace even to root (a container without the right)");
    QVERIFY2(outcome.number == number,
             qPrintable(QString::number(outcome.number) + u' ' + outcome.detail));
    const QString records = home + QStringLiteral("/.local/share/contarella");
    if (number == 0) {
        QCOMPARE(bytesOf(records + QStringLiteral("/tavrec2.txt")), QByteArray("8\r\n"));
        QCOMPARE(bytesOf(records + QStringLiteral("/ntavrec2.txt")), QByteArray("Kid\r\n"));
        return;
    }
    QCOMPARE(outcome.detail, home + QStringLiteral(": Writable by other users"));
    QCOMPARE(entriesOf(records), QStringList());
}

void TestRecordStore::recordTextsInTheLocalesCharacterSet_data()
{
    QTest::addColumn<QByteArray>("locale"); // LC_ALL, LOCPATH the test's own locales
    QTest::addColumn<QByteArray>("planted"); // a name file's bytes
    QTest::addColumn<QString>("shown"); // what the start reads of it
    QTest::addColumn<QString>("typed"); // a name the player typed
    QTest::addColumn<QByteArray>("written"); // the name file it makes

    const QByteArray latin1 = "it_IT.ISO-8859-1";
    QTest::newRow("Latin-1: ò") << latin1 << QByteArray("Nicol\xf2\r\n")
                                << QString::fromUtf8("Nicolò\r\n") << QString::fromUtf8("Niccolò")
                                << QByteArray("Niccol\xf2\r\n");
    QTest::newRow("Latin-1: ë, and every byte from 0xA0 up a character")
            << latin1 << QByteArray("Zo\xeb \xa0\xff\r\n") << QString::fromUtf8("Zoë \u00a0ÿ\r\n")
            << QString::fromUtf8("Zoë") << QByteArray("Zo\xeb\r\n");
    QTest::newRow("Latin-1: a byte order mark is three characters of content")
            << latin1 << QByteArray("\xef\xbb\xbfUgo\r\n") << QString::fromUtf8("ï»¿Ugo\r\n")
            << QStringLiteral("Ugo") << QByteArray("Ugo\r\n");
    QTest::newRow("Latin-1: a character it has not got is written as ?")
            << latin1 << QByteArray("\r\n") << QStringLiteral("\r\n")
            << QString::fromUtf8("Łukasz €") << QByteArray("?ukasz ?\r\n");
    QTest::newRow("UTF-8: as ever") << QByteArray("C.UTF-8") << QByteArray("Nicol\xc3\xb2\r\n")
                                    << QString::fromUtf8("Nicolò\r\n")
                                    << QString::fromUtf8("Niccolò")
                                    << QByteArray("Niccol\xc3\xb2\r\n");
    QTest::newRow("UTF-8: a byte that is no character of it")
            << QByteArray("C.UTF-8") << QByteArray("Nicol\xf2\r\n")
            << QString::fromUtf8("Nicol\uFFFD\r\n") << QString::fromUtf8("Łukasz")
            << QByteArray("\xc5\x81ukasz\r\n");
    QTest::newRow("the C locale: UTF-8, as ever")
            << QByteArray("C") << QByteArray("Zo\xc3\xab\r\n") << QString::fromUtf8("Zoë\r\n")
            << QString::fromUtf8("Zoë") << QByteArray("Zo\xc3\xab\r\n");
}

// The record files keep their text in the character set of the locale the player chose, as on
// Windows they keep it in the system's code page: under a Latin-1 locale a name file from
// another program of that locale shows as it was meant, never with a replacement character,
// and a typed name is written in Latin-1. Each row in a process of its own, which takes the
// locale from its environment as the game does at its start.
void TestRecordStore::recordTextsInTheLocalesCharacterSet()
{
    QFETCH(QByteArray, locale);
    QFETCH(QByteArray, planted);
    QFETCH(QString, shown);
    QFETCH(QString, typed);
    QFETCH(QByteArray, written);
    if (locale.contains("ISO-8859-1")
        && !QFileInfo::exists(m_locales.filePath(QString::fromLatin1(locale)))) {
        const int made = QProcess::execute(
                QStringLiteral("localedef"),
                {QStringLiteral("-i"), QStringLiteral("it_IT"), QStringLiteral("-f"),
                 QStringLiteral("ISO-8859-1"), m_locales.filePath(QString::fromLatin1(locale))});
        if (made != 0)
            QSKIP("localedef cannot make it_IT.ISO-8859-1 (package locales)");
    }
    QTemporaryDir tmp;
    const QString dir = tmp.path() + u'/';
    QVERIFY(putBytes(tmp.filePath("ntavrec2.txt"), planted));
    const QByteArray locales = QFile::encodeName(m_locales.path());
    const auto enter = [&]() -> QByteArray {
        ::setenv("LOCPATH", locales.constData(), 1);
        ::setenv("LC_ALL", locale.constData(), 1);
        return {};
    };
    const ChildOutcome read = runInChild(
            [&] {
                const QString text = Leggifiletxt(nameFilePath(dir));
                if (text != shown)
                    throw RuntimeError(RuntimeError::Internal, QStringLiteral("read %1").arg(text));
            },
            false, enter);
    QVERIFY2(read.number == 0, qPrintable(read.detail));
    const ChildOutcome write = runInChild([&] { Scrivifiletxt(nameFilePath(dir), typed); }, false,
                                          enter);
    QCOMPARE(write.number, 0);
    QCOMPARE(bytesOf(tmp.filePath("ntavrec2.txt")), written);
}

// A folder that holds something, under the name of the score's kept old file: the start shows
// the record as it is and the game plays; only the write, which needs that name, stops there and
// names it.
void TestRecordStore::fullFolderAtBackupNameStopsOnlyTheWrite()
{
    QTemporaryDir tmp;
    QVERIFY(plantOldPair(tmp.path()));
    QVERIFY(plant(Plant::FullFolder, tmp.filePath("tavrec2.txt.old"), QString()));

    QByteArray shown;
    QCOMPARE(runTool(startOf(tmp.path()), {}, {}, &shown), 0);
    QCOMPARE(shown, shownLine(oldScore, oldName));

    QProcess writer;
    writer.start(RECORDWRITER_PATH, writePairOf(tmp.path()));
    QVERIFY(writer.waitForFinished(20000));
    QCOMPARE(writer.exitCode(), 1);
    const QString message = QString::fromLocal8Bit(writer.readAllStandardError());
    QVERIFY2(message.contains(tmp.filePath("tavrec2.txt.old") + QStringLiteral(": ")),
             qPrintable(message));
    QCOMPARE(bytesOf(tmp.filePath("tavrec2.txt")), oldScore);
    QCOMPARE(bytesOf(tmp.filePath("ntavrec2.txt")), oldName);
    QCOMPARE(entriesOf(tmp.filePath("tavrec2.txt.old")), QStringList({"inside"}));
}

// When only the folder's sync after both renames fails, the error box is shown: the game cannot
// tell the player the record is safe on disk. The new pair is in place all the same, and the next
// start shows it.
void TestRecordStore::failedFolderSyncKeepsTheBoxAndTheNewPair()
{
    if (QStandardPaths::findExecutable(QStringLiteral("strace")).isEmpty())
        QSKIP("strace is not installed (package strace)");
    QTemporaryDir tmp;
    QVERIFY(plantOldPair(tmp.path()));
    // Two temporaries, then the folder.
    QProcess writer;
    writer.start(QStringLiteral("strace"),
                 QStringList{QStringLiteral("-o"), QStringLiteral("/dev/null"),
                             QStringLiteral("-e"), QStringLiteral("inject=fsync:error=EIO:when=3"),
                             RECORDWRITER_PATH}
                         + writePairOf(tmp.path()));
    QVERIFY(writer.waitForFinished(20000));
    QCOMPARE(writer.exitCode(), 1);
    const QString message = QString::fromLocal8Bit(writer.readAllStandardError());
    QVERIFY2(message.contains(tmp.path() + QStringLiteral(": ")), qPrintable(message));
    QCOMPARE(bytesOf(tmp.filePath("tavrec2.txt")), newScore);
    QCOMPARE(bytesOf(tmp.filePath("ntavrec2.txt")), newName);

    QByteArray shown;
    QCOMPARE(runTool(startOf(tmp.path()), {}, {}, &shown), 0);
    QCOMPARE(shown, shownLine(newScore, newName));
    QCOMPARE(entriesOf(tmp.path()), QStringList({"ntavrec2.txt", "tavrec2.txt"}));
}

QTEST_GUILESS_MAIN(TestRecordStore)
#include "tst_recordstore.moc"
