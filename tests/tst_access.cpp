// The game for a player who does not see it or uses no mouse: what is announced to a screen
// reader and when, the focus as a question is set, F10 for the menu bar, the focus ring, and the
// icon of every box.

#include "gamewindow.h"

#include "app/announcer.h"

#include <QAccessible>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QTimer>

class AccessTest : public QObject
{
    Q_OBJECT

private slots:
    void announcerIsANotificationOutOfSight();
    void announcements_data();
    void announcements();
    void focusNeverPassesThroughExit();
    void timeLeftWaitsForTheQuestion_data();
    void timeLeftWaitsForTheQuestion();
    void timeLeftOnTheMinute_data();
    void timeLeftOnTheMinute();
    void f10OpensTheMenuBar_data();
    void f10OpensTheMenuBar();
    void focusRingAfterJudgement();
    void everyBoxHasTheIcon();
};

namespace {

Announcer *announcer(const GameWindow &game)
{
    return game.window->findChild<Announcer *>();
}

void writeRecord(const GameWindow &game, const QByteArray &points, const QByteArray &name)
{
    for (const auto &[file, bytes] :
         {std::pair{"tavrec2.txt", points}, std::pair{"ntavrec2.txt", name}}) {
        QFile out(QDir(game.platform.recordDir).filePath(QLatin1String(file)));
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(bytes);
    }
}

// Sets the countdown as it reads one tick before the display to test.
void setClock(GameWindow &game, int minutes, int seconds)
{
    // The test ticks by itself.
    game.window->findChild<QTimer *>(QStringLiteral("Timer1"))->stop();
    game.window->state().clockMinutes = qint16(minutes);
    game.window->state().clockSeconds = float(seconds);
}

} // namespace

// The announcer is a notification of no size that takes no focus; the real screen reader's test
// hears it appear with each text.
void AccessTest::announcerIsANotificationOutOfSight()
{
    GameWindow game;
    QVERIFY(game.start());
    Announcer *said = announcer(game);
    QVERIFY(said);
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(said);
    QVERIFY(face);
    QCOMPARE(face->role(), QAccessible::Notification);
    QCOMPARE(face->text(QAccessible::Name), QStringLiteral("Quanto fa 2 per 4?"));
    QVERIFY(said->isVisible());
    QVERIFY(said->size().isEmpty());
    QCOMPARE(said->focusPolicy(), Qt::NoFocus);
    QVERIFY(said->testAttribute(Qt::WA_TransparentForMouseEvents));
    game.answer(QStringLiteral("8"));
    QCOMPARE(face->text(QAccessible::Name),
             QStringLiteral("Esatto! Anna sei forte! Risposte esatte 1. Risposte errate 0. "
                            "Risposte totali 1."));
    QVERIFY(game.focus() != said);
}

void AccessTest::announcements_data()
{
    QTest::addColumn<QByteArray>("points");
    QTest::addColumn<QByteArray>("holder");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("first");
    QTest::newRow("record on file") << QByteArray("7\r\n") << QByteArray("Zeno\r\n") << "Dora"
                                    << "Il record è di Zeno con punti 7. Quanto fa 2 per 4?";
    QTest::newRow("no record yet") << QByteArray() << QByteArray() << "Dora"
                                   << "Quanto fa 2 per 4?";
}

// Each question when it is set, the record line with the first; after each Enter the verdict as
// the window shows it, then the counters.
void AccessTest::announcements()
{
    QFETCH(QByteArray, points);
    QFETCH(QByteArray, holder);
    QFETCH(QString, name);
    QFETCH(QString, first);
    GameWindow game;
    writeRecord(game, points, holder);
    game.platform.inputAnswers.enqueue(name);
    game.platform.queueQuestion(3, 4);
    game.window->loadAndShow();
    QVERIFY(game.waitForQuestion());
    Announcer *said = announcer(game);
    QCOMPARE(said->text(), first);
    QSignalSpy heard(said, &Announcer::announced);

    game.answer(QStringLiteral("8"));
    game.next(3, 6);
    game.answer(QStringLiteral("5"));
    game.platform.queueQuestion(3, 0, 95);
    QTest::keyClick(game.focus(), Qt::Key_Return);
    const QStringList expected = {
            "Esatto! Dora sei forte! Risposte esatte 1. Risposte errate 0. Risposte totali 1.",
            "Quanto fa 2 per 6?",
            "Sbagliato!! 12. Risposte esatte 1. Risposte errate 1. Risposte totali 2.",
            "Quanto fa 2 per 0?",
    };
    QStringList texts;
    for (const QList<QVariant> &signal : heard)
        texts << signal.first().toString();
    QCOMPARE(texts, expected);
    // The verdict is said as shown.
    QCOMPARE(game.label("lblMessage"), QString());
}

// Setting a question moves the focus from the next button straight to the answer box: passing
// through Exit, the focus made a screen reader take the box as focused already and keep quiet.
void AccessTest::focusNeverPassesThroughExit()
{
    GameWindow game;
    QVERIFY(game.start());
    game.answer(QStringLiteral("8"));
    QCOMPARE(game.focus(), game.button("cmdNext"));
    QList<QWidget *> focused;
    const QMetaObject::Connection watch
            = connect(qApp, &QApplication::focusChanged, this,
                      [&focused](QWidget *, QWidget *now) { focused << now; });
    game.next();
    disconnect(watch);
    QCOMPARE(focused, QList<QWidget *>({game.answerBox()}));
    QVERIFY(!game.button("cmdNext")->isEnabled());
}

// A minute that comes just after a question is told once the question has had time to be said,
// or after the next verdict, in the same breath, if that comes first.
void AccessTest::timeLeftWaitsForTheQuestion_data()
{
    QTest::addColumn<bool>("answered");
    QTest::newRow("nothing else said") << false;
    QTest::newRow("answered meanwhile") << true;
}

void AccessTest::timeLeftWaitsForTheQuestion()
{
    QFETCH(bool, answered);
    GameWindow game;
    QVERIFY(game.start());
    Announcer *said = announcer(game);
    QSignalSpy heard(said, &Announcer::announced);
    setClock(game, 4, 1);
    game.window->timerTick();
    QCOMPARE(game.label("lblconto"), QStringLiteral("00:04:00"));
    QCoreApplication::processEvents();
    QVERIFY(heard.isEmpty());
    QVERIFY(said->isWaiting());
    if (answered) {
        game.answer(QStringLiteral("8"));
        QCOMPARE(heard.size(), 1);
        QCOMPARE(heard.last().first().toString(),
                 QStringLiteral("Esatto! Anna sei forte! Risposte esatte 1. Risposte errate 0. "
                                "Risposte totali 1. Tempo restante 4 minuti"));
    } else {
        QVERIFY(heard.wait(10000));
        QCOMPARE(heard.size(), 1);
        QCOMPARE(heard.last().first().toString(), QStringLiteral("Tempo restante 4 minuti"));
    }
    QVERIFY(!said->isWaiting());
}

void AccessTest::timeLeftOnTheMinute_data()
{
    QTest::addColumn<int>("minutes");
    QTest::addColumn<int>("seconds");
    QTest::addColumn<QString>("said");
    QTest::newRow("4:00") << 4 << 1 << "Tempo restante 4 minuti";
    QTest::newRow("1:00") << 1 << 1 << "Tempo restante 1 minuto";
    QTest::newRow("0:30") << 0 << 31 << "Tempo restante 30 secondi";
    QTest::newRow("0:10") << 0 << 11 << "Tempo restante 10 secondi";
    QTest::newRow("0:59, not told") << 1 << 0 << "";
    QTest::newRow("0:15, not told") << 0 << 16 << "";
}

void AccessTest::timeLeftOnTheMinute()
{
    QFETCH(int, minutes);
    QFETCH(int, seconds);
    QFETCH(QString, said);
    GameWindow game;
    QVERIFY(game.start());
    Announcer *announcing = announcer(game);
    // Long after the question.
    QTest::qWait(4500);
    QSignalSpy heard(announcing, &Announcer::announced);
    setClock(game, minutes, seconds);
    game.window->timerTick();
    QCoreApplication::processEvents();
    QCOMPARE(heard.size(), said.isEmpty() ? 0 : 1);
    if (!said.isEmpty())
        QCOMPARE(heard.first().first().toString(), said);
    QVERIFY(!announcing->isWaiting());
}

// F10 opens the menu bar, as Alt does; the arrows then reach "nuovo" and Enter starts a new
// game, also while the next button, the default one, would take Enter elsewhere. Escape leaves
// the bar again.
void AccessTest::f10OpensTheMenuBar_data()
{
    QTest::addColumn<bool>("answered");
    QTest::newRow("waiting for an answer") << false;
    QTest::newRow("after a verdict") << true;
}

void AccessTest::f10OpensTheMenuBar()
{
    QFETCH(bool, answered);
    GameWindow game;
    QVERIFY(game.start());
    if (answered)
        game.answer(QStringLiteral("8"));
    QWidget *before = game.focus();
    const int draws = game.platform.drawsTaken;
    QMenuBar *bar = game.window->menuBar();
    QTest::keyClick(before, Qt::Key_F10);
    QTRY_VERIFY(bar->hasFocus());
    QCOMPARE(bar->activeAction(), bar->actions().first());
    QTest::keyClick(game.focus(), Qt::Key_Escape);
    QTRY_COMPARE(game.focus(), before);
    QVERIFY(!bar->activeAction());

    QTest::keyClick(before, Qt::Key_F10);
    QTRY_VERIFY(bar->hasFocus());
    for (int step = 0; step < 3; ++step)
        QTest::keyClick(game.focus(), Qt::Key_Right);
    QCOMPARE(bar->activeAction(), bar->actions().last());
    game.platform.buttonAnswers.enqueue(BoxButton::No);
    const qsizetype boxes = game.platform.boxes.size();
    QTest::keyClick(game.focus(), Qt::Key_Return);
    QTRY_COMPARE(game.platform.boxes.size(), boxes + 1);
    QCOMPARE(game.platform.boxes.last().text, QStringLiteral("INIZIAMO UNA NUOVA GARA  ?"));
    // The default button took none of it.
    QCOMPARE(game.platform.drawsTaken, draws);
}

// The next button shows its focus ring when the game gives it the focus, as after Tab; the
// answer box looks as it did before.
void AccessTest::focusRingAfterJudgement()
{
    GameWindow game;
    QVERIFY(game.start());
    const QImage boxBefore = game.answerBox()->grab().toImage();
    game.answer(QStringLiteral("8"));
    QAbstractButton *next = game.button("cmdNext");
    QCOMPARE(game.focus(), next);
    const QImage focused = next->grab().toImage();
    // The same button with the focus elsewhere.
    game.answerBox()->setFocus();
    const QImage unfocused = next->grab().toImage();
    QVERIFY(focused != unfocused);
    // Just as after Tab.
    QTest::keyClick(game.answerBox(), Qt::Key_Tab);
    QCOMPARE(game.focus(), next);
    QCOMPARE(next->grab().toImage(), focused);

    game.next();
    QCOMPARE(game.focus(), game.answerBox());
    QCOMPARE(game.answerBox()->grab().toImage(), boxBefore);
}

// The name prompt and the greeting come before the window is built; they show the game's icon
// all the same.
void AccessTest::everyBoxHasTheIcon()
{
    GameWindow game;
    QVERIFY(!QApplication::windowIcon().isNull());
    QCOMPARE(QApplication::windowIcon().cacheKey(), game.window->windowIcon().cacheKey());
    QWidget box;
    QCOMPARE(box.windowIcon().cacheKey(), QApplication::windowIcon().cacheKey());
}

QTEST_MAIN(AccessTest)
#include "tst_access.moc"
