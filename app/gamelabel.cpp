#include "app/gamelabel.h"

#include <QPainter>

GameLabel::GameLabel(QWidget *parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
}

void GameLabel::setAutoSize(bool autoSize)
{
    m_autoSize = autoSize;
    if (m_autoSize)
        fitToText();
}

// QLabel's own size hint is not the text's size (for a framed label it even comes out far too
// tall), so the label measures its text itself.
void GameLabel::fitToText()
{
    const QSize textSize = fontMetrics().size(0, text());
    const QMargins frame = contentsMargins();
    resize(textSize.width() + frame.left() + frame.right() + 2 * margin(),
           textSize.height() + frame.top() + frame.bottom() + 2 * margin());
}

// Drawn by hand: a QFrame box makes QLabel lay its text out lower than the top.
void GameLabel::setBorder(bool border)
{
    m_border = border;
    setContentsMargins(border ? QMargins(1, 1, 1, 1) : QMargins());
    if (m_autoSize)
        fitToText();
    update();
}

void GameLabel::paintEvent(QPaintEvent *event)
{
    QLabel::paintEvent(event);
    if (!m_border)
        return;
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void GameLabel::setText(const QString &text)
{
    if (text == QLabel::text())
        return;
    QLabel::setText(text);
    // QLabel itself tells screen readers that its name (the text) changed.
    if (m_autoSize)
        fitToText();
}
