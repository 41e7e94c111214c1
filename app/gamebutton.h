#pragma once

#include <QImage>
#include <QList>
#include <QRegion>
#include <QToolButton>

#include <utility>
#include <vector>

class QStyleOptionToolButton;

// A button of the game window. It looks and behaves exactly as a QToolButton. The window paints
// it again over every new background, so each look it has shown is kept: the pixels the
// background does not show through are copied, and only the panel's edge, where it does, is
// drawn again. A look is kept only once a drawing of it off screen has matched the screen, and
// it is told apart from the others by everything QToolButton paints from.
class GameButton : public QToolButton
{
    Q_OBJECT

public:
    explicit GameButton(QWidget *parent = nullptr);

    // Whether the look the button has now is kept and copied when it paints; for tests.
    bool keepsLook();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    struct Look
    {
        QByteArray key;
        QImage pixels; // the whole button as on screen, in device pixels
        // The device pixels that the background does not show through, and the rest, in pieces
        // small enough that the raster engine fills each on this thread.
        QList<QRegion> solid;
        QList<QRegion> edge;
        bool usable = false;
    };

    QStyleOptionToolButton shownOption() const;
    QByteArray lookKey(const QStyleOptionToolButton &option, qreal ratio) const;
    Look *find(const QByteArray &key);
    void paintKept(const Look &look, const QStyleOptionToolButton &option, qreal ratio);
    void paintPanel(QPainter &painter, const QStyleOptionToolButton &option) const;
    QImage drawnOver(const QColor &background, const QStyleOptionToolButton &option,
                     QImage::Format format, bool panelOnly) const;
    void learn();

    std::vector<Look> m_looks; // the most recently used first
    // The last look painted that is not kept yet, with its pixels on screen.
    std::pair<QByteArray, QImage> m_pending;
    bool m_learnPosted = false;
};
