// A diagnosis, not a figure of the table: the time inside the process from an Enter to its result
// painted, on the real window with a scripted platform. The first Enter judges (the verdict and
// the counters), the second sets the next question over new bands. "Painted" is the event loop's
// next turn: it delivers the update request, and the repaint manager paints what changed and
// flushes it to the offscreen platform's memory. Each repetition is one Enter.

#include "gamewindow.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

namespace {

// Offscreen screens are 800x600 unless configured; both window sizes must fit on this one.
constexpr char screenConfig[] = R"({"synchronousWindowSystemEvents": false,
    "windowFrameMargins": false,
    "screens": [{"name": "bench", "x": 0, "y": 0, "width": 3840, "height": 2160,
                 "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})";

constexpr int repetitions = 60;

// One game at a time: two windows would take the focus from each other.
std::unique_ptr<GameWindow> game;
QSize gameSize;

GameWindow &gameOfSize(QSize size)
{
    if (game && gameSize == size)
        return *game;
    game.reset();
    game = std::make_unique<GameWindow>();
    if (!game->start())
        qFatal("the game did not set its first question");
    // No tick may fall into a timed part, and a long run must not reach the game end.
    game->window->findChild<QTimer *>(QStringLiteral("Timer1"))->stop();
    game->window->setWindowState(Qt::WindowNoState);
    QApplication::processEvents();
    game->window->resize(size);
    QApplication::processEvents();
    gameSize = size;
    // A first round at the new size, so that the bands fill the whole image.
    game->answer(QString::number(game->window->state().expectedProduct()));
    game->next();
    QApplication::processEvents();
    return *game;
}

bool waitsForAnswer(GameWindow &g)
{
    return !g.button("cmdNext")->isEnabled();
}

// Leaves the game waiting for an answer, the box holding the given digits, nothing to paint.
void prepareAnswer(GameWindow &g, bool right)
{
    if (!waitsForAnswer(g)) {
        g.next();
        QApplication::processEvents();
    }
    const int expected = g.window->state().expectedProduct();
    QTest::keyClicks(g.answerBox(), QString::number(right ? expected : expected + 1));
    g.platform.playedWaves.clear();
    QApplication::processEvents();
}

// Times the step and the event loop's turn that puts its result on screen.
template<typename Step>
void timedToScreen(benchmark::State &state, Step step)
{
    const auto start = std::chrono::steady_clock::now();
    step();
    QApplication::processEvents();
    const auto end = std::chrono::steady_clock::now();
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
}

void verdict(benchmark::State &state, QSize size, bool right)
{
    GameWindow &g = gameOfSize(size);
    for (auto _ : state) {
        prepareAnswer(g, right);
        timedToScreen(state, [&] { QTest::keyClick(g.answerBox(), Qt::Key_Return); });
        if (waitsForAnswer(g))
            state.SkipWithError("the Enter was not judged");
    }
}

void newBands(benchmark::State &state, QSize size)
{
    GameWindow &g = gameOfSize(size);
    for (auto _ : state) {
        prepareAnswer(g, true);
        QTest::keyClick(g.answerBox(), Qt::Key_Return);
        QApplication::processEvents();
        g.platform.queueQuestion(int(g.window->state().bandShade() + 1) % 15, 4);
        timedToScreen(state, [&] {
            QTest::keyClick(g.focus() ? g.focus() : g.window.get(), Qt::Key_Return);
        });
        if (!waitsForAnswer(g))
            state.SkipWithError("the second Enter set no question");
    }
}

void add(const char *name, QSize size, void (*bench)(benchmark::State &, QSize))
{
    const std::string label = std::string(name) + '/' + std::to_string(size.width()) + 'x'
            + std::to_string(size.height());
    benchmark::RegisterBenchmark(label.c_str(), bench, size)
            ->UseManualTime()
            ->Iterations(1)
            ->Repetitions(repetitions)
            ->ReportAggregatesOnly(true)
            ->Unit(benchmark::kMillisecond);
}

} // namespace

int main(int argc, char *argv[])
{
    QTemporaryDir configDir;
    const QString configPath = configDir.filePath(QStringLiteral("screen.json"));
    QFile config(configPath);
    if (!config.open(QIODevice::WriteOnly) || config.write(screenConfig) < 0)
        qFatal("cannot write the offscreen screen's configuration");
    config.close();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(configPath));

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("contarella"));
    QApplication::setStyle(QStringLiteral("Fusion"));

    // Grouped by size, so that each size builds its window once.
    for (const QSize size : {QSize(1920, 1080), QSize(3840, 2160)}) {
        add("verdictRight", size, [](benchmark::State &s, QSize z) { verdict(s, z, true); });
        add("verdictWrong", size, [](benchmark::State &s, QSize z) { verdict(s, z, false); });
        add("newBands", size, newBands);
    }

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    game.reset();
    return 0;
}
