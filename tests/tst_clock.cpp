// The countdown: its course tick by tick, and the tick that starts the game end.

#include "gamewindow.h"

#include "app/gamestate.h"

#include <QTimer>

// Drives the countdown by hand at two levels: the first tests call countDown() on a bare
// GameState, the later ones call timerTick() on a whole window and read its label, the boxes shown
// and the end codes recorded by the scripted platform. Both levels begin at 00:05:00 with a budget
// of 900, and each tick takes one from both until the clock reads zero. Each test builds its own
// state or window, so none depends on another having run.
class ClockTest : public QObject
{
    Q_OBJECT

private slots:
    void course_data();
    void course();
    void neverShowsSixtySeconds();
    void windowCountsDown();
    void gameEndOnTick301();
    void ticksDuringGameEndStayOut();
    void ticksGoOnBehindNewGameBox();
};

namespace {
// Gives a bare state the values the window tests find after game.start(), so both levels can
// expect the same numbers.
void start(GameState &state)
{
    state.startCountdown();
    state.setSecondsBudget(900);
}
} // namespace

void ClockTest::course_data()
{
    QTest::addColumn<int>("ticks");
    QTest::addColumn<QString>("display");
    QTest::addColumn<int>("budget");
    // Clock and budget fall together, so the budget is always 600 plus the seconds shown: after
    // tick 61, 3 * 60 + 59 = 239 and 839.
    QTest::newRow("before the first tick") << 0 << "00:05:00" << 900;
    QTest::newRow("tick 1 borrows at once") << 1 << "00:04:59" << 899;
    QTest::newRow("tick 59") << 59 << "00:04:01" << 841;
    QTest::newRow("tick 60") << 60 << "00:04:00" << 840;
    QTest::newRow("tick 61 borrows") << 61 << "00:03:59" << 839;
    QTest::newRow("tick 121") << 121 << "00:02:59" << 779;
    QTest::newRow("tick 241") << 241 << "00:00:59" << 659;
    QTest::newRow("tick 299") << 299 << "00:00:01" << 601;
    QTest::newRow("tick 300") << 300 << "00:00:00" << 600;
}

void ClockTest::course()
{
    QFETCH(int, ticks);
    QFETCH(QString, display);
    QFETCH(int, budget);
    GameState state;
    start(state);
    for (int i = 0; i < ticks; ++i)
        state.countDown();
    QCOMPARE(state.clockText(), display);
    QCOMPARE(state.secondsBudget(), budget);
    QCOMPARE(state.clockHours(), 0);
}

void ClockTest::neverShowsSixtySeconds()
{
    GameState state;
    start(state);
    for (int i = 0; i < 300; ++i) {
        state.countDown();
        // A borrow that took a minute without also taking the second would show 00:03:60 after
        // 00:04:00.
        QVERIFY(state.clockSeconds() >= 0.0f && state.clockSeconds() <= 59.0f);
        QVERIFY(state.clockText().startsWith(QLatin1String("00:0")));
        // Catches a lost leading zero: 00:04:9 has only seven characters.
        QCOMPARE(state.clockText().size(), 8);
    }
}

// The window's own tick, called directly: no waiting for seconds to pass.
void ClockTest::windowCountsDown()
{
    GameWindow game;
    QVERIFY(game.start());
    QCOMPARE(game.label("lblconto"), QStringLiteral("00:05:00"));
    QCOMPARE(game.window->state().secondsBudget(), 900);
    game.window->timerTick();
    QCOMPARE(game.label("lblconto"), QStringLiteral("00:04:59"));
    QCOMPARE(game.window->state().secondsBudget(), 899);
}

// Tick 300 shows 00:00:00; tick 301 finds it and starts the game end, changing nothing.
void ClockTest::gameEndOnTick301()
{
    GameWindow game;
    QVERIFY(game.start());
    // Later counts are relative to this, so boxes shown while starting don't matter.
    const qsizetype boxesAtStart = game.platform.boxes.size();
    for (int i = 0; i < 300; ++i)
        game.window->timerTick();
    QCOMPARE(game.label("lblconto"), QStringLiteral("00:00:00"));
    QCOMPARE(game.platform.boxes.size(), boxesAtStart);
    QVERIFY(game.platform.endCodes.isEmpty());

    game.window->timerTick();
    QCOMPARE(game.platform.boxes.size(), boxesAtStart + 1);
    QCOMPARE(game.platform.boxes.last().text, QStringLiteral("Ciao a presto. Ore 600"));
    QCOMPARE(game.platform.endCodes, QList<int>({0}));
    QCOMPARE(game.label("lblconto"), QStringLiteral("00:00:00"));
    QCOMPARE(game.window->state().secondsBudget(), 600);
    QCOMPARE(game.window->state().clockMinutes(), 0);
}

// However long the farewell stays open, one farewell and one record check.
void ClockTest::ticksDuringGameEndStayOut()
{
    GameWindow game;
    QVERIFY(game.start());
    game.answer(QStringLiteral("8"));
    for (int i = 0; i < 300; ++i)
        game.window->timerTick();
    // Set only after tick 300, so it runs just for the boxes of the game end. Its ticks re-enter
    // timerTick() while the outer call is still waiting on a box, with the clock already at zero;
    // if they were let in, each would start another game end.
    game.platform.whileBoxOpen = [&](const ScriptedPlatform::ShownBox &) {
        for (int i = 0; i < 5; ++i)
            game.window->timerTick();
    };
    game.window->timerTick();
    QStringList texts;
    for (const auto &box : game.platform.boxes)
        texts << box.text;
    QCOMPARE(texts.count(QStringLiteral("Ciao a presto. Ore 600")), 1);
    QCOMPARE(texts.count(QStringLiteral("Ok! Ho registrato il tuo record: C A M P I O N E")), 1);
    QCOMPARE(game.platform.endCodes, QList<int>({0}));
}

// The countdown does not stop for the new-game question.
void ClockTest::ticksGoOnBehindNewGameBox()
{
    GameWindow game;
    QVERIFY(game.start());
    // Queued before the trigger, because the box is answered while trigger() is still running.
    game.platform.buttonAnswers.enqueue(BoxButton::No);
    game.platform.whileBoxOpen = [&](const ScriptedPlatform::ShownBox &) {
        game.window->timerTick();
        game.window->timerTick();
    };
    game.window->findChild<QAction *>(QStringLiteral("Next"))->trigger();
    QCOMPARE(game.label("lblconto"), QStringLiteral("00:04:58"));
    auto *timer = game.window->findChild<QTimer *>(QStringLiteral("Timer1"));
    // The ticks above are direct calls and would count even with the timer stopped, so the timer
    // is checked separately.
    QVERIFY(timer->isActive());
}

QTEST_MAIN(ClockTest)
#include "tst_clock.moc"
