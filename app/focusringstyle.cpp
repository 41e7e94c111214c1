#include "app/focusringstyle.h"

#include "app/qtbuttonpictures.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QPainter>
#include <QStyleOption>

#include <cmath>

namespace {

// The style the application draws with, under any ring of ours over it.
QString baseStyleName()
{
    QStyle *style = QApplication::style();
    if (auto *proxy = qobject_cast<QProxyStyle *>(style))
        style = proxy->baseStyle();
    return style->name();
}

// Whether the rectangle's edges fall between device pixels.
bool onWholePixels(const QPainter *painter, const QRect &rect)
{
    const QRectF onDevice = painter->deviceTransform().mapRect(QRectF(rect));
    const auto whole = [](qreal edge) { return edge == std::round(edge); };
    return painter->deviceTransform().type() <= QTransform::TxScale && whole(onDevice.left())
            && whole(onDevice.top()) && whole(onDevice.right()) && whole(onDevice.bottom());
}

} // namespace

FocusRingStyle::FocusRingStyle(QObject *owner, Ground ground)
    : QProxyStyle(baseStyleName()), m_ground(ground)
{
    if (owner)
        setParent(owner);
}

void FocusRingStyle::drawPrimitive(PrimitiveElement element, const QStyleOption *option,
                                   QPainter *painter, const QWidget *widget) const
{
    if (element == PE_FrameFocusRect && qobject_cast<const QAbstractButton *>(widget)) {
        if (option->state & State_KeyboardFocusChange)
            drawRing(painter, widget->rect());
        return;
    }
    // The answer box is where the keys go at every question, however it got the focus. Where
    // the box lies on whole pixels, the ring covers the style's frame, and inside it the style
    // draws nothing but the base: the base alone is the same picture for a fraction of the work
    // of the frame's blended curves. Off whole pixels the frame's blending reaches past the ring.
    const bool answerBoxRinged = element == PE_PanelLineEdit && m_ground == Ground::Window
            && qobject_cast<const QLineEdit *>(widget) && (option->state & State_HasFocus);
    if (answerBoxRinged && onWholePixels(painter, option->rect)) {
        const int ring = 2 * lineWidth;
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing, false);
        painter->fillRect(option->rect.adjusted(ring, ring, -ring, -ring),
                          option->palette.brush(QPalette::Base));
        painter->restore();
        drawRing(painter, option->rect);
        return;
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
    if (answerBoxRinged) {
        drawRing(painter, option->rect);
        return;
    }
    // A push button's style shows its focus in the frame it draws around the button.
    if (element == PE_PanelButtonCommand && qobject_cast<const QAbstractButton *>(widget)
        && (option->state & State_HasFocus) && (option->state & State_KeyboardFocusChange))
        drawRing(painter, option->rect);
}

QIcon FocusRingStyle::standardIcon(StandardPixmap which, const QStyleOption *option,
                                   const QWidget *widget) const
{
    const QIcon read = qtButtonPicture(which, option);
    return read.isNull() ? QProxyStyle::standardIcon(which, option, widget) : read;
}

int FocusRingStyle::pixelMetric(PixelMetric metric, const QStyleOption *option,
                                const QWidget *widget) const
{
    // The answer box's text and caret begin inside its ring, not under it.
    if (metric == PM_DefaultFrameWidth && m_ground == Ground::Window
        && qobject_cast<const QLineEdit *>(widget))
        return qMax(QProxyStyle::pixelMetric(metric, option, widget), 2 * lineWidth);
    return QProxyStyle::pixelMetric(metric, option, widget);
}

void FocusRingStyle::drawRing(QPainter *painter, const QRect &edge) const
{
    // Whole pixels, no blending: the ring looks the same over any background.
    const auto frame = [painter](const QRect &outer, const QColor &color) {
        const QRect inner = outer.adjusted(lineWidth, lineWidth, -lineWidth, -lineWidth);
        painter->fillRect(QRect(outer.left(), outer.top(), outer.width(), lineWidth), color);
        painter->fillRect(QRect(outer.left(), inner.bottom() + 1, outer.width(), lineWidth), color);
        painter->fillRect(QRect(outer.left(), inner.top(), lineWidth, inner.height()), color);
        painter->fillRect(QRect(inner.right() + 1, inner.top(), lineWidth, inner.height()), color);
    };
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, false);
    if (m_ground == Ground::Box) {
        frame(edge, boxColor());
    } else {
        frame(edge, outerColor());
        frame(edge.adjusted(lineWidth, lineWidth, -lineWidth, -lineWidth), innerColor());
    }
    painter->restore();
}
