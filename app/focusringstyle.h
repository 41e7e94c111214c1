#pragma once

#include <QProxyStyle>

// The application's style, with a focus mark that a child sees at a glance, each of its lines
// two pixels wide. On the game window, where the dark bands or black lie behind a control, a
// light line along the control's edge and a dark one inside it, against its face: on the
// buttons where the style draws its own ring (the focus came from the keyboard), on the answer
// box whenever it has the focus. In the boxes, on their light ground, a dark line along the
// button's edge. The pictures of the boxes' buttons and of the menu bar's arrow are the style's
// own, read the short way (qtbuttonpictures.h). Everything else is the style's.
class FocusRingStyle : public QProxyStyle
{
    Q_OBJECT

public:
    // What lies around the controls: the game window's bands, or a box's plain ground.
    enum class Ground { Window, Box };

    // The style belongs to owner, the control that shows it; nullptr for the application's own.
    explicit FocusRingStyle(QObject *owner, Ground ground = Ground::Window);

    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget = nullptr) const override;
    QIcon standardIcon(StandardPixmap which, const QStyleOption *option = nullptr,
                       const QWidget *widget = nullptr) const override;
    int pixelMetric(PixelMetric metric, const QStyleOption *option = nullptr,
                    const QWidget *widget = nullptr) const override;

    static constexpr int lineWidth = 2;
    static QColor outerColor() { return {255, 255, 255}; }
    static QColor innerColor() { return {0, 0, 0}; }
    static QColor boxColor() { return {0, 0, 0}; }

private:
    void drawRing(QPainter *painter, const QRect &edge) const;

    Ground m_ground;
};
