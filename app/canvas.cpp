#include "app/canvas.h"

#include <QApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QPalette>

Canvas::Canvas(QWidget *parent)
    : QWidget(parent), m_background(QApplication::palette().color(QPalette::Window))
{
    // Every pixel is painted here; Qt need not clear anything first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void Canvas::setBackgroundColor(const QColor &color)
{
    m_background = color;
    m_drawn.clear();
    m_covered = QRegion();
    m_following = {};
    update();
}

QSize Canvas::deviceSize() const
{
    const qreal ratio = devicePixelRatioF();
    return QSize(qMax(1, qRound(width() * ratio)), qMax(1, qRound(height() * ratio)));
}

void Canvas::fill(const QList<Fill> &fills)
{
    m_following = {};
    addFills(fills);
}

void Canvas::fillFollowingSize(Layout layout)
{
    m_following = std::move(layout);
    m_followedArea = deviceSize();
    addFills(m_following(m_followedArea));
}

void Canvas::addFills(const QList<Fill> &fills)
{
    const QRect area(QPoint(0, 0), deviceSize());
    QList<Fill> added;
    added.reserve(fills.size());
    for (const Fill &fill : fills) {
        // What lies outside the area can never be seen: a grown window shows the background.
        const QRect rect = fill.rect & area;
        if (!rect.isEmpty())
            added.append({rect, fill.color});
    }
    if (added.isEmpty())
        return;
    QRegion addedRegion;
    for (const Fill &fill : added)
        addedRegion += fill.rect;
    // What the new fills hide entirely is gone for good, so the record stays as small as one
    // set of bands however many questions are drawn.
    const bool single = addedRegion.rectCount() == 1;
    const QRect addedBounds = addedRegion.boundingRect();
    m_drawn.removeIf([&](const Fill &old) {
        return single ? addedBounds.contains(old.rect)
                      : QRegion(old.rect).subtracted(addedRegion).isEmpty();
    });
    m_drawn.append(added);
    m_covered += addedRegion;
    update(scaled(addedBounds, 1 / devicePixelRatioF()));
}

QImage Canvas::renderDrawing() const
{
    QImage image(deviceSize(), QImage::Format_RGB32);
    QPainter painter(&image);
    paintDrawing(painter, image.rect());
    return image;
}

void Canvas::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    const qreal ratio = devicePixelRatioF();
    // The record is in device pixels; Qt clips to the dirty region.
    painter.setWorldTransform(QTransform::fromScale(1 / ratio, 1 / ratio));
    paintDrawing(painter, toDevice(event->rect()));
}

// A smaller window loses what falls outside it, as a window-sized image would; what follows the
// area's size is laid out again for the new one.
void Canvas::resizeEvent(QResizeEvent *)
{
    const QRect area(QPoint(0, 0), deviceSize());
    if (!m_covered.boundingRect().isEmpty() && !area.contains(m_covered.boundingRect())) {
        for (Fill &fill : m_drawn)
            fill.rect &= area;
        m_drawn.removeIf([](const Fill &fill) { return fill.rect.isEmpty(); });
        m_covered &= area;
    }
    if (m_following && area.size() != m_followedArea) {
        m_followedArea = area.size();
        addFills(m_following(m_followedArea));
    }
}

// Each pixel of the area once: the background where nothing was drawn, then the fills in order.
void Canvas::paintDrawing(QPainter &painter, const QRect &deviceArea) const
{
    for (const QRect &rect : QRegion(deviceArea).subtracted(m_covered))
        painter.fillRect(rect, m_background);
    for (const Fill &fill : m_drawn) {
        const QRect part = fill.rect & deviceArea;
        if (!part.isEmpty())
            painter.fillRect(part, fill.color);
    }
}

QRect Canvas::toDevice(const QRect &logical) const
{
    return scaled(logical, devicePixelRatioF());
}

// The smallest whole-pixel rectangle that holds the rectangle scaled by factor.
QRect Canvas::scaled(const QRect &rect, qreal factor)
{
    return QRectF(rect.x() * factor, rect.y() * factor, rect.width() * factor,
                  rect.height() * factor)
            .toAlignedRect();
}
