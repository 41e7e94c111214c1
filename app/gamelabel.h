#pragma once

#include <QLabel>

// A label of the game window. An auto-sizing label fits itself to its text whenever the text
// changes, as the counters and names grow.
class GameLabel : public QLabel
{
    Q_OBJECT

public:
    explicit GameLabel(QWidget *parent = nullptr);

    void setAutoSize(bool autoSize);
    bool autoSize() const { return m_autoSize; }

    void setText(const QString &text);

private:
    void fitToText();

    bool m_autoSize = false;
};
