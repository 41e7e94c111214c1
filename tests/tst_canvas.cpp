// Persistent drawing as the screen shows it: what was drawn comes back after the window was
// covered, hidden or minimized, keeps its pixels when the window is resized, and goes when the
// background colour is set. "The screen" is the window's backing store, read through the screen.

#include "gamebands.h"
#include "gamewindow.h"
#include "onscreen.h"

#include "app/questionlogic.h"

#include <QLabel>
#include <QMessageBox>
#include <QPainter>

class CanvasTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void fillsInOrder();
    void fillsCoverOnlyThemselves_data();
    void fillsCoverOnlyThemselves();
    void resizeKeepsPixels_data();
    void resizeKeepsPixels();
    void backgroundClears();
    void followingDrawingFollowsSize_data();
    void followingDrawingFollowsSize();
    void bandsComeBack_data();
    void bandsComeBack();
    void wrongAnswerBlackOnScreen();
    void bandsFollowTheWindow_data();
    void bandsFollowTheWindow();
    void childrenOverNewDrawing_data();
    void childrenOverNewDrawing();
};

namespace {

bool shown(QWidget *widget)
{
    if (!QTest::qWaitForWindowExposed(widget->window()))
        return false;
    QTest::qWait(20);
    return true;
}

// A canvas as a window of its own, 200 by 100.
struct LoneCanvas
{
    Canvas canvas;
    LoneCanvas()
    {
        canvas.resize(200, 100);
        canvas.setBackgroundColor(QColor(10, 20, 30));
        canvas.show();
    }
    QColor at(int x, int y) const { return QColor(canvas.renderDrawing().pixel(x, y)); }
};

// A canvas window with controls over it, as the game has: an opaque label, a clear one lying
// partly over it, and one whose own background lets the canvas through.
struct Controls
{
    Canvas canvas;
    QLabel *opaque;
    QLabel *clear;
    QLabel *halfClear;

    explicit Controls(const QString &clearText)
    {
        canvas.resize(200, 100);
        opaque = label(QRect(10, 10, 60, 40), QColor(255, 255, 0));
        clear = label(QRect(50, 20, 80, 40), QColor());
        clear->setText(clearText);
        halfClear = label(QRect(120, 50, 60, 40), QColor(0, 0, 255, 128));
        canvas.show();
    }

    QLabel *label(const QRect &geometry, const QColor &background)
    {
        auto *label = new QLabel(QStringLiteral("22"), &canvas);
        label->setGeometry(geometry);
        QFont font = label->font();
        font.setPixelSize(24);
        label->setFont(font);
        if (background.isValid()) {
            QPalette palette = label->palette();
            palette.setColor(QPalette::Window, background);
            label->setPalette(palette);
            label->setAutoFillBackground(true);
        }
        return label;
    }
};

const QColor red(255, 0, 0);
const QColor green(0, 255, 0);
const QColor blue(0, 0, 255);

} // namespace

void CanvasTest::initTestCase()
{
    // A blinking caret would change the answer box between two looks, as in the game.
    QApplication::setCursorFlashTime(0);
}

// Later fills lie over earlier ones; the background shows only where nothing was drawn.
void CanvasTest::fillsInOrder()
{
    LoneCanvas lone;
    QVERIFY(shown(&lone.canvas));
    const QSize area = lone.canvas.deviceSize();
    lone.canvas.fill({{QRect(0, 0, area.width() * 20, area.height() / 2), red}});
    lone.canvas.fill({{QRect(10, 5, 20, 10), green}, {QRect(15, 5, 5, 5), blue}});
    QCOMPARE(lone.at(0, 0), red);
    QCOMPARE(lone.at(area.width() - 1, 0), red);
    QCOMPARE(lone.at(10, 14), green);
    QCOMPARE(lone.at(29, 5), green);
    QCOMPARE(lone.at(15, 5), blue);
    QCOMPARE(lone.at(19, 9), blue);
    QCOMPARE(lone.at(30, 5), red);
    QCOMPARE(lone.at(0, area.height() - 1), QColor(10, 20, 30));
    // A full cover over all of it.
    lone.canvas.fill({{QRect(0, 0, area.width(), area.height()), blue}});
    QCOMPARE(lone.at(15, 5), blue);
    QCOMPARE(lone.at(0, area.height() - 1), blue);
    QTRY_COMPARE(onScreen(&lone.canvas), lone.canvas.renderDrawing());
}

// Rectangles of one fill that lie one under the other count as one; any gap, step or overlap
// between them leaves the background showing where nothing was drawn.
void CanvasTest::fillsCoverOnlyThemselves_data()
{
    QTest::addColumn<QList<QRect>>("rects");
    QTest::addColumn<QPoint>("uncovered");
    QTest::addColumn<QPoint>("covered");

    QTest::newRow("stacked") << QList<QRect>{{0, 0, 200, 10}, {0, 10, 200, 10}, {0, 20, 200, 5}}
                             << QPoint(0, 25) << QPoint(199, 24);
    QTest::newRow("gap") << QList<QRect>{{0, 0, 200, 10}, {0, 12, 200, 10}} << QPoint(100, 11)
                         << QPoint(100, 12);
    QTest::newRow("narrower") << QList<QRect>{{0, 0, 200, 10}, {0, 10, 100, 10}} << QPoint(150, 15)
                              << QPoint(99, 15);
    QTest::newRow("shifted") << QList<QRect>{{0, 0, 200, 10}, {5, 10, 200, 10}} << QPoint(2, 15)
                             << QPoint(199, 19);
    QTest::newRow("overlapping") << QList<QRect>{{0, 0, 200, 10}, {0, 5, 200, 10}} << QPoint(0, 15)
                                 << QPoint(0, 14);
    QTest::newRow("upwards") << QList<QRect>{{0, 10, 200, 10}, {0, 0, 200, 5}} << QPoint(0, 7)
                             << QPoint(0, 4);
}

void CanvasTest::fillsCoverOnlyThemselves()
{
    QFETCH(QList<QRect>, rects);
    QFETCH(QPoint, uncovered);
    QFETCH(QPoint, covered);
    LoneCanvas lone;
    QVERIFY(shown(&lone.canvas));
    if (lone.canvas.deviceSize() != QSize(200, 100))
        QSKIP("the rows are drawn for a 200 x 100 pixel area");
    QList<Canvas::Fill> fills;
    for (const QRect &rect : rects)
        fills.append({rect, fills.size() % 2 ? green : red});
    lone.canvas.fill(fills);
    QCOMPARE(lone.at(uncovered.x(), uncovered.y()), QColor(10, 20, 30));
    QVERIFY(lone.at(covered.x(), covered.y()) != QColor(10, 20, 30));
    QTRY_COMPARE(onScreen(&lone.canvas), lone.canvas.renderDrawing());
    // A second fill over the first forgets what it hides and keeps what it does not.
    lone.canvas.fill({{QRect(0, 0, 200, 5), blue}});
    QCOMPARE(lone.at(uncovered.x(), uncovered.y()), QColor(10, 20, 30));
    QVERIFY(lone.at(covered.x(), covered.y()) != QColor(10, 20, 30));
    QTRY_COMPARE(onScreen(&lone.canvas), lone.canvas.renderDrawing());
}

void CanvasTest::resizeKeepsPixels_data()
{
    QTest::addColumn<QList<QSize>>("sizes");
    QTest::newRow("grown") << QList<QSize>{{300, 150}};
    QTest::newRow("shrunk") << QList<QSize>{{120, 60}};
    QTest::newRow("shrunk, then grown") << QList<QSize>{{120, 60}, {300, 150}};
    QTest::newRow("narrowed, then widened") << QList<QSize>{{60, 100}, {250, 100}};
}

// What was drawn keeps its pixel position; what a smaller window lost does not come back, and
// area that was never inside the window shows the background colour.
void CanvasTest::resizeKeepsPixels()
{
    QFETCH(QList<QSize>, sizes);
    LoneCanvas lone;
    QVERIFY(shown(&lone.canvas));
    const QSize drawnOn = lone.canvas.deviceSize();
    // A band reaching far past the right edge and a patch near the bottom right corner.
    const QRect band(0, 10, drawnOn.width() * 15, 10);
    const QRect patch(drawnOn.width() - 30, drawnOn.height() - 20, 20, 10);
    lone.canvas.fill({{band, red}, {patch, green}});

    QRect kept(QPoint(0, 0), drawnOn);
    for (const QSize size : sizes) {
        lone.canvas.resize(size);
        kept &= QRect(QPoint(0, 0), lone.canvas.deviceSize());
    }
    const QSize area = lone.canvas.deviceSize();
    const QColor background(10, 20, 30);
    const auto expected = [&](QPoint p) {
        if (!kept.contains(p))
            return background;
        return patch.contains(p) ? green : band.contains(p) ? red : background;
    };
    const QList<QPoint> probes = {
            {0, 10},
            {drawnOn.width() - 1, 19},
            {drawnOn.width(), 15},
            {area.width() - 1, 15},
            {patch.left(), patch.top()},
            {patch.right(), patch.bottom()},
            {area.width() - 1, area.height() - 1},
            {5, 25},
    };
    const QImage drawing = lone.canvas.renderDrawing();
    QCOMPARE(drawing.size(), area);
    for (const QPoint p : probes) {
        if (!drawing.rect().contains(p))
            continue;
        QVERIFY2(QColor(drawing.pixel(p)) == expected(p),
                 qPrintable(QStringLiteral("at %1,%2").arg(p.x()).arg(p.y())));
    }
    QTRY_COMPARE(onScreen(&lone.canvas), drawing);
}

void CanvasTest::backgroundClears()
{
    LoneCanvas lone;
    QVERIFY(shown(&lone.canvas));
    const QSize area = lone.canvas.deviceSize();
    lone.canvas.fill({{QRect(QPoint(0, 0), area), red}, {QRect(5, 5, 10, 10), green}});
    lone.canvas.setBackgroundColor(Qt::black);
    QImage black(area, QImage::Format_RGB32);
    black.fill(Qt::black);
    QCOMPARE(lone.canvas.renderDrawing(), black);
    QTRY_COMPARE(onScreen(&lone.canvas), black);
    // Growing afterwards shows the new colour too.
    lone.canvas.resize(260, 130);
    QCOMPARE(lone.at(lone.canvas.deviceSize().width() - 1, 0), QColor(Qt::black));
}

void CanvasTest::followingDrawingFollowsSize_data()
{
    QTest::addColumn<QList<QSize>>("sizes");
    QTest::addColumn<QString>("after");
    QTest::newRow("grown") << QList<QSize>{{300, 150}} << "";
    QTest::newRow("shrunk") << QList<QSize>{{120, 60}} << "";
    QTest::newRow("shrunk, then grown") << QList<QSize>{{120, 60}, {300, 150}} << "";
    QTest::newRow("widened only") << QList<QSize>{{320, 100}} << "";
    QTest::newRow("grown after the background was set") << QList<QSize>{{300, 150}} << "black";
    QTest::newRow("grown after a plain fill") << QList<QSize>{{300, 150}} << "fill";
}

// Drawing laid out for the area's size covers the whole area at every later size, until the
// background colour is set or something else is drawn; then the pixels stay where they are.
void CanvasTest::followingDrawingFollowsSize()
{
    QFETCH(QList<QSize>, sizes);
    QFETCH(QString, after);
    LoneCanvas lone;
    QVERIFY(shown(&lone.canvas));
    const QSize drawnOn = lone.canvas.deviceSize();
    // Two halves, top red and bottom green, at whatever size.
    const auto halves = [](const QSize &area) {
        return QList<Canvas::Fill>{{QRect(0, 0, area.width() * 15, area.height() / 2), red},
                                   {QRect(0, area.height() / 2, area.width() * 15,
                                          area.height() - area.height() / 2),
                                    green}};
    };
    lone.canvas.fillFollowingSize(halves);
    if (after == QLatin1String("black"))
        lone.canvas.setBackgroundColor(Qt::black);
    else if (after == QLatin1String("fill"))
        lone.canvas.fill({{QRect(0, 0, 10, 10), blue}});
    for (const QSize size : sizes)
        lone.canvas.resize(size);
    const QSize area = lone.canvas.deviceSize();
    QImage expected(area, QImage::Format_RGB32);
    if (after == QLatin1String("black")) {
        expected.fill(Qt::black);
    } else if (after == QLatin1String("fill")) {
        expected.fill(QColor(10, 20, 30));
        QPainter painter(&expected);
        // As drawn: what lay outside the area then is not there.
        for (const Canvas::Fill &fill : halves(drawnOn))
            painter.fillRect(fill.rect & QRect(QPoint(0, 0), drawnOn), fill.color);
        painter.fillRect(QRect(0, 0, 10, 10), blue);
    } else {
        QPainter painter(&expected);
        for (const Canvas::Fill &fill : halves(area))
            painter.fillRect(fill.rect, fill.color);
    }
    QCOMPARE(lone.canvas.renderDrawing(), expected);
    QTRY_COMPARE(onScreen(&lone.canvas), expected);
}

void CanvasTest::bandsComeBack_data()
{
    QTest::addColumn<QString>("interruption");
    QTest::newRow("hidden and shown") << "hide";
    QTest::newRow("minimized and restored") << "minimize";
    QTest::newRow("a box over it closed") << "box";
}

// The game's bands stay on screen without a new question, behind the controls.
void CanvasTest::bandsComeBack()
{
    QFETCH(QString, interruption);
    GameWindow game;
    QVERIFY(game.start(QStringLiteral("Anna"), 6, 4));
    Canvas *canvas = game.window->canvas();
    QVERIFY(shown(canvas));
    QTest::qWait(50);
    const QImage before = onScreen(canvas);
    // The rightmost column lies beside every control: the bands' colours top to bottom. With a
    // fractional ratio the window's edge pixels are shared with what lies around the canvas.
    const int edge = fractional(canvas) ? 1 : 0;
    const int x = before.width() - 1 - edge;
    for (int y = edge; y < before.height() - edge; ++y) {
        const QColor pixel(before.pixel(x, y));
        QCOMPARE(pixel.red(), 60);
        QCOMPARE(pixel.green(), 60);
        QVERIFY(qAbs(pixel.blue() - y * 256 / before.height()) <= 1);
    }

    if (interruption == QLatin1String("hide")) {
        game.window->hide();
        QApplication::processEvents();
        game.window->show();
    } else if (interruption == QLatin1String("minimize")) {
        game.window->showMinimized();
        QApplication::processEvents();
        game.window->setWindowState(Qt::WindowNoState);
        game.window->showMaximized();
    } else {
        QMessageBox box(game.window.get());
        box.setText(QStringLiteral("Ciao"));
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        box.close();
    }
    QVERIFY(shown(canvas));
    QCOMPARE(game.platform.drawsTaken, 3);
    // Without a window manager the focus, and with it the answer box's caret and frame, is
    // lost; the rest must be as it was.
    const auto withoutAnswerBox = [&](QImage image) {
        QWidget *box = game.answerBox();
        const qreal ratio = canvas->devicePixelRatioF();
        const QRect area
                = QRectF(QRectF(box->mapTo(canvas, QPoint(0, 0)), box->size()).topLeft() * ratio,
                         QSizeF(box->size()) * ratio)
                          .toAlignedRect();
        QPainter(&image).fillRect(area, Qt::white);
        return image;
    };
    QTRY_COMPARE(withoutAnswerBox(onScreen(canvas)), withoutAnswerBox(before));
}

void CanvasTest::wrongAnswerBlackOnScreen()
{
    GameWindow game;
    QVERIFY(game.start(QStringLiteral("Anna"), 6, 4));
    Canvas *canvas = game.window->canvas();
    QVERIFY(shown(canvas));
    game.answer(QStringLiteral("9"));
    const int edge = fractional(canvas) ? 1 : 0;
    const int x = canvas->deviceSize().width() - 1 - edge;
    QTRY_COMPARE(QColor(onScreen(canvas).pixel(x, edge)), QColor(Qt::black));
    const QImage black = onScreen(canvas);
    for (int y = edge; y < black.height() - edge; ++y)
        QCOMPARE(QColor(black.pixel(x, y)), QColor(Qt::black));
    game.next(2, 5);
    QTRY_COMPARE(QColor(onScreen(canvas).pixel(x, edge)), QColor(20, 20, 0));
}

void CanvasTest::bandsFollowTheWindow_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QSize>("size");
    QTest::newRow("first question, window enlarged") << "" << QSize(1100, 760);
    QTest::newRow("first question, window made smaller") << "" << QSize(700, 450);
    QTest::newRow("after a wrong answer and the next question") << "wrong" << QSize(1100, 760);
    QTest::newRow("after a right answer") << "right" << QSize(1100, 760);
}

// Whatever size the window takes after a question, its client area shows that question's
// bands from the top edge to the bottom edge and across its whole width: never the default
// grey, nor the black of a wrong answer before. Only a verdict's black stays black.
void CanvasTest::bandsFollowTheWindow()
{
    QFETCH(QString, before);
    QFETCH(QSize, size);
    GameWindow game;
    QVERIFY(game.start(QStringLiteral("Anna"), 6, 4));
    Canvas *canvas = game.window->canvas();
    QVERIFY(shown(canvas));
    int shade = 6;
    if (before == QLatin1String("wrong")) {
        game.answer(QStringLiteral("9"));
        game.next(11, 3);
        shade = 11;
        QTRY_COMPARE(game.label("lblNum2"), QStringLiteral("3"));
    } else if (before == QLatin1String("right")) {
        game.answer(QStringLiteral("8"));
    }
    game.window->showNormal();
    game.window->resize(size);
    QTRY_COMPARE(game.window->size(), size);
    QApplication::processEvents();
    const QImage drawing = canvas->renderDrawing();
    QCOMPARE(drawing.size(), canvas->deviceSize());
    const int height = drawing.height();
    for (const int x : {0, drawing.width() / 2, drawing.width() - 1}) {
        for (int band = 0; band < bandCount; ++band) {
            const QRect rect = bandRect(band, height, drawing.width());
            if (rect.isEmpty())
                continue;
            for (const int y : {rect.top(), rect.bottom()}) {
                QVERIFY2(QColor(drawing.pixel(x, y)) == bandColor(qint16(shade), band),
                         qPrintable(QStringLiteral("band %1 at %2,%3 of %4x%5")
                                            .arg(band)
                                            .arg(x)
                                            .arg(y)
                                            .arg(drawing.width())
                                            .arg(height)));
            }
        }
    }
    const int edge = fractional(canvas) ? 1 : 0;
    QTRY_COMPARE(QColor(onScreen(canvas).pixel(drawing.width() - 1 - edge, height - 1 - edge)),
                 QColor(bandColor(qint16(shade), bandCount - 1)));
}

void CanvasTest::childrenOverNewDrawing_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("black over bands") << "black";
    QTest::newRow("bands over black") << "bands";
    QTest::newRow("black, the clear label's text changed") << "black text";
    QTest::newRow("bands, the opaque label's text changed") << "bands opaque text";
}

// What the screen shows after new drawing is what a window painted afresh in that state shows:
// no control keeps pixels of the drawing before, wherever it lies.
void CanvasTest::childrenOverNewDrawing()
{
    QFETCH(QString, change);
    const QString clearText
            = change.contains(QLatin1String("text")) && !change.contains(QLatin1String("opaque"))
            ? QStringLiteral("9x9")
            : QStringLiteral("22");
    const auto bands = [](Canvas &canvas) { canvas.fill(gameBands(canvas, 4)); };
    const auto finalState = [&](Controls &controls) {
        if (change.startsWith(QLatin1String("black")))
            controls.canvas.setBackgroundColor(Qt::black);
        else
            bands(controls.canvas);
        if (change.contains(QLatin1String("opaque")))
            controls.opaque->setText(QStringLiteral("14"));
    };

    Controls changed(QStringLiteral("22"));
    if (change.startsWith(QLatin1String("black")))
        bands(changed.canvas);
    else
        changed.canvas.setBackgroundColor(Qt::black);
    QVERIFY(shown(&changed.canvas));
    changed.clear->setText(clearText);
    finalState(changed);

    Controls fresh(clearText);
    finalState(fresh);
    QVERIFY(shown(&fresh.canvas));
    QTRY_COMPARE(onScreen(&changed.canvas), onScreen(&fresh.canvas));
}

QTEST_MAIN(CanvasTest)
#include "tst_canvas.moc"
