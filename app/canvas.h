#pragma once

#include <QColor>
#include <QImage>
#include <QList>
#include <QRegion>
#include <QWidget>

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

    // What the area shows, in device pixels: the background colour and what was drawn over it.
    QImage renderDrawing() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void paintDrawing(QPainter &painter, const QRect &deviceArea) const;
    QRect toDevice(const QRect &logical) const;
    static QRect scaled(const QRect &rect, qreal factor);

    QColor m_background;
    QList<Fill> m_drawn;
    // The union of m_drawn: the background shows only outside it.
    QRegion m_covered;
};
