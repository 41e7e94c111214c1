// Record files that the game never writes itself (edited by hand, damaged, or from elsewhere):
// the game starts, shows them as read, and at Exit compares the record by the number at its
// start, without an error, writing a better score or leaving the files as they were.

#include "gamewindow.h"

#include <QDir>
#include <QFile>
#include <QStringDecoder>
#include <QTemporaryDir>

#include <sys/stat.h>

namespace {

const QString congratulation = QStringLiteral("Ok! Ho registrato il tuo record: C A M P I O N E");

QByteArray bytesOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArrayLiteral("<absent>");
}

bool putBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate)
            && file.write(bytes) == bytes.size();
}

QByteArray allBytes()
{
    QByteArray bytes;
    for (int b = 0; b < 256; ++b)
        bytes.append(char(b));
    return bytes;
}

QByteArray megabyte(const QByteArray &pattern)
{
    QByteArray bytes;
    while (bytes.size() < 1024 * 1024)
        bytes += pattern;
    return bytes;
}

// The file's bytes as text in the system's 8-bit encoding, every character kept: a byte order
// mark at the start is content too.
QString asRead(const QByteArray &bytes)
{
    QStringDecoder decoder(QStringDecoder::System, QStringDecoder::Flag::ConvertInitialBom);
    return decoder.decode(bytes);
}

// Where two long texts part, for a readable failure.
QString firstDifference(const QString &actual, const QString &expected)
{
    qsizetype i = 0;
    while (i < actual.size() && i < expected.size() && actual.at(i) == expected.at(i))
        ++i;
    return QStringLiteral("%1 characters shown, %2 in the file; first difference at %3")
            .arg(actual.size())
            .arg(expected.size())
            .arg(i);
}

} // namespace

class BadRecordsTest : public QObject
{
    Q_OBJECT

private slots:
    void startAndExit_data();
    void startAndExit();
    void noRegularFileAtStart_data();
    void noRegularFileAtStart();
};

void BadRecordsTest::startAndExit_data()
{
    QTest::addColumn<QByteArray>("score");
    QTest::addColumn<QByteArray>("name");
    // Whether three right answers beat the record, by the number at the start of the score file.
    QTest::addColumn<bool>("beaten");

    const QByteArray ugo = "Ugo\r\n";
    QTest::newRow("empty") << QByteArray() << QByteArray() << true;
    QTest::newRow("letters only") << QByteArray("dodici\r\n") << ugo << true;
    QTest::newRow("every byte 0x00..0xFF") << allBytes() << allBytes() << true;
    QTest::newRow("a number, then every byte") << "7" + allBytes() << ugo << false;
    QTest::newRow("far beyond 16 bits") << QByteArray("99999999999999999999\r\n") << ugo << false;
    QTest::newRow("1e400 is infinite") << QByteArray("1e400") << ugo << false;
    QTest::newRow("negative") << QByteArray("-5\r\n") << ugo << true;
    QTest::newRow("no line end") << QByteArray("12") << ugo << false;
    QTest::newRow("a megabyte of digits and letters")
            << megabyte("0123456789abcdefghijklmnopqrstuvwxyz") << ugo << false;
    QTest::newRow("a megabyte of digits") << megabyte("9876543210") << ugo << false;
    QTest::newRow("a megabyte, letters first") << megabyte("xyz0123456789") << ugo << true;
    QTest::newRow("CR only") << QByteArray("\r") << ugo << true;
    QTest::newRow("line end only") << QByteArray("\r\n") << QByteArray("\r\n") << true;
    const QByteArray bom = "\xEF\xBB\xBF";
    QTest::newRow("UTF-8 byte order mark before 7") << bom + "7\r\n" << ugo << true;
    QTest::newRow("UTF-8 byte order mark before the name")
            << QByteArray("8\r\n") << bom + ugo << false;
    QTest::newRow("invalid UTF-8 before 7") << QByteArray("\xC3\x28") + "7\r\n" << ugo << true;
    QTest::newRow("7, then invalid UTF-8") << QByteArray("7\xC3\x28\xFF\r\n") << ugo << false;
    QTest::newRow("blanks inside: 1 2") << QByteArray(" 1 2\r\n") << ugo << false;
    QTest::newRow("2.9 is beaten") << QByteArray("2.9\r\n") << ugo << true;
    QTest::newRow("3 is a tie") << QByteArray("3\r\n") << ugo << false;
    QTest::newRow("exponent with D: 1d1") << QByteArray("1d1\r\n") << ugo << false;
    QTest::newRow("hexadecimal &H2") << QByteArray("&H2\r\n") << ugo << true;
    QTest::newRow("hexadecimal &HFFFFFFFFFFFFFFFFFFFF")
            << QByteArray("&HFFFFFFFFFFFFFFFFFFFF\r\n") << ugo << false;
    QTest::newRow("binary name") << QByteArray("1\r\n") << allBytes() << true;
    QTest::newRow("very long name") << QByteArray("1\r\n") << megabyte("Ugo ") << true;
    QTest::newRow("very long name kept") << QByteArray("8\r\n") << megabyte("Ugo ") << false;
    QTest::newRow("invalid UTF-8 name")
            << QByteArray("1\r\n") << QByteArray("Nicol\xF2\r\n") << true;
}

// Three right answers, then Exit. The megabyte rows also show that such a file does not stall the
// start: the whole table runs in a few seconds.
void BadRecordsTest::startAndExit()
{
    QFETCH(QByteArray, score);
    QFETCH(QByteArray, name);
    QFETCH(bool, beaten);

    GameWindow game;
    const QString scoreFile = game.recordDir.filePath(QStringLiteral("tavrec2.txt"));
    const QString nameFile = game.recordDir.filePath(QStringLiteral("ntavrec2.txt"));
    QVERIFY(putBytes(scoreFile, score));
    QVERIFY(putBytes(nameFile, name));

    QVERIFY(game.start(QStringLiteral("Anna"), 1, 4));
    const QString shownScore = game.label("lblpunti");
    const QString shownName = game.label("lblnome");
    QVERIFY2(shownScore == asRead(score), qPrintable(firstDifference(shownScore, asRead(score))));
    QVERIFY2(shownName == asRead(name), qPrintable(firstDifference(shownName, asRead(name))));
    QCOMPARE(bytesOf(scoreFile), score);
    QCOMPARE(bytesOf(nameFile), name);
    const qsizetype boxesAtStart = game.platform.boxes.size();

    for (int i = 0; i < 3; ++i) {
        if (i > 0)
            game.next(1, 4);
        game.answer(QStringLiteral("8"));
    }
    QCOMPARE(game.label("lblScore"), QStringLiteral("3"));
    game.button("cmdExit")->click();

    QCOMPARE(game.platform.endCodes, QList<int>({0}));
    QStringList shown;
    for (const auto &box : game.platform.boxes.mid(boxesAtStart)) {
        QVERIFY2(box.kind != ScriptedPlatform::ShownBox::RuntimeErrorBox, qPrintable(box.text));
        shown << box.text;
    }
    QCOMPARE(shown, beaten ? QStringList({congratulation}) : QStringList());
    QVERIFY(bytesOf(scoreFile) == (beaten ? QByteArray("3\r\n") : score));
    QVERIFY(bytesOf(nameFile) == (beaten ? QByteArray("Anna\r\n") : name));
    QCOMPARE(QDir(game.recordDir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name),
             QStringList({"ntavrec2.txt", "tavrec2.txt"}));
}

void BadRecordsTest::noRegularFileAtStart_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("what");
    for (const char *file : {"tavrec2.txt", "ntavrec2.txt"}) {
        for (const char *what : {"fifo", "folder", "link to the null device", "link to a fifo"})
            QTest::addRow("%s is a %s", file, what) << file << what;
    }
}

// A record file that is no regular file, or a link that leads to none, stops the start with the
// error box naming it, at once (opening a fifo would wait for a writer that never comes), and is
// left as it was.
void BadRecordsTest::noRegularFileAtStart()
{
    QFETCH(QString, file);
    QFETCH(QString, what);

    GameWindow game;
    QTemporaryDir elsewhere;
    const QString path = game.recordDir.filePath(file);
    const QString fifo = what == "fifo" ? path : elsewhere.filePath(QStringLiteral("fifo"));
    if (what.contains("fifo"))
        QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0644) == 0);
    if (what == "folder")
        QVERIFY(QDir().mkdir(path));
    if (what.startsWith("link"))
        QVERIFY(QFile::link(what.endsWith("fifo") ? fifo : QStringLiteral("/dev/null"), path));
    // Start-up makes the score file before it looks at the name file.
    QStringList entries{file};
    if (file == "ntavrec2.txt")
        entries.append(QStringLiteral("tavrec2.txt"));

    game.platform.inputAnswers.enqueue(QStringLiteral("Anna"));
    game.window->loadAndShow();

    QCOMPARE(game.platform.endCodes, QList<int>({1}));
    const auto &box = game.platform.boxes.last();
    QCOMPARE(box.kind, ScriptedPlatform::ShownBox::RuntimeErrorBox);
    QCOMPARE(box.errorNumber, 75);
    QVERIFY2(box.text.contains(path + ": "), qPrintable(box.text));
    const QFileInfo info(path);
    QCOMPARE(info.isSymLink(), what.startsWith("link"));
    QCOMPARE(info.isDir(), what == "folder");
    if (what.startsWith("link"))
        QCOMPARE(info.symLinkTarget(), what.endsWith("fifo") ? fifo : QStringLiteral("/dev/null"));
    QCOMPARE(QDir(game.recordDir.path())
                     .entryList(QDir::AllEntries | QDir::System | QDir::Hidden
                                        | QDir::NoDotAndDotDot,
                                QDir::Name),
             entries);
    QVERIFY(!game.window->isVisible());
}

QTEST_MAIN(BadRecordsTest)
#include "tst_badrecords.moc"
