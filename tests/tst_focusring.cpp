// The answer box with the focus shows the style's box under the ring. On whole pixels the style
// draws it the short way, the base inside the ring alone; whichever way it takes, the picture must
// be the long way's to the pixel: the style's own panel, then the ring over it, on any ground
// behind the box and at any scale.

#include "app/focusringstyle.h"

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

QTEST_MAIN(FocusRingTest)
#include "tst_focusring.moc"
