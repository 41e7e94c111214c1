#pragma once

#include <QColor>
#include <QImage>
#include <QWidget>

// The window's client area with persistent drawing: everything drawn goes into an off-screen
// image in device pixels, and painting just copies it. Setting the background colour clears the
// image to that colour.
class Canvas : public QWidget
{
    Q_OBJECT

public:
    explicit Canvas(QWidget *parent = nullptr);

    void setBackgroundColor(const QColor &color);
    QColor backgroundColor() const { return m_background; }

    // The persistent image, in device pixels.
    const QImage &image() const { return m_image; }
    // For drawing: first fitted to the widget's current size.
    QImage &image()
    {
        fitImage();
        return m_image;
    }
    // Call after drawing into image(): the window repaints from it.
    void imageChanged();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void fitImage();

    QImage m_image;
    QColor m_background;
};
