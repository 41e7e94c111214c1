// The game comes up with all its pictures at ratios 1, 1.5 and 2, and nothing of the SVG renderer
// is loaded or linked before the name prompt. (Here the window has Qt's plain style, whose image
// reader loads every image plugin, the SVG one too, for the menu bar's arrow; the game's own
// style reads that picture and the boxes' as PNG alone, as tests/e2e/game_test.py checks.)

#include "gamewindow.h"

#include <QFile>
#include <QProcess>
#include <QToolButton>

namespace {

bool svgRendererLoaded()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        qFatal("cannot read /proc/self/maps");
    return maps.readAll().contains("libQt6Svg");
}

} // namespace

class PictureLoadTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void picturesShown();
    void programLinksNoSvg();
};

void PictureLoadTest::initTestCase()
{
#ifndef Q_OS_LINUX
    QSKIP("looks at the libraries through Linux's /proc and ldd");
#endif
    QVERIFY(!svgRendererLoaded());
}

void PictureLoadTest::picturesShown()
{
    GameWindow game;
    // Up to the name prompt: the icon of every box, kept at every ratio.
    QVERIFY(!QApplication::windowIcon().isNull());
#ifdef CONTARELLA_KEEPS_PICTURES
    QVERIFY(!svgRendererLoaded());
#endif

    QVERIFY(game.start());
    const qreal ratio = game.window->devicePixelRatioF();
    qInfo("device pixel ratio %g", ratio);
    const QPixmap stopwatch = game.control<QLabel>("Image1")->pixmap();
    QCOMPARE(stopwatch.devicePixelRatio(), ratio);
    QCOMPARE(stopwatch.deviceIndependentSize(), QSizeF(32, 32));
    const QPixmap pointer = game.window->cursor().pixmap();
    QCOMPARE(pointer.devicePixelRatio(), ratio);
    QCOMPARE(pointer.deviceIndependentSize(), QSizeF(48, 48));
    for (const char *name : {"cmdNext", "cmdExit"}) {
        const QPixmap face = game.control<QToolButton>(name)->icon().pixmap(QSize(32, 32), ratio);
        QCOMPARE(face.size(), QSize(32, 32) * ratio);
    }
}

void PictureLoadTest::programLinksNoSvg()
{
    QProcess ldd;
    ldd.start(QStringLiteral("ldd"), {QStringLiteral(CONTARELLA_PROGRAM)});
    QVERIFY(ldd.waitForFinished());
    QCOMPARE(ldd.exitCode(), 0);
    const QByteArray libraries = ldd.readAllStandardOutput();
    QVERIFY2(libraries.contains("libQt6Widgets"), libraries.constData());
    QVERIFY2(!libraries.contains("libQt6Svg"), libraries.constData());
}

QTEST_MAIN(PictureLoadTest)
#include "tst_pictureload.moc"
