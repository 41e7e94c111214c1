#pragma once

#include <QColor>
#include <QImage>
#include <QList>
#include <QRegion>
#include <QWidget>

#include <functional>

// The window's client area with persistent drawing. What was drawn is kept as a record, each
// filled rectangle in device pixels with its colour, and painted straight into the window for
// the area that needs it: it survives expose and restore, and nothing window-sized is copied
// per frame. Setting the background colour clears everything drawn.
class Canvas : public QWidget
{
    Q_OBJECT

public:
    struct Fill
    {
        QRect rect; // device pixels
        QColor color;
    };

    explicit Canvas(QWidget *parent = nullptr);

    void setBackgroundColor(const QColor &color);
    QColor backgroundColor() const { return m_background; }

    // The client area in device pixels: the space drawing takes place in.
    QSize deviceSize() const;
    // Fills the rectangles in order, each over what lies under it. Whatever they cover entirely
    // is forgotten, so a full set of bands over the previous one does not add to the record.
    void fill(const QList<Fill> &fills);
    // The fills for an area of the given size in device pixels.
    using Layout = std::function<QList<Fill>(const QSize &area)>;
    // Fills what layout gives for the area now, and again for the new area whenever its size
    // changes, until the background colour is set or anything else is drawn: a background that
    // covers the whole area at any size, however late the window gets its final size.
    void fillFollowingSize(Layout layout);

    // What the area shows, in device pixels: the background colour and what was drawn over it.
    QImage renderDrawing() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void addFills(const QList<Fill> &fills);
    void paintDrawing(QPainter &painter, const QRect &deviceArea) const;
    QRect toDevice(const QRect &logical) const;
    static QRect scaled(const QRect &rect, qreal factor);

    QColor m_background;
    QList<Fill> m_drawn;
    // The union of m_drawn: the background shows only outside it.
    QRegion m_covered;
    Layout m_following;
    QSize m_followedArea;
};
