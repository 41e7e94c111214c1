// The game end on the real window: Exit and the time-out, the record check, the record files,
// and what a record file that cannot be written does.

#include "gamewindow.h"

#include "app/gamelabel.h"
#include "recordfiles.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <grp.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

using namespace RecordFiles;

// The Exit, time-out and record-folder tests all compare the box text with this one string, so a
// new wording in the game means one change here.
const QString congratulation = QStringLiteral("Ok! Ho registrato il tuo record: C A M P I O N E");

// A window whose start-up read the given record files, with a score set as play left it.
struct EndingGame : GameWindow
{
    // Both paths are built from platform.recordDir at each call, so a test that wants another
    // folder must set it before startWith(), as recordFolderChangedSinceStart() does.
    QString scoreFile() const { return platform.recordDir + QStringLiteral("/tavrec2.txt"); }
    QString nameFile() const { return platform.recordDir + QStringLiteral("/ntavrec2.txt"); }

    bool startWith(const QByteArray &score, const QByteArray &name, const QString &player)
    {
        // The pair is written first because start-up reads it. The || stops at the first call that
        // returns false, so the window does not start with only half of the pair in place.
        if (!putBytes(scoreFile(), score) || !putBytes(nameFile(), name) || !start(player))
            return false;
        // Boxes that start-up itself showed are counted here, so that endBoxes() leaves them out.
        boxesAtStart = platform.boxes.size();
        return true;
    }
    void setLabel(const char *name, const QString &text)
    {
        // The tests set the score through the label's text alone: "8" in lblScore is what the
        // record check weighs and what ends up in the score file.
        control<GameLabel>(name)->setText(text);
    }
    void clickExit() { button("cmdExit")->click(); }
    // The boxes the game end showed.
    QList<ScriptedPlatform::ShownBox> endBoxes() const { return platform.boxes.mid(boxesAtStart); }

    // An index into platform.boxes. It stays 0 until startWith() succeeds, and until then
    // endBoxes() gives all boxes.
    qsizetype boxesAtStart = 0;
};

// Serves as user id and as group id, both when the home is handed over and when the child drops
// root's rights.
constexpr uid_t nobody = 65534;

// The outcome of a game end that ran in a process of its own: the boxes it showed and the program
// ends it asked for, one line each.
bool writeReport(const QString &path, const ScriptedPlatform &platform, qsizetype fromBox)
{
    // The text is percent-encoded so that it holds no space and no line break: "a b" with error 70
    // becomes "box K 70 a%20b", K being the kind's number. An empty text still leaves its
    // separating space, so readReport() always counts four fields.
    QByteArray report;
    for (const auto &box : platform.boxes.mid(fromBox))
        report += "box " + QByteArray::number(int(box.kind)) + ' '
                + QByteArray::number(box.errorNumber) + ' ' + box.text.toUtf8().toPercentEncoding()
                + '\n';
    // Unlike the boxes, the end codes are not cut at fromBox: those of the whole run go in. They
    // follow all the boxes, so the report doesn't tell which came first.
    for (int code : platform.endCodes)
        report += "end " + QByteArray::number(code) + '\n';
    return putBytes(path, report);
}

// What readReport() gets back. In each box only the kind, the error number and the text are filled
// in; title, buttons and icon are not in the report, so checks on them belong in the tests that
// run in this process.
struct Report
{
    QList<ScriptedPlatform::ShownBox> boxes;
    QList<int> endCodes;
};

Report readReport(const QString &path)
{
    Report report;
    // The report ends in a line break, so the split gives a last empty line. It has one field,
    // matches neither shape below and is skipped, as any other unknown line is.
    for (const QByteArray &line : bytesOf(path).split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() == 4 && fields[0] == "box") {
            ScriptedPlatform::ShownBox box;
            // The plain number can be cast back because the writer is this program or a copy of
            // it, with the same enum.
            box.kind = ScriptedPlatform::ShownBox::Kind(fields[1].toInt());
            box.errorNumber = fields[2].toInt();
            box.text = QString::fromUtf8(QByteArray::fromPercentEncoding(fields[3]));
            report.boxes << box;
        } else if (fields.size() == 2 && fields[0] == "end") {
            report.endCodes << fields[1].toInt();
        }
    }
    return report;
}

// Root writes read-only files anyway, so as root the test function runs again, row and all, in
// a process of its own as nobody, with its home in the given folder; it leaves the record files
// and its report there for the caller to look at.
bool rerunAsNobody(const QString &home)
{
    // QtTest takes "function:row" on its command line, here for instance
    // "recordFolderChangedSinceStart:read-only score file". It goes in as one argument with no
    // shell between, so the spaces in a row's name do no harm.
    QString function = QString::fromLatin1(QTest::currentTestFunction());
    if (QTest::currentDataTag())
        function += u':' + QString::fromLatin1(QTest::currentDataTag());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home);
    // This variable tells the test function that it is the child: it works in the given folder,
    // doesn't start another process, and leaves the judging to the caller.
    environment.insert(QStringLiteral("CONTARELLA_TEST_HOME"), home);
    // A copy of the test in that home: the build tree may lie where nobody cannot enter (/root).
    const QString program = home + QStringLiteral("/tst_gameend");
    // The copy belongs to root, as it is made before the ids change, so nobody needs the read and
    // execute rights given to others. QFile::copy() does not overwrite, so the name must be free
    // in the home.
    if (!QFile::copy(QCoreApplication::applicationFilePath(), program)
        || !QFile::setPermissions(program,
                                  QFileDevice::ReadOwner | QFileDevice::ExeOwner
                                          | QFileDevice::ReadOther | QFileDevice::ExeOther))
        return false;
    QProcess child;
    child.setProcessEnvironment(environment);
    child.setProgram(program);
    child.setWorkingDirectory(home);
    child.setArguments({function});
    child.setProcessChannelMode(QProcess::MergedChannels);
    // Runs in the child between fork and exec. The order matters: groups first, then the group id,
    // the user id last, since after setuid() the process may no longer change the others. If a
    // step fails, _exit(99) ends the child before the test can run as root, and the exit code
    // makes this function return false.
    child.setChildProcessModifier([] {
        if (::setgroups(0, nullptr) != 0 || ::setgid(nobody) != 0 || ::setuid(nobody) != 0)
            ::_exit(99);
    });
    child.start();
    // A game end that waits forever, say on a fifo, stops the test here after 60 seconds; the
    // QProcess destructor then kills the child.
    const bool finished = child.waitForFinished(60000);
    const QByteArray output = child.readAll();
    // The copy goes whatever the outcome, before the result is judged.
    QFile::remove(program);
    // QtTest's exit code counts failed tests, so a QVERIFY that fails in the child arrives here as
    // a number other than 0.
    if (!finished || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0) {
        qWarning("%s", output.constData());
        return false;
    }
    return true;
}

} // namespace

// Each test starts an EndingGame on known record files, sets the labels, ends the game through
// clickExit() or timerTick(), and then looks at three things: the files on disk, the boxes shown
// and the end codes. The hook platform.whileBoxOpen runs while a box is open, which lets a test
// see, or disturb, the state between two steps of the end.
class GameEndTest : public QObject
{
    Q_OBJECT

private slots:
    void exitChecksRecord_data();
    void exitChecksRecord();
    void timeOutSaysFarewellFirst_data();
    void timeOutSaysFarewellFirst();
    void ticksDuringCongratulationStayOut();
    void recordFolderChangedSinceStart_data();
    void recordFolderChangedSinceStart();
};

void GameEndTest::exitChecksRecord_data()
{
    QTest::addColumn<QByteArray>("scoreBefore");
    QTest::addColumn<QByteArray>("nameBefore");
    QTest::addColumn<QString>("player");
    QTest::addColumn<QString>("score");
    QTest::addColumn<bool>("newRecord");

    // Only a higher score is a record: 7 against a stored 7 leaves the files as they were, 8
    // replaces them.
    QTest::newRow("7 vs 7 is a tie") << QByteArray("7\r\n") << QByteArray("Ugo\r\n") << "Anna"
                                     << "7" << false;
    QTest::newRow("7 vs 8") << QByteArray("7\r\n") << QByteArray("Ugo\r\n") << "Anna"
                            << "8" << true;
    // Empty files count as a record of 0, so a score of 0 only ties and 1 is already a record.
    QTest::newRow("first start, no right answer") << QByteArray() << QByteArray() << "Anna"
                                                  << "0" << false;
    QTest::newRow("first start, one right answer") << QByteArray() << QByteArray() << "Anna"
                                                   << "1" << true;
    // Two digits show that the whole number is read: if only the 1 of 12 counted, a score of 12
    // would pass for a record.
    QTest::newRow("stored 12 vs 12") << QByteArray("12\r\n") << QByteArray("Ugo\r\n") << "Anna"
                                     << "12" << false;
    QTest::newRow("stored 12 vs 13") << QByteArray("12\r\n") << QByteArray("Ugo\r\n") << "Anna"
                                     << "13" << true;
    QTest::newRow("letters only count 0")
            << QByteArray("dodici\r\n") << QByteArray("Ugo\r\n") << "Anna"
            << "1" << true;
    // An empty name is saved too, and the name file then holds just the line end.
    QTest::newRow("empty name") << QByteArray("2\r\n") << QByteArray("Ugo\r\n") << ""
                                << "3" << true;
    // The name is stored as UTF-8: six letters of one byte, two bytes for the ò and two for the
    // line end make 10.
    QTest::newRow("Niccolò") << QByteArray("2\r\n") << QByteArray("Ugo\r\n")
                             << QString::fromUtf8("Niccolò") << "30" << true;
}

void GameEndTest::exitChecksRecord()
{
    QFETCH(QByteArray, scoreBefore);
    QFETCH(QByteArray, nameBefore);
    QFETCH(QString, player);
    QFETCH(QString, score);
    QFETCH(bool, newRecord);

    EndingGame game;
    QVERIFY(game.startWith(scoreBefore, nameBefore, player));
    game.setLabel("lblScore", score);
    const QByteArray scoreAfter = newRecord ? score.toUtf8() + "\r\n" : scoreBefore;
    const QByteArray nameAfter = newRecord ? player.toUtf8() + "\r\n" : nameBefore;
    // The congratulation comes once the pair is written, and the end only once it is closed.
    QList<QByteArray> filesWhileOpen;
    QList<qsizetype> endsWhileOpen;
    // Called once for each box, and adds two entries to filesWhileOpen and one to endsWhileOpen.
    game.platform.whileBoxOpen = [&](const ScriptedPlatform::ShownBox &) {
        filesWhileOpen << bytesOf(game.scoreFile()) << bytesOf(game.nameFile());
        endsWhileOpen << game.platform.endCodes.size();
    };

    // The click returns when the whole game end has run, boxes included, so the checks follow
    // without waiting.
    game.clickExit();

    QCOMPARE(bytesOf(game.scoreFile()), scoreAfter);
    QCOMPARE(bytesOf(game.nameFile()), nameAfter);
    // The listing covers the whole folder, so a temporary left behind by the save would show here.
    QCOMPARE(entriesOf(game.recordDir.path()), QStringList({"ntavrec2.txt", "tavrec2.txt"}));
    QCOMPARE(game.platform.endCodes, QList<int>({0}));
    const auto boxes = game.endBoxes();
    if (!newRecord) {
        QCOMPARE(boxes.size(), 0);
        return;
    }
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes[0].kind, ScriptedPlatform::ShownBox::Message);
    QCOMPARE(boxes[0].text, congratulation);
    QCOMPARE(boxes[0].title, QStringLiteral("Contarella"));
    QCOMPARE(boxes[0].buttons, BoxButtons::Ok);
    QCOMPARE(boxes[0].icon, BoxIcon::None);
    QCOMPARE(filesWhileOpen, QList<QByteArray>({scoreAfter, nameAfter}));
    // The 0 is a count, not an end code: when the box was open, no end had been asked for.
    QCOMPARE(endsWhileOpen, QList<qsizetype>({0}));
}

void GameEndTest::timeOutSaysFarewellFirst_data()
{
    QTest::addColumn<int>("budget");
    QTest::addColumn<QString>("score");
    QTest::addColumn<QString>("farewell");
    QTest::addColumn<bool>("newRecord");

    QTest::newRow("full game, no record") << 600 << "7"
                                          << "Ciao a presto. Ore 600" << false;
    QTest::newRow("full game, new record") << 600 << "8"
                                           << "Ciao a presto. Ore 600" << true;
    // A budget below zero is printed with its sign, and the score of 0 loses to the stored 7.
    QTest::newRow("budget below zero") << -5 << "0"
                                       << "Ciao a presto. Ore -5" << false;
}

void GameEndTest::timeOutSaysFarewellFirst()
{
    QFETCH(int, budget);
    QFETCH(QString, score);
    QFETCH(QString, farewell);
    QFETCH(bool, newRecord);

    EndingGame game;
    QVERIFY(game.startWith("7\r\n", "Ugo\r\n", "Anna"));
    game.setLabel("lblScore", score);
    // With the clock label at zero, the single tick below is enough to start the time-out.
    game.setLabel("lblconto", "00:00:00");
    // The state takes 16 bits, so a row's budget must lie between -32768 and 32767.
    game.window->state().setSecondsBudget(qint16(budget));
    QList<QByteArray> scoreWhileOpen;
    game.platform.whileBoxOpen = [&](const ScriptedPlatform::ShownBox &) {
        scoreWhileOpen << bytesOf(game.scoreFile());
    };

    game.window->timerTick();

    const auto boxes = game.endBoxes();
    // The farewell comes in every row, the congratulation only after a new record, so
    // scoreWhileOpen has one or two entries and its first belongs to the farewell.
    QCOMPARE(boxes.size(), newRecord ? 2 : 1);
    QCOMPARE(boxes[0].text, farewell);
    QCOMPARE(boxes[0].title, QStringLiteral("Data 22/12/2026"));
    QCOMPARE(boxes[0].buttons, BoxButtons::Ok);
    QCOMPARE(boxes[0].icon, BoxIcon::None);
    // Nothing is written before the farewell is closed.
    QCOMPARE(scoreWhileOpen.first(), QByteArray("7\r\n"));
    if (newRecord) {
        QCOMPARE(boxes[1].text, congratulation);
        QCOMPARE(boxes[1].title, QStringLiteral("Contarella"));
        QCOMPARE(bytesOf(game.scoreFile()), score.toUtf8() + "\r\n");
        QCOMPARE(bytesOf(game.nameFile()), QByteArray("Anna\r\n"));
    } else {
        QCOMPARE(bytesOf(game.scoreFile()), QByteArray("7\r\n"));
        QCOMPARE(bytesOf(game.nameFile()), QByteArray("Ugo\r\n"));
    }
    QCOMPARE(game.platform.endCodes, QList<int>({0}));
}

// Exit with the clock at zero: the ticks that come while the congratulation is open must not
// begin the time-out's game end on top of it.
void GameEndTest::ticksDuringCongratulationStayOut()
{
    EndingGame game;
    QVERIFY(game.startWith("", "", "Anna"));
    game.setLabel("lblScore", "3");
    game.setLabel("lblconto", "00:00:00");
    game.platform.whileBoxOpen = [&](const ScriptedPlatform::ShownBox &) {
        // A tick that began a second end would add a box or an end code, and the counts below
        // would no longer be 1.
        for (int i = 0; i < 3; ++i)
            game.window->timerTick();
    };

    game.clickExit();

    const auto boxes = game.endBoxes();
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes[0].text, congratulation);
    QCOMPARE(game.platform.endCodes, QList<int>({0}));
    QCOMPARE(bytesOf(game.scoreFile()), QByteArray("3\r\n"));
}

void GameEndTest::recordFolderChangedSinceStart_data()
{
    QTest::addColumn<QString>("broken"); // the name that something is done to after the start
    QTest::addColumn<QString>("change");
    QTest::addColumn<int>("number"); // the error box's, 0 when the new record is saved

    // An empty name in the first column means the record folder itself. Refused access gives 70,
    // something in the way that is not a plain file gives 75.
    QTest::newRow("read-only score file") << "tavrec2.txt"
                                          << "read-only" << 70;
    QTest::newRow("read-only name file") << "ntavrec2.txt"
                                         << "read-only" << 70;
    QTest::newRow("name file replaced by a folder") << "ntavrec2.txt"
                                                    << "folder" << 75;
    QTest::newRow("name file replaced by a fifo") << "ntavrec2.txt"
                                                  << "fifo" << 75;
    // Mode 0300 allows entering and writing but not listing, and the save must manage with that.
    // Mode 0500 in the next row allows no new names, so it fails with 70.
    QTest::newRow("record folder that cannot be listed") << ""
                                                         << "mode 0300" << 0;
    QTest::newRow("read-only record folder") << ""
                                             << "mode 0500" << 70;
    QTest::newRow("fifo left as tavrec2.txt.new") << "tavrec2.txt.new"
                                                  << "fifo" << 0;
    QTest::newRow("folder left as tavrec2.txt.new") << "tavrec2.txt.new"
                                                    << "folder" << 0;
    // A folder that holds a file cannot be removed as an empty one can, so here the save stops
    // with 75.
    QTest::newRow("folder with a file left as ntavrec2.txt.new") << "ntavrec2.txt.new"
                                                                 << "full folder" << 75;
}

// Exit with a new record after the record folder changed under the game: the pair on disk is the
// old one, and the error box names what stopped it, or the new one with the congratulation;
// nothing waits on a fifo, and a leftover under the temporary's name is cleared or named.
void GameEndTest::recordFolderChangedSinceStart()
{
    QFETCH(QString, broken);
    QFETCH(QString, change);
    QFETCH(int, number);

    // The function plays one of three parts. An ordinary user runs the game and judges the result;
    // root hands the game to a child and judges; the child, known by this variable, only runs the
    // game and reports.
    const QString childHome = qEnvironmentVariable("CONTARELLA_TEST_HOME");
    QTemporaryDir ownHome;
    const QString home = childHome.isEmpty() ? ownHome.path() : childHome;
    const QString records = home + QStringLiteral("/records");
    const QString report = home + QStringLiteral("/report");
    const QString brokenPath = records + u'/' + broken;
    const bool asRoot = childHome.isEmpty() && ::geteuid() == 0;

    if (!asRoot) {
        QVERIFY(QDir().mkpath(records));
        EndingGame game;
        game.platform.recordDir = records;
        QVERIFY(game.startWith("7\r\n", "Ugo\r\n", "Anna"));
        game.setLabel("lblScore", "8");
        // The "mode" rows change the folder, all others the entry in it. The encoded path is kept
        // in a variable because the system calls below use its bytes.
        const QByteArray path = QFile::encodeName(change.startsWith("mode") ? records : brokenPath);
        if (change == "read-only") {
            QVERIFY(::chmod(path.constData(), 0444) == 0);
        } else if (change.startsWith("mode")) {
            // The digits start after the five characters of "mode " and are read in base 8: "0300"
            // gives 192, which is the mode 0300.
            QVERIFY(::chmod(path.constData(), mode_t(change.mid(5).toInt(nullptr, 8))) == 0);
        } else {
            // mkfifo() and mkdir() fail on a name that exists, so the record file goes first. For
            // the .new names there is normally nothing to remove, so the result is not checked.
            QFile::remove(brokenPath);
            if (change == "fifo")
                QVERIFY(::mkfifo(path.constData(), 0644) == 0);
            else
                QVERIFY(QDir().mkdir(brokenPath));
            if (change == "full folder")
                QVERIFY(putBytes(brokenPath + QStringLiteral("/inside"), "x"));
        }
        game.clickExit();
        // Must come after the game end and before the folder is read: with mode 0300 an ordinary
        // user could not list it below, and with 0500 the temporary home could not be emptied.
        QVERIFY(::chmod(QFile::encodeName(records).constData(), 0755) == 0);
        // The report lies beside the record folder, not in it, so it doesn't appear in the
        // listings below.
        QVERIFY(writeReport(report, game.platform, game.boxesAtStart));
        if (!childHome.isEmpty())
            return;
    } else {
        // A temporary folder is open to its owner only, so without this the child could neither
        // enter its home nor create the records in it.
        QVERIFY(::chown(QFile::encodeName(home).constData(), nobody, nobody) == 0);
        QVERIFY(rerunAsNobody(home));
    }

    // What the game end left, as anyone would find it afterwards.
    const Report outcome = readReport(report);
    const QByteArray score = bytesOf(records + QStringLiteral("/tavrec2.txt"));
    const QByteArray name = bytesOf(records + QStringLiteral("/ntavrec2.txt"));
    QCOMPARE(outcome.boxes.size(), 1);
    if (number == 0) {
        QCOMPARE(outcome.boxes[0].kind, ScriptedPlatform::ShownBox::Message);
        QCOMPARE(outcome.boxes[0].text, congratulation);
        QCOMPARE(outcome.endCodes, QList<int>({0}));
        QCOMPARE(score, QByteArray("8\r\n"));
        QCOMPARE(name, QByteArray("Anna\r\n"));
        QCOMPARE(entriesOf(records), QStringList({"ntavrec2.txt", "tavrec2.txt"}));
        return;
    }
    QCOMPARE(outcome.boxes[0].kind, ScriptedPlatform::ShownBox::RuntimeErrorBox);
    QCOMPARE(outcome.boxes[0].errorNumber, number);
    // A fault of the folder itself is reported under the score file's name. The ": " after the
    // path keeps a longer name such as tavrec2.txt.new from passing for tavrec2.txt.
    const QString named = broken.isEmpty() ? records + QStringLiteral("/tavrec2.txt") : brokenPath;
    QVERIFY2(outcome.boxes[0].text.contains(named + ": "), qPrintable(outcome.boxes[0].text));
    QCOMPARE(outcome.endCodes, QList<int>({1}));
    QCOMPARE(score, QByteArray("7\r\n"));
    // Where a folder or fifo took the place of the name file, there is no old name left to
    // compare.
    if (broken != "ntavrec2.txt" || change == "read-only")
        QCOMPARE(name, QByteArray("Ugo\r\n"));
    QVERIFY(!entriesOf(records).contains("tavrec2.txt.old"));
    QVERIFY(!entriesOf(records).contains("ntavrec2.txt.old"));
}

// The main made here understands "function:row", which rerunAsNobody() needs to run a single row.
QTEST_MAIN(GameEndTest)
#include "tst_gameend.moc"
