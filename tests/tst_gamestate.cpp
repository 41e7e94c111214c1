// The game's variables and rules without a window: what each rule changes, what it tells, and
// in which order it takes the draws.

#include "scriptedplatform.h"

#include "app/gamestate.h"
#include "rules/runtimeerror.h"

#include <QSignalSpy>
#include <QTest>

// Runs GameState against a scripted source of draws and checks its values, its return values and
// the signals it emits. Qt Test calls a _data slot first and then the slot of the same name once
// per row; countOverflowTellsNothing() has no table and runs once. Every run builds its own
// GameState, so no counts or clock carry over from one row to the next. newQuestion() has to come
// before judge(), because the verdicts are about the product it sets up. The countdown needs
// neither a platform nor a timer: the test calls countDown() itself, once for each second.
class GameStateTest : public QObject
{
    Q_OBJECT

private slots:
    void question_data();
    void question();
    void judge_data();
    void judge();
    void countOverflowTellsNothing();
    void countdownTellsEachTick_data();
    void countdownTellsEachTick();
};

void GameStateTest::question_data()
{
    QTest::addColumn<int>("shade");
    QTest::addColumn<int>("factor");
    QTest::addColumn<int>("replacement");
    QTest::addColumn<int>("secondFactor");
    QTest::addColumn<int>("product");
    QTest::newRow("shade 3 factor 4") << 3 << 4 << 50 << 4 << 8;
    QTest::newRow("shade 14 factor 9") << 14 << 9 << 0 << 9 << 18;
    // A factor of 0 does not simply stand; the next draw decides. Here 71 turns it into 5, so the
    // product is 2 x 5 = 10, while 95 in the next row leaves the 0 and the product is 0.
    QTest::newRow("zero replaced by draw 71") << 0 << 0 << 71 << 5 << 10;
    QTest::newRow("zero kept by draw 95") << 7 << 0 << 95 << 0 << 0;
}

void GameStateTest::question()
{
    QFETCH(int, shade);
    QFETCH(int, factor);
    QFETCH(int, replacement);
    QFETCH(int, secondFactor);
    QFETCH(int, product);
    ScriptedPlatform platform;
    platform.queueQuestion(shade, factor, replacement);
    GameState state;
    QSignalSpy told(&state, &GameState::questionChanged);

    state.newQuestion(platform);

    // The same four calls are expected for every row, so the third draw is taken even when the
    // factor is not 0 and its value goes unused. Skipping it then would shift the sequence of
    // later draws.
    QCOMPARE(platform.randomCalls, QStringList({"draw", "reseed", "draw", "draw"}));
    QCOMPARE(state.bandShade(), shade);
    QCOMPARE(state.firstFactor(), 2);
    QCOMPARE(state.secondFactor(), secondFactor);
    QCOMPARE(state.expectedProduct(), product);
    QCOMPARE(told.size(), 1);
    QCOMPARE(told.first().at(0).value<qint16>(), 2);
    QCOMPARE(told.first().at(1).value<qint16>(), secondFactor);
}

// Three answers to a question of 2 x 4, the last as the table gives it.
void GameStateTest::judge_data()
{
    QTest::addColumn<QStringList>("answers");
    QTest::addColumn<QList<bool>>("verdicts");
    QTest::addColumn<int>("correct");
    QTest::addColumn<int>("wrong");
    QTest::newRow("right, wrong, right")
            << QStringList{"8", "9", "8"} << QList<bool>{true, false, true} << 2 << 1;
    QTest::newRow("empty is wrong") << QStringList{""} << QList<bool>{false} << 0 << 1;
    // 7.5 lies halfway between 7 and 8 and goes to the even one, 8, which is 2 x 4.
    QTest::newRow("7.5 rounds to 8") << QStringList{"7.5"} << QList<bool>{true} << 1 << 0;
    QTest::newRow("08 is 8") << QStringList{"08", "80"} << QList<bool>{true, false} << 1 << 1;
}

void GameStateTest::judge()
{
    QFETCH(QStringList, answers);
    QFETCH(QList<bool>, verdicts);
    QFETCH(int, correct);
    QFETCH(int, wrong);
    ScriptedPlatform platform;
    platform.queueQuestion(3, 4);
    GameState state;
    state.newQuestion(platform);
    // The verdict is told before the counts.
    QStringList told;
    connect(&state, &GameState::answerJudged, this, [&](bool right) {
        told << (right ? QStringLiteral("right") : QStringLiteral("wrong"));
    });
    // The getters are read inside the slot, so both counts must already hold their new values when
    // the signal goes out.
    connect(&state, &GameState::scoreChanged, this, [&](qint16 right, qint16 wrongs) {
        told << QStringLiteral("%1-%2").arg(right).arg(wrongs);
        QCOMPARE(right, state.correctCount());
        QCOMPARE(wrongs, state.wrongCount());
    });

    QList<bool> given;
    for (const QString &answer : answers)
        given << state.judge(answer);

    QCOMPARE(given, verdicts);
    QCOMPARE(state.correctCount(), correct);
    QCOMPARE(state.wrongCount(), wrong);
    QCOMPARE(state.totalCount(), correct + wrong);
    // Each answer adds two entries, the verdict at 2 * i and the counts after it. The first row
    // gives right, 1-0, wrong, 1-1, right, 2-1: six entries, the last one 2-1.
    QCOMPARE(told.size(), 2 * answers.size());
    QCOMPARE(told.last(), QStringLiteral("%1-%2").arg(correct).arg(wrong));
    for (qsizetype i = 0; i < verdicts.size(); ++i)
        QCOMPARE(told.at(2 * i),
                 verdicts.at(i) ? QStringLiteral("right") : QStringLiteral("wrong"));
}

// Past 32767 right answers the count raises the overflow error, as the 16-bit variable did,
// and neither the count nor what was told changes.
void GameStateTest::countOverflowTellsNothing()
{
    ScriptedPlatform platform;
    platform.queueQuestion(3, 4);
    GameState state;
    state.newQuestion(platform);
    for (int i = 0; i < 32767; ++i)
        state.judge(QStringLiteral("8"));
    QCOMPARE(state.correctCount(), 32767);
    // The spies are attached only after the 32767 answers, so they record the one call that
    // overflows. For both to stay empty, the new count must be checked before the verdict is told,
    // though the verdict comes first.
    QSignalSpy judged(&state, &GameState::answerJudged);
    QSignalSpy scored(&state, &GameState::scoreChanged);
    try {
        state.judge(QStringLiteral("8"));
        QFAIL("no overflow raised");
    } catch (const RuntimeError &error) {
        QCOMPARE(error.number(), int(RuntimeError::Overflow));
    }
    QCOMPARE(state.correctCount(), 32767);
    QCOMPARE(judged.size(), 0);
    QCOMPARE(scored.size(), 0);
}

void GameStateTest::countdownTellsEachTick_data()
{
    QTest::addColumn<int>("ticks");
    QTest::addColumn<QString>("lastTold");
    // The countdown begins at five minutes: tick 1 leaves 299 seconds, tick 60 leaves 240. The
    // budget falls alongside it, to 900 - 60 = 840 after 60 ticks.
    QTest::newRow("tick 1") << 1 << "00:04:59";
    QTest::newRow("tick 60") << 60 << "00:04:00";
    QTest::newRow("tick 300") << 300 << "00:00:00";
}

void GameStateTest::countdownTellsEachTick()
{
    QFETCH(int, ticks);
    QFETCH(QString, lastTold);
    GameState state;
    state.startCountdown();
    state.startBudget();
    QCOMPARE(state.secondsBudget(), 900);
    // Attached after both starts, so its size counts signals from countDown() alone, one for each
    // tick.
    QSignalSpy told(&state, &GameState::clockChanged);
    for (int i = 0; i < ticks; ++i)
        state.countDown();
    QCOMPARE(told.size(), ticks);
    QCOMPARE(told.last().at(0).toString(), lastTold);
    QCOMPARE(state.clockText(), lastTold);
    QCOMPARE(state.secondsBudget(), 900 - ticks);
}

QTEST_GUILESS_MAIN(GameStateTest)
#include "tst_gamestate.moc"
