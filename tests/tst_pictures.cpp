// The pictures the game shows are, pixel for pixel, what drawing their SVG gives: the kept ones
// at the sizes of ordinary screens, and the ones drawn on demand at any other size.

#include "app/pictures.h"

#include <QGuiApplication>
#include <QPainter>
#include <QRegularExpression>
#include <QSvgRenderer>
#include <QTest>

namespace {

// How the game drew every picture before it kept any.
QImage drawnBefore(const QString &name, QSize size, qreal ratio)
{
    QPixmap pixmap(size * ratio);
    pixmap.fill(Qt::transparent);
    QSvgRenderer renderer(QStringLiteral(":/assets/pictures/%1.svg").arg(name));
    QPainter painter(&pixmap);
    renderer.render(&painter);
    painter.end();
    pixmap.setDevicePixelRatio(ratio);
    return pixmap.toImage();
}

// The number of pixels that differ, and by how much at most in any channel.
std::pair<int, int> difference(const QImage &a, const QImage &b)
{
    int pixels = 0;
    int most = 0;
    for (int y = 0; y < a.height(); ++y) {
        const auto *rowA = reinterpret_cast<const QRgb *>(a.constScanLine(y));
        const auto *rowB = reinterpret_cast<const QRgb *>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            if (rowA[x] == rowB[x])
                continue;
            ++pixels;
            for (int shift : {0, 8, 16, 24})
                most = std::max(
                        most,
                        std::abs(int((rowA[x] >> shift) & 255) - int((rowB[x] >> shift) & 255)));
        }
    }
    return {pixels, most};
}

QByteArray bytesOf(const QImage &image)
{
    return QByteArray(reinterpret_cast<const char *>(image.constBits()), image.sizeInBytes());
}

} // namespace

class PicturesTest : public QObject
{
    Q_OBJECT

private slots:
    void sameAsDrawnBefore_data();
    void sameAsDrawnBefore();
    void keptBytesRead_data();
    void keptBytesRead();
    void missingPictureStaysEmpty();
    void keptName_data();
    void keptName();
};

void PicturesTest::sameAsDrawnBefore_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<qreal>("ratio");
    QTest::addColumn<bool>("kept");

    // What the window asks for at 96 DPI, on ordinary and on double-density screens.
    QTest::newRow("icon 48 x2") << "icon" << QSize(48, 48) << 2.0 << true;
    for (const qreal ratio : {1.0, 2.0}) {
        const QByteArray x = " x" + QByteArray::number(ratio);
        QTest::newRow("pointer 48" + x) << "pointer" << QSize(48, 48) << ratio << true;
        QTest::newRow("stopwatch 32" + x) << "stopwatch" << QSize(32, 32) << ratio << true;
        for (const char *face : {"next_smile", "next_neutral", "next_laugh", "exit_noentry"})
            QTest::newRow(face + QByteArray(" 32") + x) << face << QSize(32, 32) << ratio << true;
    }
    // Anything else is drawn when asked for: a scale factor of one and a half, another DPI (the
    // stopwatch at 120 DPI), the icon at a ratio the window never asks for it.
    QTest::newRow("pointer 48 x1.5") << "pointer" << QSize(48, 48) << 1.5 << false;
    QTest::newRow("next_smile 32 x1.5") << "next_smile" << QSize(32, 32) << 1.5 << false;
    QTest::newRow("stopwatch 40 x1") << "stopwatch" << QSize(40, 40) << 1.0 << false;
    QTest::newRow("icon 48 x1") << "icon" << QSize(48, 48) << 1.0 << false;
}

void PicturesTest::sameAsDrawnBefore()
{
    QFETCH(QString, name);
    QFETCH(QSize, size);
    QFETCH(qreal, ratio);
    QFETCH(bool, kept);
#ifndef CONTARELLA_KEEPS_PICTURES
    kept = false; // built without drawing them beforehand: every picture is drawn when asked for
#endif

    QCOMPARE(!keptPicture(name, size, ratio).isNull(), kept);
    const QPixmap shown = picture(name, size, ratio);
    QCOMPARE(shown.devicePixelRatio(), ratio);
    QCOMPARE(shown.deviceIndependentSize(), QSizeF(size));

    const QImage before = drawnBefore(name, size, ratio);
    const QImage now = shown.toImage();
    QCOMPARE(now.format(), QImage::Format_ARGB32_Premultiplied);
    QCOMPARE(before.format(), QImage::Format_ARGB32_Premultiplied);
    QCOMPARE(now.size(), before.size());
    // Not blank: a picture that failed to draw would be equal to another blank one.
    QImage blank(now.size(), now.format());
    blank.fill(Qt::transparent);
    QVERIFY(bytesOf(now) != bytesOf(blank));
    const auto [pixels, most] = difference(now, before);
    if (pixels)
        qInfo("%d pixels differ, by %d at most", pixels, most);
    QVERIFY(bytesOf(now) == bytesOf(before));
}

// Kept bytes are taken only when they hold a whole picture of the size asked for.
void PicturesTest::keptBytesRead_data()
{
    QImage image(3, 2, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            image.setPixel(x, y, qPremultiply(qRgba(40 * x, 90 * y, 200, 100 + 50 * x)));
    const QByteArray bytes = keptPictureBytes(image);

    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QSize>("pixels");
    QTest::addColumn<bool>("taken");
    QTest::addColumn<QImage>("image");

    QTest::newRow("whole") << bytes << QSize(3, 2) << true << image;
    QTest::newRow("another size asked") << bytes << QSize(2, 3) << false << QImage();
    QTest::newRow("a row short") << bytes.chopped(12) << QSize(3, 2) << false << QImage();
    QTest::newRow("a byte too many") << bytes + '\0' << QSize(3, 2) << false << QImage();
    QTest::newRow("header only") << bytes.left(16) << QSize(3, 2) << false << QImage();
    QTest::newRow("half a header") << bytes.left(8) << QSize(3, 2) << false << QImage();
    QByteArray other = bytes;
    other[0] = 'X';
    QTest::newRow("not ours") << other << QSize(3, 2) << false << QImage();
    QByteArray rows = bytes;
    rows[12] = 16; // rows of 16 bytes for pictures 3 wide
    QTest::newRow("rows of another length") << rows << QSize(3, 2) << false << QImage();
    QTest::newRow("empty") << QByteArray() << QSize(3, 2) << false << QImage();
}

void PicturesTest::keptBytesRead()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QSize, pixels);
    QFETCH(bool, taken);
    QFETCH(QImage, image);

    const QImage read = keptPictureImage(bytes, pixels);
    QCOMPARE(!read.isNull(), taken);
    if (taken) {
        QCOMPARE(read.format(), QImage::Format_ARGB32_Premultiplied);
        QCOMPARE(bytesOf(read), bytesOf(image));
    }
}

// A picture the SVG reader cannot give (here: none by that name) is said on stderr and shown
// empty at its size, so whatever shows it keeps its place.
void PicturesTest::missingPictureStaysEmpty()
{
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression(QStringLiteral("^contarella: the picture nowhere ")));
    const QPixmap shown = picture(QStringLiteral("nowhere"), QSize(32, 32), 1.5);
    QCOMPARE(shown.devicePixelRatio(), 1.5);
    QCOMPARE(shown.size(), QSize(48, 48));
    QImage blank(shown.size(), QImage::Format_ARGB32_Premultiplied);
    blank.fill(Qt::transparent);
    QCOMPARE(bytesOf(shown.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied)),
             bytesOf(blank));
}

// The names the drawing tool writes and the game looks for: every ratio as Qt spells a number.
void PicturesTest::keptName_data()
{
    QTest::addColumn<double>("ratio");
    QTest::addColumn<QString>("expected");
    for (const double ratio :
         {1.0, 2.0, 3.0, 1.25, 1.5, 1.75, 2.25, 2.5, 3.5, 0.5, 999999.0, 1e6, 1234567.0})
        QTest::newRow(qPrintable(QString::number(ratio)))
                << ratio << QStringLiteral("next_smile_32x32_x") + QString::number(ratio) + ".pix";
    QTest::newRow("1 written out") << 1.0 << "next_smile_32x32_x1.pix";
    QTest::newRow("1e6 written out") << 1e6 << "next_smile_32x32_x1e+06.pix";
}

void PicturesTest::keptName()
{
    QFETCH(double, ratio);
    QFETCH(QString, expected);
    QCOMPARE(keptPictureName(QStringLiteral("next_smile"), QSize(32, 32), ratio), expected);
}

QTEST_MAIN(PicturesTest)
#include "tst_pictures.moc"
