#pragma once

#include <QLabel>

#include <memory>
#include <vector>

class QPainter;
class QTextLayout;

// A label of the game window. However its text is set (QLabel::setText on it directly, through
// a QLabel pointer, or through Qt's meta-object system), an auto-sizing label fits itself to the
// new text at once, as the counters and names grow, and a growing label widens or wraps. A text
// that would run over another control goes onto more lines, and in a smaller face when even
// those do not fit; while it fits, the label keeps its design face and size.
class GameLabel : public QLabel
{
    Q_OBJECT

public:
    explicit GameLabel(QWidget *parent = nullptr);
    ~GameLabel() override;

    void setAutoSize(bool autoSize);

    // Keeps the label's present size as its least one, and lets a text too long for it show
    // whole: the label widens to the right as far as its parent's right edge, and beyond that
    // the text goes onto more lines (between words where it can), the label growing downwards
    // as far as the first control below it, and no further: there the face gets smaller. An
    // auto-sizing label keeps to its text's size instead, and a text too long for the window
    // goes onto more lines in the same room.
    void setGrowing(bool growing);
    bool isGrowing() const { return m_growing; }

    // The largest box an auto-sizing label may take; an invalid size sets no bound. A text wider
    // than the room goes onto lines as wide as the room, and in a smaller face when the lines
    // are more than its height holds.
    void setRoom(const QSize &room);
    // The label's box for its text on one line in its design face. Of a text longer than any
    // window shows (a damaged record file may hold megabytes) only what can be shown is
    // measured.
    QSize naturalSize() const;
    // The box's height for one line of the design face.
    int oneLineHeight() const;
    // The face set on the label, which it shows while its text fits.
    QFont designFont() const { return m_designFont; }

    // A single-line border in the text's colour.
    void setBorder(bool border);
    bool hasBorder() const { return m_border; }

    // Fits the label to its text if that changed since it was last fitted, or always.
    void fit(bool always = false);

signals:
    // After each fit: its size or face may have changed.
    void fitted();

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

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
    void drawBorder(QPainter &painter) const;
    const QString &measuredText() const;
    void layOutPieces(const QFont &font, int dpi);
    void addPiece(const QFont &font, const QRect &rect, const QString &line,
                  Qt::LayoutDirection direction);
    QSize textBoxSize(const QSize &textSize) const;
    void fitToText();
    void growToText();
    int roomBelow(int width) const;
    // Puts the text into a box width wide and at most height high: on one line or on several, in
    // the design face or the largest smaller one that fits. Returns the box's height.
    int fitInto(int width, int height, int leastHeight);
    void showFace(const QFont &font);
    QStringList wrappedLines(int width, qsizetype most) const;
    QStringList wrappedLines(int width, const QFont &font, qsizetype most) const;

    bool m_autoSize = false;
    bool m_growing = false;
    bool m_border = false;
    bool m_wrapped = false;
    QSize m_leastSize;
    QSize m_room;
    QFont m_designFont;
    bool m_showingFace = false;
    QString m_fittedText;
    // The part of the text that can be shown, measured in its stead, and the text it is of.
    mutable QString m_measuredFor;
    mutable QString m_measured;

    // What the pieces were laid out for.
    QString m_piecesText;
    QFont m_piecesFont;
    int m_piecesDpi = 0;
    QRect m_piecesBox;
    int m_piecesAlignment = 0;
    bool m_piecesWrapped = false;
    std::vector<TextPiece> m_pieces;
};
