#pragma once

// The bands of a question as the game draws them over a canvas of any size.

#include "app/canvas.h"
#include "app/questionlogic.h"

#include <QList>

inline QList<Canvas::Fill> gameBands(const Canvas &canvas, int shade)
{
    QList<Canvas::Fill> fills;
    const QSize area = canvas.deviceSize();
    for (int band = 0; band < bandCount; ++band)
        fills.append({bandRect(band, area.height(), area.width()), bandColor(qint16(shade), band)});
    return fills;
}
