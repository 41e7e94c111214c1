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
#include <unistd.h>

namespace {

using namespace RecordFiles;

const QString congratulation = QStringLiteral("Ok! Ho registrato il tuo record: C A M P I O N E");

// A window whose start-up read the given record files, with a score set as play left it.
struct EndingGame : GameWindow
{
    QString scoreFile() const { return recordDir.filePath(QStringLiteral("tavrec2.txt")); }
    QString nameFile() const { return recordDir.filePath(QStringLiteral("ntavrec2.txt")); }

    bool startWith(const QByteArray &score, const QByteArray &name, const QString &player)
    {
        putBytes(scoreFile(), score);
        putBytes(nameFile(), name);
        if (!start(player))
            return false;
        boxesAtStart = platform.boxes.size();
        return true;
    }
    void setLabel(const char *name, const QString &text)
    {
        control<GameLabel>(name)->setText(text);
    }
    void clickExit() { button("cmdExit")->click(); }
    // The boxes the game end showed.
    QList<ScriptedPlatform::ShownBox> endBoxes() const { return platform.boxes.mid(boxesAtStart); }

    qsizetype boxesAtStart = 0;
};

constexpr uid_t nobody = 65534;

// Root writes read-only files anyway, so as root the test function runs again in a process of its
// own as nobody.
void rerunAsNobody()
{
    QString function = QString::fromLatin1(QTest::currentTestFunction());
    if (QTest::currentDataTag())
        function += u':' + QString::fromLatin1(QTest::currentDataTag());
    // A home of its own, so that nothing of nobody's is left in /tmp.
    QTemporaryDir home;
    QVERIFY(::chown(QFile::encodeName(home.path()).constData(), nobody, nobody) == 0);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path());
    // A copy of the test in that home: the build tree may lie where nobody cannot enter (/root).
    const QString program = home.filePath(QStringLiteral("tst_gameend"));
    QVERIFY(QFile::copy(QCoreApplication::applicationFilePath(), program));
    QVERIFY(QFile::setPermissions(program,
                                  QFileDevice::ReadOwner | QFileDevice::ExeOwner
                                          | QFileDevice::ReadOther | QFileDevice::ExeOther));
    QProcess child;
    child.setProcessEnvironment(environment);
    child.setProgram(program);
    child.setWorkingDirectory(home.path());
    child.setArguments({function});
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.setChildProcessModifier([] {
        if (::setgroups(0, nullptr) != 0 || ::setgid(nobody) != 0 || ::setuid(nobody) != 0)
            ::_exit(99);
    });
    child.start();
    QVERIFY(child.waitForFinished(60000));
    const QByteArray output = child.readAll();
    QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0,
             output.constData());
    QVERIFY2(output.contains("Totals: 3 passed, 0 failed"), output.constData());
}

} // namespace

class GameEndTest : public QObject
{
    Q_OBJECT

private slots:
    void exitChecksRecord_data();
    void exitChecksRecord();
    void timeOutSaysFarewellFirst_data();
    void timeOutSaysFarewellFirst();
    void ticksDuringCongratulationStayOut();
    void unwritableRecordEndsWithError_data();
    void unwritableRecordEndsWithError();
};

void GameEndTest::exitChecksRecord_data()
{
    QTest::addColumn<QByteArray>("scoreBefore");
    QTest::addColumn<QByteArray>("nameBefore");
    QTest::addColumn<QString>("player");
    QTest::addColumn<QString>("score");
    QTest::addColumn<bool>("newRecord");

    QTest::newRow("7 vs 7 is a tie") << QByteArray("7\r\n") << QByteArray("Ugo\r\n") << "Anna"
                                     << "7" << false;
    QTest::newRow("7 vs 8") << QByteArray("7\r\n") << QByteArray("Ugo\r\n") << "Anna"
                            << "8" << true;
    QTest::newRow("first start, no right answer") << QByteArray() << QByteArray() << "Anna"
                                                  << "0" << false;
    QTest::newRow("first start, one right answer") << QByteArray() << QByteArray() << "Anna"
                                                   << "1" << true;
    QTest::newRow("stored 12 vs 12") << QByteArray("12\r\n") << QByteArray("Ugo\r\n") << "Anna"
                                     << "12" << false;
    QTest::newRow("stored 12 vs 13") << QByteArray("12\r\n") << QByteArray("Ugo\r\n") << "Anna"
                                     << "13" << true;
    QTest::newRow("letters only count 0")
            << QByteArray("dodici\r\n") << QByteArray("Ugo\r\n") << "Anna"
            << "1" << true;
    QTest::newRow("empty name") << QByteArray("2\r\n") << QByteArray("Ugo\r\n") << ""
                                << "3" << true;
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
    QList<int> endsWhileOpen;
    game.platform.whileBoxOpen = [&](const ScriptedPlatform::ShownBox &) {
        filesWhileOpen << bytesOf(game.scoreFile()) << bytesOf(game.nameFile());
        endsWhileOpen << game.platform.endCodes.size();
    };

    game.clickExit();

    QCOMPARE(bytesOf(game.scoreFile()), scoreAfter);
    QCOMPARE(bytesOf(game.nameFile()), nameAfter);
    QCOMPARE(entriesOf(game.recordDir.path()), QStringList({"ntavrec2.txt", "tavrec2.txt"}));
    QCOMPARE(game.platform.endCodes, QList<int>({0}));
    QVERIFY(game.window->hasEnded());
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
    QCOMPARE(endsWhileOpen, QList<int>({0}));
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
    game.setLabel("lblconto", "00:00:00");
    game.window->state().secondsBudget = qint16(budget);
    QList<QByteArray> scoreWhileOpen;
    game.platform.whileBoxOpen = [&](const ScriptedPlatform::ShownBox &) {
        scoreWhileOpen << bytesOf(game.scoreFile());
    };

    game.window->timerTick();

    const auto boxes = game.endBoxes();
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

void GameEndTest::unwritableRecordEndsWithError_data()
{
    QTest::addColumn<QString>("broken");
    QTest::addColumn<bool>("asFolder"); // else made read-only
    QTest::addColumn<int>("number");

    QTest::newRow("read-only score file") << "tavrec2.txt" << false << 70;
    QTest::newRow("read-only name file") << "ntavrec2.txt" << false << 70;
    QTest::newRow("name file replaced by a folder") << "ntavrec2.txt" << true << 75;
}

// The score file is written first; when the name file then fails, the old score goes back, so
// the pair stays the old one whichever file fails.
void GameEndTest::unwritableRecordEndsWithError()
{
    if (::geteuid() == 0) {
        rerunAsNobody();
        return;
    }
    QFETCH(QString, broken);
    QFETCH(bool, asFolder);
    QFETCH(int, number);

    EndingGame game;
    QVERIFY(game.startWith("7\r\n", "Ugo\r\n", "Anna"));
    game.setLabel("lblScore", "8");
    const QString brokenFile = game.recordDir.filePath(broken);
    if (asFolder) {
        QVERIFY(QFile::remove(brokenFile));
        QVERIFY(QDir().mkdir(brokenFile));
    } else {
        QVERIFY(::chmod(QFile::encodeName(brokenFile).constData(), 0444) == 0);
    }
    const QStringList entries = entriesOf(game.recordDir.path());

    game.clickExit();

    const auto boxes = game.endBoxes();
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes[0].kind, ScriptedPlatform::ShownBox::RuntimeErrorBox);
    QCOMPARE(boxes[0].errorNumber, number);
    QVERIFY2(boxes[0].text.contains(brokenFile), qPrintable(boxes[0].text));
    QCOMPARE(game.platform.endCodes, QList<int>({1}));
    QCOMPARE(bytesOf(game.scoreFile()), QByteArray("7\r\n"));
    if (!asFolder)
        QCOMPARE(bytesOf(game.nameFile()), QByteArray("Ugo\r\n"));
    QCOMPARE(entriesOf(game.recordDir.path()), entries);
}

QTEST_MAIN(GameEndTest)
#include "tst_gameend.moc"
