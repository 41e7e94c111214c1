// Draws the game's pictures at the sizes it shows them on ordinary screens, at build time, so
// that the game itself needs no SVG renderer for them.
//
//   renderpictures OUTPUT_DIR SVG_DIR NAME:WIDTH:HEIGHT:RATIO...
//
// Each picture SVG_DIR/NAME.svg is drawn as the game drew it when it started (a transparent
// pixmap of the size in device pixels, the SVG over the whole of it) and written to OUTPUT_DIR in
// the kept form the game reads back (app/pictures.h). Runs on any Qt platform: offscreen will do.

#include "app/pictures.h"

#include <QDir>
#include <QGuiApplication>
#include <QPainter>
#include <QSaveFile>
#include <QSvgRenderer>

#include <cmath>
#include <cstdio>

namespace {

int fail(const QString &message)
{
    std::fprintf(stderr, "renderpictures: %s\n", qPrintable(message));
    return 1;
}

} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments().mid(1);
    if (args.size() < 3)
        return fail(QStringLiteral("usage: renderpictures OUTPUT_DIR SVG_DIR "
                                   "NAME:WIDTH:HEIGHT:RATIO..."));
    const QDir output(args[0]);
    const QDir sources(args[1]);
    if (!output.mkpath(QStringLiteral(".")))
        return fail(QStringLiteral("cannot make %1").arg(output.path()));

    for (const QString &request : args.mid(2)) {
        const QStringList parts = request.split(u':');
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
        const QString &name = parts[0];
        const QString source = sources.filePath(name + QStringLiteral(".svg"));
        QSvgRenderer renderer(source);
        if (!renderer.isValid())
            return fail(QStringLiteral("cannot read %1").arg(source));

        const QSize size(width, height);
        QPixmap pixmap(size * ratio);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        renderer.render(&painter);
        painter.end();

        const QString target = output.filePath(keptPictureName(name, size, ratio));
        QSaveFile file(target);
        if (!file.open(QIODevice::WriteOnly) || file.write(keptPictureBytes(pixmap.toImage())) < 0
            || !file.commit())
            return fail(QStringLiteral("cannot write %1: %2").arg(target, file.errorString()));
    }
    return 0;
}
