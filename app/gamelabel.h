#pragma once

#include <QLabel>

#include <memory>
#include <vector>

class QTextLayout;

// A label of the game window. However its text is set (QLabel::setText on it directly, through
// a QLabel pointer, or through Qt's meta-object system), an auto-sizing label fits itself to the
// new text at once, as the counters and names grow, and a growing label widens or wraps.
class GameLabel : public QLabel
{
    Q_OBJECT

public:
    explicit GameLabel(QWidget *parent = nullptr);
    ~GameLabel() override;

    void setAutoSize(bool autoSize);
    bool autoSize() const { return m_autoSize; }

    // Keeps the label's present size as its least one, and lets a text too long for it show
    // whole: the label widens to the right as far as its parent's right edge, and beyond that
    // the text goes onto more lines (between words where it can), the label growing downwards.
    void setGrowing(bool growing);
    bool isGrowing() const { return m_growing; }

    // A single-line border in the text's colour.
    void setBorder(bool border);
    bool hasBorder() const { return m_border; }

    // Fits the label to its text if that changed since it was last fitted, or always.
    void fit(bool always = false);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // A line of text laid out once, drawn as QPainter::drawText(rect, flags, text) draws it.
    struct TextPiece
    {
        std::unique_ptr<QTextLayout> layout;
        QPointF origin;
        QRect clip;
        bool clipped = false;
    };

    bool paintsTextItself() const;
    void layOutPieces(const QFont &font, int dpi);
    void addPiece(const QFont &font, const QRect &rect, const QString &line,
                  Qt::LayoutDirection direction);
    QSize textBoxSize(const QSize &textSize) const;
    void fitToText();
    void growToText();
    QStringList wrappedLines(int width) const;

    bool m_autoSize = false;
    bool m_growing = false;
    bool m_border = false;
    bool m_wrapped = false;
    QSize m_leastSize;
    QString m_fittedText;

    // What the pieces were laid out for.
    QString m_piecesText;
    QFont m_piecesFont;
    int m_piecesDpi = 0;
    QRect m_piecesBox;
    int m_piecesAlignment = 0;
    bool m_piecesWrapped = false;
    std::vector<TextPiece> m_pieces;
};
