#pragma once

#include <QProxyStyle>

// The application's style, with a focus ring on buttons that a child sees at a glance: a light
// line along the button's edge, where the window's dark bands or black lie behind it, and a dark
// one inside it, against the button's face; each two pixels wide, drawn only where the style
// draws its own ring (the focus came from the keyboard). Everything else is the style's.
class FocusRingStyle : public QProxyStyle
{
    Q_OBJECT

public:
    // The style belongs to owner, the button that shows it.
    explicit FocusRingStyle(QObject *owner);

    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget = nullptr) const override;

    static constexpr int lineWidth = 2;
    static QColor outerColor() { return {255, 255, 255}; }
    static QColor innerColor() { return {0, 0, 0}; }
};
