#include "app/canvas.h"

#include <QApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QPalette>

Canvas::Canvas(QWidget *parent)
    : QWidget(parent), m_background(QApplication::palette().color(QPalette::Window))
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    fitImage();
}

void Canvas::setBackgroundColor(const QColor &color)
{
    m_background = color;
    m_image.fill(color);
    update();
}

void Canvas::imageChanged()
{
    update();
}

void Canvas::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    const qreal ratio = devicePixelRatioF();
    const QRect dirty = event->rect();
    const QRectF source(dirty.x() * ratio, dirty.y() * ratio, dirty.width() * ratio,
                        dirty.height() * ratio);
    painter.drawImage(QRectF(dirty), m_image, source);
}

void Canvas::resizeEvent(QResizeEvent *)
{
    fitImage();
}

// A grown window shows the background colour where nothing was drawn yet; what was drawn stays.
void Canvas::fitImage()
{
    const qreal ratio = devicePixelRatioF();
    const QSize wanted(qMax(1, qRound(width() * ratio)), qMax(1, qRound(height() * ratio)));
    if (m_image.size() == wanted)
        return;
    QImage grown(wanted, QImage::Format_RGB32);
    grown.fill(m_background);
    if (!m_image.isNull()) {
        QPainter painter(&grown);
        painter.drawImage(0, 0, m_image);
    }
    m_image = grown;
}
