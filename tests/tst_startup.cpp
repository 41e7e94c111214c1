// Start-up and the new game, through the scripted boxes.

#include "gamewindow.h"
#include "recordfiles.h"

#include <QDialog>
#include <QFile>
#include <QMenuBar>
#include <QTimer>

// Drives a whole GameWindow through a scripted platform that logs the boxes it shows and answers
// them from queues, so start-up and the new game run without a person. A test builds its own game,
// queues the answers and, where it needs one, the next question, then starts the load or triggers
// the menu entry. Queuing comes first because the boxes are answered while that call is still
// running. Checks then read the box log, the labels and the game state. Slots ending in _data feed
// rows to the slot of the same name.
class StartupTest : public QObject
{
    Q_OBJECT

private slots:
    void boxesInOrder();
    void windowReadyWhilePromptWaits();
    void greeting_data();
    void greeting();
    void timerOffWhileGreeting();
    void firstStartCreatesEmptyFiles();
    void showsRecordAsStored();
    void recordDirectoryUnusable();
    void newGameAnsweredNo();
    void newGameAnsweredNoGivesTheKeysBack_data();
    void newGameAnsweredNoGivesTheKeysBack();
    void newGameAnsweredYes_data();
    void newGameAnsweredYes();
    void newGameRestoresDesignTexts();

private:
    static void triggerNewGame(GameWindow &game);
};

// Finds the menu entry by object name and fires it as a click would. The question box has been
// answered by the time this returns, so callers can check the log straight away.
void StartupTest::triggerNewGame(GameWindow &game)
{
    game.window->findChild<QAction *>(QStringLiteral("Next"))->trigger();
}

void StartupTest::boxesInOrder()
{
    GameWindow game;
    QVERIFY(game.start(QStringLiteral("Anna")));
    QCOMPARE(game.platform.boxes.size(), 2);
    const auto &ask = game.platform.boxes.at(0);
    QCOMPARE(ask.kind, ScriptedPlatform::ShownBox::Input);
    QCOMPARE(ask.text, QStringLiteral("Come ti chiami?"));
    QCOMPARE(ask.title, QStringLiteral("Contarella"));
    const auto &greet = game.platform.boxes.at(1);
    QCOMPARE(greet.kind, ScriptedPlatform::ShownBox::Message);
    QCOMPARE(greet.title, QStringLiteral("Contarella"));
    QCOMPARE(greet.buttons, BoxButtons::Ok);
    QCOMPARE(greet.icon, BoxIcon::None);
    QCOMPARE(game.label("lblnome1"), QStringLiteral("Anna"));
    QCOMPARE(game.label("lblconto"), QStringLiteral("00:05:00"));
    // The label's 00:05:00 is 300 seconds while the budget is 900, so neither check stands in for
    // the other.
    QCOMPARE(game.window->state().secondsBudget(), 900);
    QCOMPARE(game.label("lblScore"), QStringLiteral("0"));
}

// While the player types a name, the window is built behind the prompt, hidden, with its design
// texts; the greeting and the rest of the load still come after the prompt, in their order.
void StartupTest::windowReadyWhilePromptWaits()
{
    GameWindow game;
    game.platform.inputAnswers.enqueue(QStringLiteral("Anna"));
    game.platform.queueQuestion(3, 4);
    bool built = false;
    bool hidden = false;
    QString clockWhilePrompt;
    // The hook runs while a box is still open, which is the one moment the half-loaded window can
    // be observed. It must be in place before loadAndShow().
    game.platform.whileBoxOpen = [&](const ScriptedPlatform::ShownBox &box) {
        if (box.kind != ScriptedPlatform::ShownBox::Input)
            return;
        // A real prompt on screen for a moment, as a player would see it.
        QDialog prompt;
        prompt.show();
        // A failure here leaves the lambda, not the test. built then stays false, so the
        // QVERIFY(built) after the load fails too.
        QVERIFY(QTest::qWaitForWindowExposed(&prompt));
        // Waiting runs the event loop, which gives work deferred behind the prompt time to finish
        // before the controls are looked up.
        QTest::qWait(200);
        built = game.control("lblNum1") && game.control("cmdNext") && game.answerBox();
        hidden = !game.window->isVisible();
        if (built)
            clockWhilePrompt = game.label("lblconto");
        // The open prompt is already in the log, so a size of 1 means the greeting has not been
        // shown yet.
        QCOMPARE(game.platform.boxes.size(), 1);
    };
    game.window->loadAndShow();
    QVERIFY(game.waitForQuestion());
    QVERIFY(built);
    QVERIFY(hidden);
    // Dots mark the design text and colons the running clock, so this value proves the load had
    // not yet written the label.
    QCOMPARE(clockWhilePrompt, QStringLiteral("00.00.00"));
    QCOMPARE(game.platform.boxes.size(), 2);
    QCOMPARE(game.label("lblnome1"), QStringLiteral("Anna"));
    QCOMPARE(game.label("lblconto"), QStringLiteral("00:05:00"));
    QCOMPARE(game.label("lblNum2"), QStringLiteral("4"));
}

// The greeting is a space, the name, then a fixed text ending in two spaces. An empty name
// therefore gives two leading spaces, as in the second row.
void StartupTest::greeting_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("greeting");
    QTest::newRow("a name") << "Anna"
                            << " Anna vediamo se sei un vero campione  ";
    QTest::newRow("cancelled or empty") << ""
                                        << "  vediamo se sei un vero campione  ";
    QTest::newRow("accented") << "Niccolò"
                              << " Niccolò vediamo se sei un vero campione  ";
}

void StartupTest::greeting()
{
    QFETCH(QString, name);
    QFETCH(QString, greeting);
    GameWindow game;
    QVERIFY(game.start(name));
    // Box 0 is the name prompt, so the greeting is at index 1.
    QCOMPARE(game.platform.boxes.at(1).text, greeting);
    QCOMPARE(game.label("lblnome1"), name);
    QCOMPARE(game.window->state().playerName(), name);
}

void StartupTest::timerOffWhileGreeting()
{
    GameWindow game;
    auto *timer = game.window->findChild<QTimer *>(QStringLiteral("Timer1"));
    QList<bool> activeInBoxes;
    game.platform.whileBoxOpen
            = [&](const ScriptedPlatform::ShownBox &) { activeInBoxes << timer->isActive(); };
    QVERIFY(game.start());
    // One entry for the name prompt and one for the greeting. Comparing the whole list also fails
    // if a further box appears.
    QCOMPARE(activeInBoxes, QList<bool>({false, false}));
    QVERIFY(timer->isActive());
}

void StartupTest::firstStartCreatesEmptyFiles()
{
    GameWindow game;
    QVERIFY(game.start());
    for (const char *name : {"/tavrec2.txt", "/ntavrec2.txt"}) {
        QFile file(game.platform.recordDir + QLatin1String(name));
        QVERIFY2(file.exists(), name);
        QCOMPARE(file.size(), 0);
    }
    // The design text of lblnome is "nome", so empty labels here show that the load wrote the
    // empty files' content over it.
    QCOMPARE(game.label("lblpunti"), QString());
    QCOMPARE(game.label("lblnome"), QString());
}

// The labels show the files' content as read, line end included.
void StartupTest::showsRecordAsStored()
{
    // The files have to be in place before start(), since the load reads them into the labels.
    GameWindow game;
    QVERIFY(RecordFiles::putBytes(game.platform.recordDir + QStringLiteral("/tavrec2.txt"),
                                  "12\r\n"));
    // The system's 8-bit code page: UTF-8 on Linux, the ANSI code page (1252) on Windows.
#ifdef Q_OS_WIN
    const QByteArray zoe("Zo\xeb\r\n");
#else
    // The letter ë is the two bytes C3 AB in UTF-8 but the single byte EB in code page 1252. Both
    // must come out as the same label text.
    const QByteArray zoe("Zo\xc3\xab\r\n");
#endif
    QVERIFY(RecordFiles::putBytes(game.platform.recordDir + QStringLiteral("/ntavrec2.txt"), zoe));
    QVERIFY(game.start());
    QCOMPARE(game.label("lblpunti"), QStringLiteral("12\r\n"));
    QCOMPARE(game.label("lblnome"), QStringLiteral("Zoë\r\n"));
}

// A record folder that cannot be used stops the start with the error box.
void StartupTest::recordDirectoryUnusable()
{
    GameWindow game;
    // The parent folder "missing" does not exist either, so creating a file there fails.
    game.platform.recordDir = game.recordDir.path() + QStringLiteral("/missing/deeper");
    game.platform.inputAnswers.enqueue(QStringLiteral("Anna"));
    game.window->loadAndShow();
    // The scripted platform notes the end code and lets the test carry on. The list must hold a
    // single 1, so ending twice would fail too.
    QCOMPARE(game.platform.endCodes, QList<int>({1}));
    QCOMPARE(game.platform.boxes.last().kind, ScriptedPlatform::ShownBox::RuntimeErrorBox);
    QVERIFY(game.platform.boxes.last().text.contains(QLatin1String("tavrec2.txt")));
    QVERIFY(!game.window->isVisible());
}

void StartupTest::newGameAnsweredNo()
{
    GameWindow game;
    QVERIFY(game.start(QStringLiteral("Anna"), 1, 4));
    game.answer(QStringLiteral("8"));
    // One tick moves the clock from 00:05:00 to 00:04:59. A restart would put it back, so the
    // later label check can tell the two apart.
    game.window->timerTick();
    // Taken after the first question was drawn. An equal count after No means no new question was
    // drawn.
    const int draws = game.platform.drawsTaken;
    game.platform.buttonAnswers.enqueue(BoxButton::No);
    triggerNewGame(game);

    const auto &question = game.platform.boxes.last();
    QCOMPARE(question.text, QStringLiteral("INIZIAMO UNA NUOVA GARA  ?"));
    QCOMPARE(question.title, QStringLiteral("INIZIARE NUOVA GARA"));
    QCOMPARE(question.buttons, BoxButtons::YesNo);
    QCOMPARE(question.icon, BoxIcon::Question);
    // With No as the default, pressing Enter on the question keeps the running game.
    QCOMPARE(question.defaultButton, BoxButton::No);
    QCOMPARE(game.label("lblconto"), QStringLiteral("00:04:59"));
    QCOMPARE(game.label("lblScore"), QStringLiteral("1"));
    QCOMPARE(game.label("lblMessage"), QStringLiteral("Esatto! Anna sei forte!"));
    QCOMPARE(game.platform.drawsTaken, draws);
    QVERIFY(game.window->isVisible());
}

// An empty "before" leaves the focus where the game itself put it: the answer box while a question
// waits, cmdNext after a judgement. The Exit row moves it by hand, to show that the earlier place
// is remembered rather than worked out from the game's state.
void StartupTest::newGameAnsweredNoGivesTheKeysBack_data()
{
    QTest::addColumn<bool>("judged");
    QTest::addColumn<QString>("before");
    QTest::addColumn<bool>("fromKeyboard");
    QTest::addColumn<QString>("after");
    QTest::newRow("a question waits, menu from the keyboard") << false << "" << true << "txtAnswer";
    QTest::newRow("after a judgement, menu from the keyboard") << true << "" << true << "cmdNext";
    QTest::newRow("Exit had the keys, menu from the keyboard")
            << true << "cmdExit" << true << "cmdExit";
    QTest::newRow("a question waits, menu clicked") << false << "" << false << "txtAnswer";
    QTest::newRow("after a judgement, menu clicked") << true << "" << false << "cmdNext";
}

// After No the keys go where they went before the menu opened, so that the next key plays on.
void StartupTest::newGameAnsweredNoGivesTheKeysBack()
{
    QFETCH(bool, judged);
    QFETCH(QString, before);
    QFETCH(bool, fromKeyboard);
    QFETCH(QString, after);
    GameWindow game;
    QVERIFY(game.start(QStringLiteral("Anna"), 1, 4));
    if (judged)
        game.answer(QStringLiteral("8"));
    if (!before.isEmpty())
        game.control(before.toLatin1().constData())->setFocus(Qt::TabFocusReason);
    game.platform.buttonAnswers.enqueue(BoxButton::No);
    // Counted before the menu is used, so the check below proves that exactly one box, the
    // question, was shown.
    const qsizetype shown = game.platform.boxes.size();
    if (fromKeyboard) {
        // F10, round to the last entry, Enter: as a keyboard player opens the new game.
        QTest::keyClick(game.focus(), Qt::Key_F10);
        // The next keys go to whatever has the focus, so the menu bar must hold it before Left and
        // Enter are sent.
        QVERIFY(qobject_cast<QMenuBar *>(game.focus()));
        QTest::keyClick(game.focus(), Qt::Key_Left);
        QTest::keyClick(game.focus(), Qt::Key_Return);
    } else {
        triggerNewGame(game);
    }
    QCOMPARE(game.platform.boxes.size(), shown + 1);
    // The focus may come back only once pending events have run, hence the retrying compare.
    QTRY_COMPARE(game.focus(), game.control(after.toLatin1().constData()));
    // The next key plays on: Enter on Exit ends the game, as Exit does.
    if (after == QLatin1String("cmdExit")) {
        QTest::keyClick(game.focus(), Qt::Key_Return);
        QCOMPARE(game.platform.endCodes.size(), 1);
    } else if (judged) {
        game.next(2, 5);
        QTRY_COMPARE(game.label("lblNum2"), QStringLiteral("5"));
    } else {
        game.answer(QStringLiteral("8"));
        QCOMPARE(game.label("lblMessage"), QStringLiteral("Esatto! Anna sei forte!"));
    }
}

// An empty reply brings an extra box announcing a limit of 10, while a number such as 5 skips it.
void StartupTest::newGameAnsweredYes_data()
{
    QTest::addColumn<QString>("reply");
    QTest::addColumn<bool>("notChosenBox");
    QTest::newRow("empty reply") << "" << true;
    QTest::newRow("a number") << "5" << false;
}

void StartupTest::newGameAnsweredYes()
{
    QFETCH(QString, reply);
    QFETCH(bool, notChosenBox);
    GameWindow game;
    QVERIFY(game.start(QStringLiteral("Anna"), 1, 4));
    game.answer(QStringLiteral("7"));
    // Gives the old game a used-up clock to reset. At a second a tick, 250 ticks take 300 seconds
    // down to 50, still short of zero.
    for (int i = 0; i < 250; ++i)
        game.window->timerTick();
    const qsizetype boxesBefore = game.platform.boxes.size();
    game.platform.buttonAnswers.enqueue(BoxButton::Yes);
    // Input answers are used in the order queued: first the table limit, then the new name.
    // Swapping them would feed "Bea" to the limit prompt.
    game.platform.inputAnswers.enqueue(reply);
    game.platform.inputAnswers.enqueue(QStringLiteral("Bea"));
    game.platform.queueQuestion(2, 6);
    triggerNewGame(game);
    QVERIFY(game.waitForQuestion());

    // Collects the boxes shown since the trigger, leaving out those of the first start. That is
    // five texts for the empty reply and four for a number.
    QStringList texts;
    for (qsizetype i = boxesBefore; i < game.platform.boxes.size(); ++i)
        texts << game.platform.boxes.at(i).text;
    QStringList expected = {QStringLiteral("INIZIAMO UNA NUOVA GARA  ?"),
                            QStringLiteral("Tavola pitagorica fino al numero? ")};
    // This box still addresses Anna because it comes before the prompt that asks for the new name.
    if (notChosenBox)
        expected << QStringLiteral(" Anna siccome non hai scelto arriviamo fino al 10.");
    expected << QStringLiteral("Come ti chiami?")
             << QStringLiteral(" Bea vediamo se sei un vero campione  ");
    QCOMPARE(texts, expected);

    QCOMPARE(game.label("lblnome1"), QStringLiteral("Bea"));
    QCOMPARE(game.label("lblScore"), QStringLiteral("0"));
    QCOMPARE(game.label("lblScore1"), QStringLiteral("0"));
    QCOMPARE(game.label("lblScore2"), QStringLiteral("0"));
    QCOMPARE(game.label("lblconto"), QStringLiteral("00:05:00"));
    QCOMPARE(game.window->state().secondsBudget(), 900);
    QCOMPARE(game.window->state().correctCount(), 0);
    QCOMPARE(game.window->state().wrongCount(), 0);
    QCOMPARE(game.label("lblNum2"), QStringLiteral("6"));
    QCOMPARE(game.focus(), game.answerBox());
    // The new game counts from zero: one right answer is one.
    game.answer(QStringLiteral("12"));
    QCOMPARE(game.label("lblScore2"), QStringLiteral("1"));
    // Looked up after the restart, so the check concerns the timer the window has now.
    auto *timer = game.window->findChild<QTimer *>(QStringLiteral("Timer1"));
    QVERIFY(timer->isActive());
}

// Unloaded, the controls come back with their design texts until the load writes them.
void StartupTest::newGameRestoresDesignTexts()
{
    GameWindow game;
    QVERIFY(game.start(QStringLiteral("Anna"), 1, 4));
    // Plays a move first so that the labels no longer hold their design texts when the new game
    // begins.
    game.answer(QStringLiteral("7"));
    game.platform.buttonAnswers.enqueue(BoxButton::Yes);
    game.platform.inputAnswers.enqueue(QStringLiteral("3"));
    game.platform.inputAnswers.enqueue(QStringLiteral("Bea"));
    QStringList seenAtNamePrompt;
    // Set after start(), whose own name prompt has the same text and would otherwise add four more
    // entries to the list.
    game.platform.whileBoxOpen = [&](const ScriptedPlatform::ShownBox &box) {
        if (box.text == QLatin1String("Come ti chiami?"))
            seenAtNamePrompt << game.label("lblScore1") << game.label("lblconto")
                             << game.label("lblMessage") << game.label("lblnome");
    };
    triggerNewGame(game);
    // No wait is needed, as the name prompt is reached before triggerNewGame() returns. The clock
    // with dots and "nome" are design texts that the load later replaces.
    QCOMPARE(seenAtNamePrompt, QStringList({"0", "00.00.00", "", "nome"}));
}

// Supplies main() with the application object that widgets need. The moc include after it is
// required because the Q_OBJECT class is declared in a source file.
QTEST_MAIN(StartupTest)
#include "tst_startup.moc"
