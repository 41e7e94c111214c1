#pragma once

#include <QPainter>
#include <QWidget>

#include <cmath>

// Both floors paint the game's 256 bands the plain way: in device pixels, edge to edge, one
// fill each, straight in the paint event, nothing kept between frames.
inline void paintFloorBands(QWidget *widget, bool black, int shade)
{
    QPainter painter(widget);
    if (black) {
        painter.fillRect(widget->rect(), Qt::black);
        return;
    }
    const qreal ratio = widget->devicePixelRatioF();
    painter.setWorldTransform(QTransform::fromScale(1 / ratio, 1 / ratio));
    const int height = qRound(widget->height() * ratio);
    const int width = qRound(widget->width() * ratio);
    for (int band = 0; band < 256; ++band) {
        const int top = int(std::lround(2.0 * band * height / 512.0));
        const int bottom = int(std::lround((2.0 * band + 2) * height / 512.0));
        painter.fillRect(QRect(0, top, width, bottom - top), QColor(10 * shade, 10 * shade, band));
    }
}
