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

    // A single-line border in the text's colour.
    void setBorder(bool border);
    bool hasBorder() const { return m_border; }

    void setText(const QString &text);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void fitToText();

    bool m_autoSize = false;
    bool m_border = false;
};
