// The game for a player who does not see it or uses no mouse: what is announced to a screen
// reader and when, the focus as a question is set, F10 for the menu bar, the focus ring, and the
// icon of every box.

#include "gamewindow.h"

#include "app/announcer.h"

#include <QAccessible>
#include <QAction>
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
    void earsLabelTheControlsOutOfSight();
    void announcements_data();
    void announcements();
    void earHoldsItBeforeTheFocusMoves_data();
    void earHoldsItBeforeTheFocusMoves();
    void earTellsAgainWhereThePlayerIs();
    void focusNeverPassesThroughExit();
    void timeLeftRides_data();
    void timeLeftRides();
    void timeLeftOnTheMinute_data();
    void timeLeftOnTheMinute();
    void markOverTheScreenReader_data();
    void markOverTheScreenReader();
    void nothingOfTheOldGameAfterANewOne();
    void nothingAfterTheFarewell();
    void endHeardFirst_data();
    void endHeardFirst();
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

EarLabel *ear(const GameWindow &game, const char *control)
{
    return game.window->findChild<EarLabel *>(QLatin1String(control) + QLatin1String("Ear"));
}

QString questionSaid(const GameWindow &game)
{
    return ear(game, "txtAnswer")->spoken();
}

QString verdictSaid(const GameWindow &game)
{
    return ear(game, "cmdNext")->spoken();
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
    game.window->state().setClock(qint16(minutes), float(seconds));
}

// What the screen reader finds as the label of a control.
QString labelOf(QWidget *control)
{
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(control);
    const auto labels = face->relations(QAccessible::Label);
    return labels.size() == 1 ? labels.first().first->text(QAccessible::Name)
                              : QStringLiteral("%1 labels").arg(labels.size());
}

} // namespace

// The question and the verdict are the labels of the controls that take the focus, as a screen
// reader finds them: labels of no size with no text on screen, which take no focus. The
// controls keep their own names and descriptions.
void AccessTest::earsLabelTheControlsOutOfSight()
{
    GameWindow game;
    QVERIFY(game.start());
    for (QWidget *control : {static_cast<QWidget *>(game.answerBox()),
                             static_cast<QWidget *>(game.button("cmdNext"))}) {
        auto *label
                = game.window->findChild<EarLabel *>(control->objectName() + QLatin1String("Ear"));
        QVERIFY(label);
        QCOMPARE(label->buddy(), control);
        QVERIFY(label->size().isEmpty());
        QVERIFY(label->text().isEmpty());
        QCOMPARE(label->focusPolicy(), Qt::NoFocus);
        QVERIFY(label->testAttribute(Qt::WA_TransparentForMouseEvents));
    }
    QCOMPARE(labelOf(game.answerBox()), QStringLiteral("2 per 4"));
    QAccessibleInterface *box = QAccessible::queryAccessibleInterface(game.answerBox());
    QCOMPARE(box->text(QAccessible::Name), QStringLiteral("Risultato"));
    // Nothing a screen reader would say after the question, not even the box's tip.
    QCOMPARE(box->text(QAccessible::Description), QStringLiteral(" "));
    game.answer(QStringLiteral("8"));
    QCOMPARE(labelOf(game.button("cmdNext")),
             QStringLiteral("Esatto! Anna sei forte! Risposte esatte 1, errate 0, totali 1."));
    QAccessibleInterface *next = QAccessible::queryAccessibleInterface(game.button("cmdNext"));
    QCOMPARE(next->text(QAccessible::Name), QStringLiteral("Nuovo calcolo"));
    QCOMPARE(next->text(QAccessible::Description), QStringLiteral("nuovo calcolo"));
    // The notification stays out of sight until it has something to say.
    QVERIFY(announcer(game)->isHidden());
}

void AccessTest::announcements_data()
{
    QTest::addColumn<QByteArray>("points");
    QTest::addColumn<QByteArray>("holder");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("first");
    QTest::newRow("record on file") << QByteArray("7\r\n") << QByteArray("Zeno\r\n") << "Dora"
                                    << "Il record è di Zeno con punti 7. 2 per 4";
    QTest::newRow("no record yet") << QByteArray() << QByteArray() << "Dora"
                                   << "2 per 4";
    QTest::newRow("no name") << QByteArray("3\r\n") << QByteArray("\r\n") << ""
                             << "Il record è di con punti 3. 2 per 4";
}

// Each question when it is set, the record line before the first; after each Enter the verdict
// as the window shows it, then the counters.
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
    QCOMPARE(questionSaid(game), first);

    const QString right = name.isEmpty() ? QStringLiteral("Esatto! sei forte!")
                                         : QStringLiteral("Esatto! %1 sei forte!").arg(name);
    game.answer(QStringLiteral("8"));
    QCOMPARE(verdictSaid(game), right + QStringLiteral(" Risposte esatte 1, errate 0, totali 1."));
    game.next(3, 6);
    QCOMPARE(questionSaid(game), QStringLiteral("2 per 6"));
    game.answer(QStringLiteral("5"));
    QCOMPARE(verdictSaid(game),
             QStringLiteral("Sbagliato!! 12. Risposte esatte 1, errate 1, totali 2."));
    game.platform.queueQuestion(3, 0, 95);
    QTest::keyClick(game.focus(), Qt::Key_Return);
    QCOMPARE(questionSaid(game), QStringLiteral("2 per 0"));
    // Nothing went through the notification.
    QVERIFY(announcer(game)->isHidden());
    // The screen shows the design's texts.
    QCOMPARE(game.label("lblMessage"), QString());
}

void AccessTest::earHoldsItBeforeTheFocusMoves_data()
{
    QTest::addColumn<bool>("verdict");
    QTest::newRow("question") << false;
    QTest::newRow("verdict") << true;
}

// A screen reader reads the label as the focus arrives: it must hold the new text by then.
void AccessTest::earHoldsItBeforeTheFocusMoves()
{
    QFETCH(bool, verdict);
    GameWindow game;
    QVERIFY(game.start());
    game.answer(QStringLiteral("8"));
    QStringList found;
    const QMetaObject::Connection watch
            = connect(qApp, &QApplication::focusChanged, this, [&found](QWidget *, QWidget *now) {
                  if (now)
                      found << labelOf(now);
              });
    if (verdict) {
        game.next(3, 7);
        found.clear();
        game.answer(QStringLiteral("1"));
    } else {
        game.next(3, 7);
    }
    disconnect(watch);
    QCOMPARE(found,
             QStringList({verdict ? QStringLiteral("Sbagliato!! 14. Risposte esatte 1, "
                                                   "errate 1, totali 2.")
                                  : QStringLiteral("2 per 7")}));
}

// A while after the focus arrived, the label holds the question or verdict with the counters
// and the time left, as it is at that moment: what "where am I" and the braille line give.
void AccessTest::earTellsAgainWhereThePlayerIs()
{
    GameWindow game;
    QVERIFY(game.start());
    setClock(game, 3, 42);
    game.window->timerTick();
    QCOMPARE(questionSaid(game), QStringLiteral("2 per 4"));
    QTRY_COMPARE_WITH_TIMEOUT(questionSaid(game),
                              QStringLiteral("2 per 4. Risposte esatte 0, errate 0, totali 0. "
                                             "Tempo restante 3 minuti e 41 secondi."),
                              5000);
    game.window->timerTick();
    QCOMPARE(questionSaid(game),
             QStringLiteral("2 per 4. Risposte esatte 0, errate 0, totali 0. "
                            "Tempo restante 3 minuti e 40 secondi."));
    game.answer(QStringLiteral("9"));
    QTRY_COMPARE_WITH_TIMEOUT(verdictSaid(game),
                              QStringLiteral("Sbagliato!! 8. Risposte esatte 0, errate 1, "
                                             "totali 1. Tempo restante 3 minuti e 40 secondi."),
                              5000);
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

// The time left rides on the next verdict (before the counters) or question (before its
// number); when none comes soon it is said alone; when a key cut it short there, the next
// verdict or question says it again.
void AccessTest::timeLeftRides_data()
{
    QTest::addColumn<QString>("then");
    QTest::addColumn<QString>("question");
    QTest::addColumn<QString>("verdict");
    QTest::addColumn<QStringList>("alone");
    QTest::newRow("answered")
            << "answer"
            << "2 per 4"
            << "Esatto! Anna sei forte! Tempo restante 4 minuti. Risposte esatte 1, errate 0, "
               "totali 1."
            << QStringList();
    QTest::newRow("next question")
            << "next"
            << "Tempo restante 4 minuti. 2 per 6"
            << "Esatto! Anna sei forte! Risposte esatte 1, errate 0, totali 1." << QStringList();
    QTest::newRow("nothing else") << "wait"
                                  << "2 per 4"
                                  << "" << QStringList({"Tempo restante 4 minuti."});
    QTest::newRow("cut by a digit")
            << "wait, digit, answer"
            << "2 per 4"
            << "Esatto! Anna sei forte! Tempo restante 4 minuti. Risposte esatte 1, errate 0, "
               "totali 1."
            << QStringList({"Tempo restante 4 minuti."});
    QTest::newRow("cut by the next question")
            << "wait, next"
            << "Tempo restante 4 minuti. 2 per 6"
            << "Esatto! Anna sei forte! Risposte esatte 1, errate 0, totali 1."
            << QStringList({"Tempo restante 4 minuti."});
    QTest::newRow("heard before the digit")
            << "wait, heard, digit, answer"
            << "2 per 4"
            << "Esatto! Anna sei forte! Risposte esatte 1, errate 0, totali 1."
            << QStringList({"Tempo restante 4 minuti."});
}

void AccessTest::timeLeftRides()
{
    QFETCH(QString, then);
    QFETCH(QString, question);
    QFETCH(QString, verdict);
    QFETCH(QStringList, alone);
    GameWindow game;
    QVERIFY(game.start());
    if (then.contains(QLatin1String("next")))
        game.answer(QStringLiteral("8"));
    QSignalSpy heard(announcer(game), &Announcer::announced);
    setClock(game, 4, 1);
    game.window->timerTick();
    QCOMPARE(game.label("lblconto"), QStringLiteral("00:04:00"));
    for (const QString &step : then.split(QStringLiteral(", "))) {
        if (step == QLatin1String("answer")) {
            // After the digit typed in a step before, or with it.
            game.answer(game.answerBox()->text().isEmpty() ? QStringLiteral("8") : QString());
        } else if (step == QLatin1String("next")) {
            game.next(3, 6);
        } else if (step == QLatin1String("wait")) {
            QVERIFY(heard.wait(3000));
        } else if (step == QLatin1String("heard")) {
            QTest::qWait(4200);
        } else if (step == QLatin1String("digit")) {
            QTest::keyClick(game.answerBox(), Qt::Key_8);
        }
    }
    QCOMPARE(questionSaid(game).left(question.size()), question);
    if (!verdict.isEmpty())
        QCOMPARE(verdictSaid(game), verdict);
    QStringList texts;
    for (const QList<QVariant> &signal : heard)
        texts << signal.first().toString();
    QCOMPARE(texts, alone);
}

void AccessTest::timeLeftOnTheMinute_data()
{
    QTest::addColumn<int>("minutes");
    QTest::addColumn<int>("seconds");
    QTest::addColumn<QString>("said");
    QTest::newRow("4:00") << 4 << 1 << "Tempo restante 4 minuti. 2 per 6";
    QTest::newRow("1:00") << 1 << 1 << "Tempo restante 1 minuto. 2 per 6";
    QTest::newRow("0:30") << 0 << 31 << "Tempo restante 30 secondi. 2 per 6";
    QTest::newRow("0:20") << 0 << 21 << "Tempo restante 20 secondi. 2 per 6";
    QTest::newRow("0:10") << 0 << 11 << "Tempo restante 10 secondi. 2 per 6";
    QTest::newRow("0:59, not told") << 1 << 0 << "2 per 6";
    QTest::newRow("0:15, not told") << 0 << 16 << "2 per 6";
}

// The figure said is the mark's, however late the next question comes.
void AccessTest::timeLeftOnTheMinute()
{
    QFETCH(int, minutes);
    QFETCH(int, seconds);
    QFETCH(QString, said);
    GameWindow game;
    QVERIFY(game.start());
    game.answer(QStringLiteral("8"));
    setClock(game, minutes, seconds);
    game.window->timerTick();
    QTest::qWait(500);
    game.window->timerTick();
    game.next(3, 6);
    QCOMPARE(questionSaid(game), said);
}

void AccessTest::markOverTheScreenReader_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QStringList>("said");
    const QString mark = QStringLiteral("Tempo restante 4 minuti.");
    QTest::newRow("while the question is said") << "" << QStringList{mark, "2 per 4"};
    QTest::newRow("after the question was said") << "heard" << QStringList{mark};
    QTest::newRow("while the verdict is said")
            << "answer"
            << QStringList{mark, "Esatto! Anna sei forte! Risposte esatte 1, errate 0, totali 1."};
    QTest::newRow("after a digit cut the question") << "digit" << QStringList{mark};
    QTest::newRow("after the verdict was said") << "answer, heard" << QStringList{mark};
}

// Where the screen reader's speech server can be reached, the mark goes there at once, with what
// it cuts of the question or the verdict after it; the screen reader is given no time left of
// its own. The next key drops what would be said again.
void AccessTest::markOverTheScreenReader()
{
    QFETCH(QString, before);
    QFETCH(QStringList, said);
    GameWindow game;
    game.platform.readerReached = true;
    QVERIFY(game.start());
    QSignalSpy heard(announcer(game), &Announcer::announced);
    const bool answered = before.contains(QLatin1String("answer"));
    for (const QString &step : before.split(QStringLiteral(", "), Qt::SkipEmptyParts)) {
        if (step == QLatin1String("answer"))
            game.answer(QStringLiteral("8"));
        else if (step == QLatin1String("heard")) // the whole verdict, 6.5 s and a second more
            QTest::qWait(8000);
        else if (step == QLatin1String("digit"))
            QTest::keyClick(game.answerBox(), Qt::Key_8);
    }
    setClock(game, 4, 1);
    game.window->timerTick();
    QCOMPARE(game.platform.readerRequests, QList<QStringList>{said});
    const int hushes = game.platform.readerHushes;
    if (answered)
        game.next(3, 6);
    else
        game.answer(game.answerBox()->text().isEmpty() ? QStringLiteral("8") : QString());
    QVERIFY(game.platform.readerHushes > hushes);
    // What the focus brings next carries no time left.
    QVERIFY(!(answered ? questionSaid(game) : verdictSaid(game)).contains(QLatin1String("Tempo")));
    QTest::qWait(1500);
    QVERIFY(heard.isEmpty());
}

// A time left still waiting when a new game begins is never said.
void AccessTest::nothingOfTheOldGameAfterANewOne()
{
    GameWindow game;
    QVERIFY(game.start());
    setClock(game, 4, 1);
    game.window->timerTick();
    game.platform.buttonAnswers.enqueue(BoxButton::Yes);
    game.platform.inputAnswers.enqueue(QStringLiteral("10"));
    game.platform.inputAnswers.enqueue(QStringLiteral("Bruno"));
    game.platform.queueQuestion(3, 6);
    game.window->findChild<QAction *>(QStringLiteral("Next"))->trigger();
    QVERIFY(game.waitForQuestion());
    QTRY_COMPARE(game.label("lblnome1"), QStringLiteral("Bruno"));
    Announcer *said = announcer(game);
    QSignalSpy heard(said, &Announcer::announced);
    QTest::qWait(2500);
    QVERIFY(heard.isEmpty());
    QCOMPARE(questionSaid(game).left(7), QStringLiteral("2 per 6"));
}

// The farewell box is the last thing said: nothing of the game is left to say after it.
void AccessTest::nothingAfterTheFarewell()
{
    GameWindow game;
    QVERIFY(game.start());
    QSignalSpy heard(announcer(game), &Announcer::announced);
    // 00:00:10 is told; two ticks later the farewell comes while it still waits.
    setClock(game, 0, 11);
    game.window->timerTick();
    setClock(game, 0, 1);
    game.window->timerTick();
    QCOMPARE(game.label("lblconto"), QStringLiteral("00:00:00"));
    game.window->timerTick();
    QTRY_VERIFY(!game.platform.endCodes.isEmpty());
    QTest::qWait(2000);
    QVERIFY(heard.isEmpty());
}

void AccessTest::endHeardFirst_data()
{
    QTest::addColumn<bool>("timeRunsOut");
    QTest::addColumn<int>("answers");
    QTest::addColumn<QList<int>>("silencedBefore");
    QTest::newRow("time out, no record") << true << 0 << QList<int>{0};
    QTest::newRow("time out, record beaten") << true << 1 << QList<int>{0, 1};
    QTest::newRow("exit, no record") << false << 0 << QList<int>{};
    QTest::newRow("exit, record beaten") << false << 1 << QList<int>{0};
}

// What the screen reader was still saying of the game stops as each box of the game's end
// opens, so that the end is heard first.
void AccessTest::endHeardFirst()
{
    QFETCH(bool, timeRunsOut);
    QFETCH(int, answers);
    QFETCH(QList<int>, silencedBefore);
    GameWindow game;
    QVERIFY(game.start());
    for (int answer = 0; answer < answers; ++answer)
        game.answer(QStringLiteral("8"));
    const qsizetype shown = game.platform.boxes.size();
    if (timeRunsOut) {
        setClock(game, 0, 1);
        game.window->timerTick();
        game.window->timerTick();
    } else {
        game.button("cmdExit")->click();
    }
    QTRY_VERIFY(!game.platform.endCodes.isEmpty());
    QList<int> silenced;
    for (int boxes : game.platform.readerSilences)
        silenced << boxes - int(shown);
    QCOMPARE(silenced, silencedBefore);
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
