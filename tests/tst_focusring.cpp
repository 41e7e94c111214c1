// The answer box with the focus shows the style's box under the ring. On whole pixels the style
// draws it the short way, the base inside the ring alone; whichever way it takes, the picture must
// be the long way's to the pixel: the style's own panel, then the ring over it, on any ground
// behind the box and at any scale. The pictures of the boxes' buttons, which the style reads from
// Qt's own files the short way, are the plain style's own to the pixel.

#include "app/focusringstyle.h"
#include "app/qtbuttonpictures.h"

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QStyleFactory>
#include <QStyleOptionFrame>
#include <QTest>

#include <memory>

class FocusRingTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void answerBoxAsTheLongWay_data();
    void answerBoxAsTheLongWay();
    void buttonPicturesAsTheStyles_data();
    void buttonPicturesAsTheStyles();
};

namespace {

// The ring as the window shows it: a light line along the edge, a dark one inside it.
void drawRingTheLongWay(QPainter &painter, const QRect &edge)
{
    constexpr int line = FocusRingStyle::lineWidth;
    const auto frame = [&painter](const QRect &outer, const QColor &color) {
        QRegion ring(outer);
        ring -= outer.adjusted(line, line, -line, -line);
        for (const QRect &part : ring)
            painter.fillRect(part, color);
    };
    frame(edge, FocusRingStyle::outerColor());
    frame(edge.adjusted(line, line, -line, -line), FocusRingStyle::innerColor());
}

QImage onGround(QSize size, qreal scale, const QColor &ground)
{
    QImage image((QSizeF(size) * scale).toSize(), QImage::Format_RGB32);
    image.setDevicePixelRatio(scale);
    image.fill(ground);
    // A band's edge across the box, as the window's bands often lie behind it.
    QPainter painter(&image);
    painter.fillRect(QRect(0, size.height() / 3, size.width(), size.height()), ground.darker(170));
    return image;
}

} // namespace

void FocusRingTest::initTestCase()
{
    QApplication::setStyle(QStringLiteral("Fusion"));
}

void FocusRingTest::answerBoxAsTheLongWay_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<qreal>("scale");
    QTest::addColumn<QPoint>("offset");
    QTest::addColumn<QColor>("ground");
    QTest::addColumn<bool>("focused");

    const QColor band(40, 40, 200);
    const QSize box(185, 80);
    QTest::newRow("on a band") << box << 1.0 << QPoint() << band << true;
    QTest::newRow("on black") << box << 1.0 << QPoint() << QColor(Qt::black) << true;
    QTest::newRow("on the window's grey") << box << 1.0 << QPoint() << QColor(240, 240, 240)
                                          << true;
    QTest::newRow("moved by whole pixels") << box << 1.0 << QPoint(13, 7) << band << true;
    QTest::newRow("small") << QSize(60, 24) << 1.0 << QPoint() << band << true;
    QTest::newRow("at 125 %, on whole pixels") << QSize(184, 80) << 1.25 << QPoint(4, 8) << band
                                               << true;
    QTest::newRow("at 125 %, between pixels") << box << 1.25 << QPoint(3, 5) << band << true;
    QTest::newRow("at 150 %, between pixels") << box << 1.5 << QPoint(1, 1) << band << true;
    QTest::newRow("at 200 %") << box << 2.0 << QPoint() << band << true;
    QTest::newRow("at 350 %") << box << 3.5 << QPoint() << band << true;
    QTest::newRow("without the focus") << box << 1.0 << QPoint() << band << false;
    QTest::newRow("without the focus, at 150 %") << box << 1.5 << QPoint() << band << false;
}

void FocusRingTest::answerBoxAsTheLongWay()
{
    QFETCH(QSize, size);
    QFETCH(qreal, scale);
    QFETCH(QPoint, offset);
    QFETCH(QColor, ground);
    QFETCH(bool, focused);

    QLineEdit box;
    auto *ringed = new FocusRingStyle(&box);
    box.setStyle(ringed);
    box.resize(size);
    QPalette palette = box.palette();
    palette.setColor(QPalette::Base, QColor(255, 255, 128));
    box.setPalette(palette);

    QStyleOptionFrame option;
    option.initFrom(&box);
    option.rect = QRect(offset, size);
    option.lineWidth = ringed->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, &box);
    option.state |= QStyle::State_Sunken;
    if (focused)
        option.state |= QStyle::State_HasFocus;
    else
        option.state &= ~QStyle::State_HasFocus;

    const QSize area = size + QSize(offset.x(), offset.y());
    QImage shortWay = onGround(area, scale, ground);
    {
        QPainter painter(&shortWay);
        ringed->drawPrimitive(QStyle::PE_PanelLineEdit, &option, &painter, &box);
    }
    QImage longWay = onGround(area, scale, ground);
    {
        const std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
        QPainter painter(&longWay);
        fusion->drawPrimitive(QStyle::PE_PanelLineEdit, &option, &painter, &box);
        if (focused)
            drawRingTheLongWay(painter, option.rect);
    }
    QVERIFY(shortWay == longWay);
}

void FocusRingTest::buttonPicturesAsTheStyles_data()
{
    QTest::addColumn<QStyle::StandardPixmap>("which");
    QTest::addColumn<Qt::LayoutDirection>("direction");
    QTest::addColumn<bool>("readShort"); // read by the game, not left to the style

#if defined(Q_OS_WIN)
    const bool onThisSystem = false;
#else
    const bool onThisSystem = true;
#endif
    QTest::newRow("OK") << QStyle::SP_DialogOkButton << Qt::LeftToRight << onThisSystem;
    QTest::newRow("Cancel") << QStyle::SP_DialogCancelButton << Qt::LeftToRight << onThisSystem;
    QTest::newRow("Yes") << QStyle::SP_DialogYesButton << Qt::LeftToRight << onThisSystem;
    QTest::newRow("No") << QStyle::SP_DialogNoButton << Qt::LeftToRight << onThisSystem;
    QTest::newRow("menu bar's arrow") << QStyle::SP_ToolBarHorizontalExtensionButton
                                      << Qt::LeftToRight << onThisSystem;
    QTest::newRow("menu bar's arrow, right to left")
            << QStyle::SP_ToolBarHorizontalExtensionButton << Qt::RightToLeft << false;
    QTest::newRow("another picture") << QStyle::SP_DialogHelpButton << Qt::LeftToRight << false;
}

void FocusRingTest::buttonPicturesAsTheStyles()
{
    QFETCH(QStyle::StandardPixmap, which);
    QFETCH(Qt::LayoutDirection, direction);
    QFETCH(bool, readShort);

    QStyleOption option;
    option.direction = direction;
    QCOMPARE(!qtButtonPicture(which, &option).isNull(), readShort);

    const FocusRingStyle ringed(nullptr, FocusRingStyle::Ground::Box);
    const std::unique_ptr<QStyle> plain(QStyleFactory::create(QStringLiteral("Fusion")));
    const QIcon ours = ringed.standardIcon(which, &option);
    const QIcon styles = plain->standardIcon(which, &option);
    QVERIFY(!styles.isNull());
    // The buttons ask for 16 logical pixels; larger sizes pick the larger files.
    for (const int side : {8, 16, 20, 24, 32, 48, 64, 128}) {
        for (const qreal ratio : {1.0, 1.25, 1.5, 2.0, 3.0}) {
            for (const QIcon::Mode mode : {QIcon::Normal, QIcon::Disabled, QIcon::Active}) {
                const QSize size(side, side);
                const QString where = QStringLiteral("%1 px at %2, mode %3")
                                              .arg(side)
                                              .arg(ratio)
                                              .arg(int(mode));
                const QPixmap shown = ours.pixmap(size, ratio, mode);
                const QPixmap expected = styles.pixmap(size, ratio, mode);
                QCOMPARE(shown.devicePixelRatio(), expected.devicePixelRatio());
                QVERIFY2(shown.toImage() == expected.toImage(), qPrintable(where));
                // Once drawn: before, the style's icon names the sizes it was asked to read,
                // though some of Qt's files are a pixel short of them.
                QCOMPARE(ours.actualSize(size, mode), styles.actualSize(size, mode));
            }
        }
    }
}

QTEST_MAIN(FocusRingTest)
#include "tst_focusring.moc"
