#pragma once

#include <QByteArray>
#include <QImage>
#include <QPixmap>
#include <QSize>
#include <QString>

// The game's pictures, assets/pictures/<name>.svg, at a size in logical pixels for a device
// pixel ratio. The sizes the game shows on ordinary screens are drawn when the game is built and
// kept as pixels; any other size or ratio is drawn from the SVG when it is asked for, which loads
// the SVG renderer only then.
QPixmap picture(const QString &name, QSize size, qreal ratio);

// The two ways a picture comes: the pixels kept at build time (a null pixmap where there are
// none), and drawn from the SVG now.
QPixmap keptPicture(const QString &name, QSize size, qreal ratio);
QPixmap drawnPicture(const QString &name, QSize size, qreal ratio);

// The kept form: a 16-byte header ("CPIX", then width, height and bytes per line as unsigned
// 32-bit little-endian numbers) and the rows of a premultiplied ARGB32 image as they lie in
// memory. Its file name tells the picture, the logical size and the ratio ("1", "1.5").
QString keptPictureName(const QString &name, QSize size, qreal ratio);
QByteArray keptPictureBytes(const QImage &image);
// The image those bytes hold if it is of that size in pixels, otherwise a null image.
QImage keptPictureImage(const QByteArray &bytes, QSize pixels);
