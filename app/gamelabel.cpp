#include "app/gamelabel.h"

#include <QAccessible>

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

// QLabel's own size hint for a framed label with an alignment comes out half as wide and far too
// tall, so the label measures its text itself.
void GameLabel::fitToText()
{
    const QSize textSize = fontMetrics().size(0, text());
    const QMargins frame = contentsMargins();
    resize(textSize.width() + frame.left() + frame.right() + 2 * margin(),
           textSize.height() + frame.top() + frame.bottom() + 2 * margin());
}

void GameLabel::setText(const QString &text)
{
    if (text == QLabel::text())
        return;
    QLabel::setText(text);
    if (m_autoSize)
        fitToText();
    // Screen readers hear the verdict and the counters change.
    QAccessibleEvent event(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&event);
}
