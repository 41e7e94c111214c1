/*
 * Gives a pixmap for a picture's name, logical size and ratio, trying the pixels stored under
 * :/kept/ first and rendering the SVG when that yields nothing. The writer and the reader of the
 * stored form rely on one header layout and one naming function, so a change to either makes files
 * already stored unusable. Sizes stay logical until multiplied by the ratio, which is set on the
 * image just before it becomes a pixmap. No result is remembered between calls.
 */
#include "app/pictures.h"

#include <QImageReader>
#include <QResource>
#include <QtEndian>

#include <cmath>
#include <cstring>

namespace {

constexpr char magic[4] = {'C', 'P', 'I', 'X'};
constexpr qsizetype headerSize = 16;

// The index counts 32-bit words from the start, the magic being word 0. The caller must have
// checked that the header is there.
quint32 headerField(const QByteArray &bytes, int index)
{
    return qFromLittleEndian<quint32>(bytes.constData() + 4 * index);
}

} // namespace

QString keptPictureName(const QString &name, QSize size, qreal ratio)
{
    // A whole ratio, as every one a Linux build keeps, in the integer formatting: the same digits
    // as the double formatting's, without its pages.
    constexpr qreal plainLimit = 1e6; // from here on the double formatting writes an exponent
    const bool whole = ratio >= 1 && ratio < plainLimit && ratio == std::floor(ratio);
    return QStringLiteral("%1_%2x%3_x%4.pix")
            .arg(name)
            .arg(size.width())
            .arg(size.height())
            .arg(whole ? QString::number(qint64(ratio)) : QString::number(ratio));
}

QByteArray keptPictureBytes(const QImage &image)
{
    const QImage pixels = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const qsizetype rowBytes = qsizetype(pixels.width()) * 4;
    // Left unfilled because the header and the rows cover every byte: a 3 by 2 image has rows of
    // 12 bytes and takes 16 + 24 = 40.
    QByteArray bytes(headerSize + rowBytes * pixels.height(), Qt::Uninitialized);
    char *out = bytes.data();
    std::memcpy(out, magic, sizeof magic);
    qToLittleEndian<quint32>(quint32(pixels.width()), out + 4);
    qToLittleEndian<quint32>(quint32(pixels.height()), out + 8);
    qToLittleEndian<quint32>(quint32(rowBytes), out + 12);
    for (int row = 0; row < pixels.height(); ++row)
        std::memcpy(out + headerSize + row * rowBytes, pixels.constScanLine(row), size_t(rowBytes));
    return bytes;
}

QImage keptPictureImage(const QByteArray &bytes, QSize pixels)
{
    if (bytes.size() < headerSize || std::memcmp(bytes.constData(), magic, sizeof magic) != 0
        || pixels.isEmpty())
        return {};
    const quint32 width = headerField(bytes, 1);
    const quint32 height = headerField(bytes, 2);
    const quint32 rowBytes = headerField(bytes, 3);
    // The exact length keeps the row copies below inside the bytes; a truncated file is refused
    // whole.
    if (width != quint32(pixels.width()) || height != quint32(pixels.height())
        || rowBytes != width * 4 || bytes.size() != headerSize + qsizetype(rowBytes) * height)
        return {};
    // A copy: the resource's bytes need not be aligned as an image's rows must be.
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    for (int row = 0; row < pixels.height(); ++row)
        std::memcpy(image.scanLine(row), bytes.constData() + headerSize + qsizetype(row) * rowBytes,
                rowBytes);
    return image;
}

QPixmap keptPicture(const QString &name, QSize size, qreal ratio)
{
    const QResource kept(QStringLiteral(":/kept/") + keptPictureName(name, size, ratio));
    if (!kept.isValid())
        return {};
    // The product rounds each side to the nearest pixel: 5 by 3 at 1.5 is 8 by 5. Stored pixels of
    // another size are refused.
    QImage image = keptPictureImage(kept.uncompressedData(), size * ratio);
    if (image.isNull())
        return {};
    image.setDevicePixelRatio(ratio);
    return QPixmap::fromImage(std::move(image));
}

QPixmap drawnPicture(const QString &name, QSize size, qreal ratio)
{
    const QSize pixels = size * ratio;
    // Qt's own SVG image reader, which brings the SVG renderer in as a plugin.
    QImageReader reader(QStringLiteral(":/assets/pictures/%1.svg").arg(name));
    reader.setScaledSize(pixels);
    QImage image = reader.read();
    // An image of the wrong size counts as a failure too, so the pixmap has the requested size
    // either way.
    if (image.isNull() || image.size() != pixels) {
        qWarning("contarella: the picture %s cannot be drawn (%s); it stays empty",
                 qPrintable(name), qPrintable(reader.errorString()));
        image = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
    }
    image.setDevicePixelRatio(ratio);
    return QPixmap::fromImage(std::move(image));
}

QPixmap picture(const QString &name, QSize size, qreal ratio)
{
    // A missing file and a refused one both come back null, so either falls through to the SVG.
    QPixmap kept = keptPicture(name, size, ratio);
    return kept.isNull() ? drawnPicture(name, size, ratio) : kept;
}
