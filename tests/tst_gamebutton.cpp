// A game button on screen is a tool button, pixel for pixel, whatever lies under it and whatever
// it shows, also when it paints a look it has kept.

#include "app/canvas.h"
#include "app/focusringstyle.h"
#include "app/gamebutton.h"
#include "gamebands.h"
#include "onscreen.h"

#include <QPainter>
#include <QTest>
#include <QToolButton>

class GameButtonTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void lookOnScreen_data();
    void lookOnScreen();
    void newLookOnScreen_data();
    void newLookOnScreen();
};

namespace {

QPixmap icon(const QColor &color)
{
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(color);
    painter.drawEllipse(2, 2, 28, 28);
    return pixmap;
}

// A button over a canvas, as in the game window, with the given kind of button.
template<typename Button>
struct Stage
{
    Canvas canvas;
    Button *button;

    Stage()
    {
        canvas.resize(260, 160);
        button = new Button(&canvas);
        // The game's buttons show its focus ring.
        button->setStyle(new FocusRingStyle(button));
        button->setGeometry(40, 30, 121, 73);
        button->setText(QStringLiteral("Nuovo calcolo"));
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        button->setFocusPolicy(Qt::StrongFocus);
        QFont font = button->font();
        font.setPointSizeF(8.25);
        font.setBold(true);
        button->setFont(font);
        button->setIconSize(QSize(32, 32));
        QIcon shown(icon(Qt::green));
        shown.addPixmap(icon(Qt::gray), QIcon::Disabled);
        button->setIcon(shown);
        QPalette palette = button->palette();
        palette.setColor(QPalette::Button, QColor(0, 192, 192));
        button->setPalette(palette);
        canvas.show();
    }

    // The colour in the canvas's corner once it is on screen.
    QColor corner() const { return QColor(onScreen(const_cast<Canvas *>(&canvas)).pixel(0, 0)); }

    bool bands(int shade)
    {
        canvas.fill(gameBands(canvas, shade));
        return QTest::qWaitFor([&] { return corner() == QColor(10 * shade, 10 * shade, 0); });
    }

    bool black()
    {
        canvas.setBackgroundColor(Qt::black);
        return QTest::qWaitFor([&] { return corner() == QColor(Qt::black); });
    }

    void show(const QString &state)
    {
        button->setEnabled(state != QLatin1String("disabled"));
        button->setDown(state == QLatin1String("pressed"));
        if (state == QLatin1String("focused")) {
            canvas.setAttribute(Qt::WA_KeyboardFocusChange);
            canvas.activateWindow();
            button->setFocus(Qt::TabFocusReason);
        }
    }
};

bool settled(QWidget *widget)
{
    if (!QTest::qWaitForWindowExposed(widget->window()))
        return false;
    QTest::qWait(30);
    return true;
}

} // namespace

void GameButtonTest::initTestCase()
{
    QApplication::setStyle(QStringLiteral("Fusion"));
}

void GameButtonTest::lookOnScreen_data()
{
    QTest::addColumn<QString>("state");
    QTest::newRow("enabled") << "enabled";
    QTest::newRow("disabled") << "disabled";
    QTest::newRow("focused, its ring showing") << "focused";
    QTest::newRow("pressed") << "pressed";
}

// Drawn over bands, then over black and over other bands, the game button shows what the tool
// button shows in the same state each time. One window at a time has the focus, so each button
// goes through the steps in turn.
template<typename Button>
static QList<QImage> steps(Stage<Button> &stage, const QString &state)
{
    QList<QImage> shown;
    if (!QTest::qWaitForWindowExposed(&stage.canvas))
        return shown;
    stage.show(state);
    if (!stage.bands(3))
        return shown;
    QTest::qWait(30);
    shown << onScreen(stage.button);
    if (!stage.black())
        return shown;
    shown << onScreen(stage.button);
    if (!stage.bands(12))
        return shown;
    shown << onScreen(stage.button);
    return shown;
}

void GameButtonTest::lookOnScreen()
{
    QFETCH(QString, state);
    QList<QImage> plainSteps;
    {
        Stage<QToolButton> plain;
        plainSteps = steps(plain, state);
    }
    Stage<GameButton> game;
    const QList<QImage> gameSteps = steps(game, state);
    QCOMPARE(plainSteps.size(), 3);
    QCOMPARE(gameSteps.size(), 3);
    QCOMPARE(game.button->keepsLook(), !fractional(game.button));
    for (int step = 0; step < 3; ++step)
        QCOMPARE(gameSteps.at(step), plainSteps.at(step));
}

void GameButtonTest::newLookOnScreen_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("new text") << "text";
    QTest::newRow("new icon") << "icon";
    QTest::newRow("disabled") << "disabled";
    QTest::newRow("new colour") << "palette";
}

// A button that changes after its look was kept shows its new look at once, over the same
// background and over a new one.
void GameButtonTest::newLookOnScreen()
{
    QFETCH(QString, change);
    Stage<GameButton> game;
    Stage<QToolButton> plain;
    for (auto *stage : {&game.canvas, &plain.canvas})
        QVERIFY(settled(stage));
    QVERIFY(game.bands(5));
    QVERIFY(plain.bands(5));
    QTRY_COMPARE(game.button->keepsLook(), !fractional(game.button));
    QVERIFY(game.bands(6));
    QVERIFY(plain.bands(6));
    QTRY_COMPARE(onScreen(game.button), onScreen(plain.button));

    for (QToolButton *button : {static_cast<QToolButton *>(game.button), plain.button}) {
        if (change == QLatin1String("text")) {
            button->setText(QStringLiteral("Esci"));
        } else if (change == QLatin1String("icon")) {
            button->setIcon(QIcon(icon(Qt::red)));
        } else if (change == QLatin1String("disabled")) {
            button->setEnabled(false);
        } else {
            QPalette palette = button->palette();
            palette.setColor(QPalette::Button, QColor(192, 0, 192));
            button->setPalette(palette);
        }
    }
    QCoreApplication::processEvents();
    QTRY_COMPARE(onScreen(game.button), onScreen(plain.button));
    QTRY_COMPARE(game.button->keepsLook(), !fractional(game.button));
    QVERIFY(game.bands(7));
    QVERIFY(plain.bands(7));
    QTRY_COMPARE(onScreen(game.button), onScreen(plain.button));
    QVERIFY(game.black());
    QVERIFY(plain.black());
    QTRY_COMPARE(onScreen(game.button), onScreen(plain.button));
}

QTEST_MAIN(GameButtonTest)
#include "tst_gamebutton.moc"
