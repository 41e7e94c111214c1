/*
 * Replaces the focus frame of buttons with two nested rectangles of plain fills, and hands every
 * other primitive to the base style.
 */
#include "app/focusringstyle.h"

#include <QAbstractButton>
#include <QApplication>
#include <QPainter>
#include <QStyleOption>

// Made from the style's name, because a QProxyStyle takes ownership of a style object passed to
// it.
FocusRingStyle::FocusRingStyle(QObject *owner) : QProxyStyle(QApplication::style()->name())
{
    setParent(owner);
}

void FocusRingStyle::drawPrimitive(PrimitiveElement element, const QStyleOption *option,
                                   QPainter *painter, const QWidget *widget) const
{
    // The cast also fails for a null widget, so widget can be used below.
    if (element != PE_FrameFocusRect || !qobject_cast<const QAbstractButton *>(widget)) {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        return;
    }
    if (!(option->state & State_KeyboardFocusChange))
        return;
    // Whole pixels, no blending: the ring looks the same over any background.
    const auto frame = [painter](const QRect &outer, const QColor &color) {
        // An outer rectangle of 40 by 20 leaves an inner one of 36 by 16. The side strips take the
        // inner height, so no corner is filled twice.
        const QRect inner = outer.adjusted(lineWidth, lineWidth, -lineWidth, -lineWidth);
        painter->fillRect(QRect(outer.left(), outer.top(), outer.width(), lineWidth), color);
        painter->fillRect(QRect(outer.left(), inner.bottom() + 1, outer.width(), lineWidth), color);
        painter->fillRect(QRect(outer.left(), inner.top(), lineWidth, inner.height()), color);
        painter->fillRect(QRect(inner.right() + 1, inner.top(), lineWidth, inner.height()), color);
    };
    // The ring follows the whole button, not the smaller rectangle in the option.
    const QRect edge = widget->rect();
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, false);
    frame(edge, outerColor());
    frame(edge.adjusted(lineWidth, lineWidth, -lineWidth, -lineWidth), innerColor());
    painter->restore();
}
