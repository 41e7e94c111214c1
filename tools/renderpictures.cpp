// Draws the game's pictures at the sizes it shows them on ordinary screens, at build time, so
// that the game itself needs no SVG renderer for them.
//
//   renderpictures OUTPUT_DIR SVG_DIR NAME:WIDTH:HEIGHT:RATIO... [NAME.ico:SIZE,SIZE...]
//
// Each picture SVG_DIR/NAME.svg is drawn as the game drew it when it started (a transparent
// pixmap of the size in device pixels, the SVG over the whole of it) and written to OUTPUT_DIR in
// the kept form the game reads back (app/pictures.h). NAME.ico asks for a Windows icon file of
// the picture at those square sizes instead, each kept as a PNG, for the program file's icon.
// Runs on any Qt platform: offscreen will do.

#include "app/pictures.h"

#include <QBuffer>
#include <QDir>
#include <QGuiApplication>
#include <QPainter>
#include <QSaveFile>
#include <QSvgRenderer>
#include <QtEndian>

#include <cmath>
#include <cstdio>

namespace {

int fail(const QString &message)
{
    std::fprintf(stderr, "renderpictures: %s\n", qPrintable(message));
    return 1;
}

QImage drawn(QSvgRenderer &renderer, QSize pixels)
{
    QPixmap pixmap(pixels);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    renderer.render(&painter);
    painter.end();
    return pixmap.toImage();
}

// An icon file: a header, one entry a size, then the images, as PNG (which Windows reads in icons
// since Vista, and keeps the alpha channel as it is).
QByteArray iconFile(QSvgRenderer &renderer, const QList<int> &sizes)
{
    QList<QByteArray> images;
    for (const int size : sizes) {
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        drawn(renderer, {size, size}).save(&buffer, "PNG");
        images.append(png);
    }
    QByteArray bytes;
    const auto put16 = [&bytes](int value) {
        char field[2];
        qToLittleEndian<quint16>(quint16(value), field);
        bytes.append(field, 2);
    };
    const auto put32 = [&bytes](qsizetype value) {
        char field[4];
        qToLittleEndian<quint32>(quint32(value), field);
        bytes.append(field, 4);
    };
    put16(0);
    put16(1); // an icon, not a cursor
    put16(int(sizes.size()));
    qsizetype offset = 6 + 16 * sizes.size();
    for (qsizetype i = 0; i < sizes.size(); ++i) {
        // 256 is written as 0.
        bytes.append(char(sizes[i] & 0xff)).append(char(sizes[i] & 0xff));
        bytes.append('\0').append('\0'); // no palette, reserved
        put16(1); // planes
        put16(32); // bits a pixel
        put32(images[i].size());
        put32(offset);
        offset += images[i].size();
    }
    for (const QByteArray &image : images)
        bytes.append(image);
    return bytes;
}

int writeFile(const QString &target, const QByteArray &bytes)
{
    QSaveFile file(target);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) < 0 || !file.commit())
        return fail(QStringLiteral("cannot write %1: %2").arg(target, file.errorString()));
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments().mid(1);
    if (args.size() < 3)
        return fail(QStringLiteral("usage: renderpictures OUTPUT_DIR SVG_DIR "
                                   "NAME:WIDTH:HEIGHT:RATIO... [NAME.ico:SIZE,SIZE...]"));
    const QDir output(args[0]);
    const QDir sources(args[1]);
    if (!output.mkpath(QStringLiteral(".")))
        return fail(QStringLiteral("cannot make %1").arg(output.path()));

    for (const QString &request : args.mid(2)) {
        const QStringList parts = request.split(u':');
        const bool icon = parts[0].endsWith(QStringLiteral(".ico"));
        const QString name = icon ? parts[0].chopped(4) : parts[0];
        const QString source = sources.filePath(name + QStringLiteral(".svg"));
        QSvgRenderer renderer(source);
        if (!renderer.isValid())
            return fail(QStringLiteral("cannot read %1").arg(source));

        if (icon) {
            QList<int> sizes;
            for (const QString &size : parts.value(1).split(u',')) {
                bool ok = false;
                sizes.append(size.toInt(&ok));
                if (parts.size() != 2 || !ok || sizes.last() <= 0 || sizes.last() > 256)
                    return fail(QStringLiteral("'%1' is not NAME.ico:SIZE,SIZE... of 1 to 256")
                                        .arg(request));
            }
            if (const int failed = writeFile(output.filePath(parts[0]), iconFile(renderer, sizes)))
                return failed;
            continue;
        }

        bool ok[3] = {};
        const int width = parts.value(1).toInt(&ok[0]);
        const int height = parts.value(2).toInt(&ok[1]);
        const double ratio = parts.value(3).toDouble(&ok[2]);
        // A picture is whole device pixels: 32 x 1.25 is, 33 x 1.25 is not.
        const auto whole = [ratio](int length) {
            return std::floor(length * ratio) == length * ratio;
        };
        if (parts.size() != 4 || !ok[0] || !ok[1] || !ok[2] || width <= 0 || height <= 0
            || !(ratio > 0) || !whole(width) || !whole(height))
            return fail(QStringLiteral("'%1' is not NAME:WIDTH:HEIGHT:RATIO of whole pixels")
                                .arg(request));
        const QSize size(width, height);
        const QString target = output.filePath(keptPictureName(name, size, ratio));
        if (const int failed = writeFile(target, keptPictureBytes(drawn(renderer, size * ratio))))
            return failed;
    }
    return 0;
}
