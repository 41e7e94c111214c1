#pragma once

// What the offscreen platform shows of a widget.

#include <QBackingStore>
#include <QImage>
#include <QWidget>

#include <cmath>

// The widget's pixels in the window's backing store, in device pixels: what the repaint manager
// last flushed. The offscreen platform keeps the store as an image.
inline QImage onScreen(QWidget *widget)
{
    QWidget *window = widget->window();
    QPaintDevice *device = window->backingStore()->paintDevice();
    if (device->devType() != QInternal::Image)
        qFatal("the backing store is no image");
    const qreal ratio = widget->devicePixelRatioF();
    const QPoint at = widget->mapTo(window, QPoint(0, 0));
    const QSize size(qRound(widget->width() * ratio), qRound(widget->height() * ratio));
    QImage part
            = static_cast<QImage *>(device)
                      ->copy(QRect(QPoint(qRound(at.x() * ratio), qRound(at.y() * ratio)), size))
                      .convertToFormat(QImage::Format_RGB32);
    part.setDevicePixelRatio(1);
    return part;
}

// Whether a logical pixel of the widget is a fractional number of device pixels.
inline bool fractional(const QWidget *widget)
{
    const qreal ratio = widget->devicePixelRatioF();
    return ratio != std::floor(ratio);
}
