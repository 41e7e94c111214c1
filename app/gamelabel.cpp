#include "app/gamelabel.h"

#include <QLayout>
#include <QPainter>
#include <QTextLayout>

#include <cmath>
#include <limits>

namespace {

// How much of a paragraph is laid out first when only its first lines are wanted: more than a
// line of the smallest face holds across a 4K screen. A record file may hold a megabyte.
constexpr qsizetype longestLook = 4096;

// Of a text, what a window can show, measured as QFontMetrics::size(0, text) measures it: of a
// line longer than longestLook characters its beginning, wider than any screen already, and of
// more lines than any screen holds the first ones. A short text is itself.
QString shownPart(const QString &text)
{
    if (text.size() <= longestLook)
        return text;
    constexpr qsizetype mostLines = 1024;
    QString part;
    qsizetype lines = 0;
    for (qsizetype start = 0; lines < mostLines; ++lines) {
        const qsizetype end = text.indexOf(u'\n', start);
        const qsizetype length = (end < 0 ? text.size() : end) - start;
        if (lines > 0)
            part += u'\n';
        part += QStringView(text).mid(start, qMin(length, longestLook));
        if (end < 0)
            break;
        start = end + 1;
    }
    return part;
}

// QLabel tells nobody when its text changes, but it asks its parent's layout to look again,
// through a call that is virtual: this layout, which places nothing, passes that on to the
// labels, and the parent's resize too, which a growing label follows.
class TextWatch : public QLayout
{
public:
    explicit TextWatch(QWidget *parent) : QLayout(parent)
    {
        setContentsMargins(0, 0, 0, 0);
        setSizeConstraint(QLayout::SetNoConstraint);
    }

    // Nothing to lay out again: no request to the window for a layout pass.
    void invalidate() override { fitLabels(false); }
    void setGeometry(const QRect &rect) override
    {
        QLayout::setGeometry(rect);
        fitLabels(true);
    }

    void addItem(QLayoutItem *) override { }
    QLayoutItem *itemAt(int) const override { return nullptr; }
    QLayoutItem *takeAt(int) override { return nullptr; }
    int count() const override { return 0; }
    QSize sizeHint() const override { return {}; }

private:
    void fitLabels(bool resized)
    {
        QWidget *parent = parentWidget();
        if (!parent)
            return;
        for (QObject *child : parent->children()) {
            if (auto *label = qobject_cast<GameLabel *>(child))
                label->fit(resized && label->isGrowing());
        }
    }
};

} // namespace

GameLabel::GameLabel(QWidget *parent) : QLabel(parent), m_designFont(font())
{
    setTextFormat(Qt::PlainText);
    if (parent && !parent->layout())
        new TextWatch(parent);
}

GameLabel::~GameLabel() = default;

void GameLabel::setAutoSize(bool autoSize)
{
    m_autoSize = autoSize;
    fit(true);
}

void GameLabel::setGrowing(bool growing)
{
    m_growing = growing;
    m_leastSize = size();
    fit(true);
}

void GameLabel::fit(bool always)
{
    if (!always && text() == m_fittedText)
        return;
    m_fittedText = text();
    if (m_autoSize)
        fitToText();
    else if (m_growing)
        growToText();
    emit fitted();
}

void GameLabel::setRoom(const QSize &room)
{
    if (room == m_room)
        return;
    m_room = room;
    fit(true);
}

QSize GameLabel::textBoxSize(const QSize &textSize) const
{
    const QMargins frame = contentsMargins();
    return {textSize.width() + frame.left() + frame.right() + 2 * margin(),
            textSize.height() + frame.top() + frame.bottom() + 2 * margin()};
}

QSize GameLabel::naturalSize() const
{
    return textBoxSize(QFontMetrics(m_designFont).size(0, measuredText()));
}

const QString &GameLabel::measuredText() const
{
    const QString now = text();
    if (now.constData() != m_measuredFor.constData() || now.size() != m_measuredFor.size()) {
        m_measuredFor = now;
        m_measured = shownPart(now);
    }
    return m_measured;
}

int GameLabel::oneLineHeight() const
{
    return textBoxSize({0, QFontMetrics(m_designFont).height()}).height();
}

void GameLabel::changeEvent(QEvent *event)
{
    // A face set from outside is the new design face; the smaller ones are the label's own.
    if (event->type() == QEvent::FontChange && !m_showingFace)
        m_designFont = font();
    QLabel::changeEvent(event);
}

void GameLabel::showFace(const QFont &face)
{
    if (face == font())
        return;
    m_showingFace = true;
    setFont(face);
    m_showingFace = false;
}

// QLabel's own size hint is not the text's size (for a framed label it even comes out far too
// tall), so the label measures its text itself.
void GameLabel::fitToText()
{
    const QSize natural = naturalSize();
    QSize room = m_room;
    // A growing label's room is what the window leaves it, to the right and down to the next
    // control.
    if (!room.isValid() && m_growing && parentWidget()) {
        const int width = parentWidget()->width() - x();
        room = QSize(width, qMax(roomBelow(width), oneLineHeight()));
    }
    m_wrapped = false;
    if (!room.isValid() || natural.width() <= room.width()) {
        showFace(m_designFont);
        resize(natural);
    } else {
        const int height = fitInto(room.width(), room.height(), 0);
        resize(m_wrapped ? room.width() : textBoxSize(fontMetrics().size(0, measuredText())).width(),
               height);
    }
    update();
}

void GameLabel::growToText()
{
    const QSize oneLine = naturalSize();
    const int room = parentWidget() ? parentWidget()->width() - x() : oneLine.width();
    m_wrapped = false;
    showFace(m_designFont);
    if (oneLine.width() <= m_leastSize.width()) {
        resize(m_leastSize);
    } else if (oneLine.width() <= room) {
        resize(oneLine.width(), m_leastSize.height());
    } else {
        const int width = qMax(room, m_leastSize.width());
        const int below = qMax(roomBelow(width), m_leastSize.height());
        resize(width, fitInto(width, below, m_leastSize.height()));
    }
    update();
}

// How far the label may reach down from its top, width wide, before it meets a control below
// its least box; the parent's bottom edge when none is there.
int GameLabel::roomBelow(int width) const
{
    const QWidget *parent = parentWidget();
    if (!parent)
        return QWIDGETSIZE_MAX;
    const int leastBottom = y() + (m_autoSize ? oneLineHeight() : m_leastSize.height());
    int bottom = parent->height();
    for (const QObject *child : parent->children()) {
        const auto *other = qobject_cast<const QWidget *>(child);
        if (!other || other == this || other->isHidden() || other->geometry().isEmpty())
            continue;
        const QRect shown = other->geometry();
        if (shown.top() >= leastBottom && shown.left() < x() + width && shown.right() >= x())
            bottom = qMin(bottom, shown.top());
    }
    return bottom - y();
}

int GameLabel::fitInto(int width, int height, int leastHeight)
{
    const QSize border = textBoxSize({0, 0});
    // A line end after the last line shows nothing and takes no room.
    QString shown = text();
    while (shown.endsWith(u'\n') || shown.endsWith(u'\r'))
        shown.chop(1);
    const auto boxHeight = [&](const QFont &face, qsizetype lines) {
        return qMax(leastHeight, border.height() + int(lines) * QFontMetrics(face).lineSpacing());
    };
    const auto linesIn = [&](const QFont &face, int room) {
        return qMax(0, room - border.height()) / qMax(1, QFontMetrics(face).lineSpacing());
    };
    const QString measured = shownPart(shown);
    // More lines than the part that can be shown holds would not fit either.
    const qsizetype lineEnds = measured.count(u'\n');
    QFont face = m_designFont;
    const qreal designPoints = m_designFont.pointSizeF();
    const int designWidth = QFontMetrics(m_designFont).size(0, measured).width();
    // Half a point at a time, down to a third of the design face: smaller than that nobody reads.
    for (qreal points = designPoints; points >= designPoints / 3; points -= 0.5) {
        face.setPointSizeF(points);
        // A text wider than all the lines the room holds cannot go into them, however broken:
        // a face that small makes it narrower in proportion, and a fifth less than that allows
        // for hinting and the blanks a break drops. Settled so, a long name is laid out only in
        // the faces it may fit in.
        const int lineWidth = width - border.width();
        if (designWidth * points / designPoints * 0.8 > double(linesIn(face, height)) * lineWidth)
            continue;
        const QFontMetrics metrics(face);
        if (metrics.size(0, measured).width() + border.width() <= width
            && boxHeight(face, lineEnds + 1) <= height) {
            m_wrapped = false;
            showFace(face);
            return boxHeight(face, lineEnds + 1);
        }
        const qsizetype lines = wrappedLines(lineWidth, face, linesIn(face, height)).size();
        if (boxHeight(face, lines) <= height) {
            m_wrapped = lines > 1;
            showFace(face);
            return boxHeight(face, lines);
        }
    }
    // The smallest face, on as many lines as it takes; none is laid out below the window's
    // bottom, where it would never be seen.
    m_wrapped = true;
    showFace(face);
    const qsizetype reach = parentWidget() ? linesIn(face, parentWidget()->height() - y()) + 1
                                           : std::numeric_limits<qsizetype>::max() - 1;
    return boxHeight(face, wrappedLines(width - border.width(), face, reach).size());
}

QStringList GameLabel::wrappedLines(int width, qsizetype most) const
{
    return wrappedLines(width, font(), most);
}

// The text broken into lines no wider than width: at its own line ends, and between words,
// unless breaking inside a word that is longer than a line takes fewer lines. A line end after
// the last line adds none. Only the first most lines are wanted: one more says that there are
// more, and a long paragraph is laid out by its beginning only, as far as those lines reach.
QStringList GameLabel::wrappedLines(int width, const QFont &face, qsizetype most) const
{
    QString shown = text();
    while (shown.endsWith(u'\n') || shown.endsWith(u'\r'))
        shown.chop(1);
    // Each line holds fewer than longestLook characters, so the lines wanted, and the two more,
    // lie in the text's beginning: of a name that may be megabytes long only that is looked at.
    if (most < shown.size() / longestLook)
        shown.truncate((most + 3) * longestLook);
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    struct Broken
    {
        QStringList lines;
        qsizetype reached = 0; // how much of the paragraph the lines hold
    };
    // A slanted face's last letter reaches past its advance: the lines leave room for it.
    width -= qMax(0, -QFontMetrics(face).minRightBearing());
    const auto lines = [width, &face](const QString &paragraph, QTextOption::WrapMode mode,
                                      qsizetype enough) {
        QTextLayout layout(paragraph, face);
        QTextOption option;
        option.setWrapMode(mode);
        layout.setTextOption(option);
        Broken broken;
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid() && broken.lines.size() < enough;
             line = layout.createLine()) {
            line.setLineWidth(width);
            broken.lines << paragraph.mid(line.textStart(), line.textLength()).trimmed();
            broken.reached = line.textStart() + line.textLength();
        }
        layout.endLayout();
        if (broken.lines.isEmpty())
            broken.lines << QString();
        return broken;
    };
    QStringList all;
    for (const QString &paragraph : shown.split(u'\n')) {
        // Two lines past the wanted ones, so that where the beginning was cut moves none of them.
        const qsizetype enough = most - all.size() + 2;
        qsizetype length = qMin(paragraph.size(), qsizetype(longestLook));
        QStringList chosen;
        for (;;) {
            const bool whole = length == paragraph.size();
            const QString part = whole ? paragraph : paragraph.left(length);
            const Broken betweenWords
                    = lines(part, QTextOption::WrapAtWordBoundaryOrAnywhere, enough);
            const Broken anywhere = lines(part, QTextOption::WrapAnywhere, enough);
            const bool cut = betweenWords.lines.size() >= enough && anywhere.lines.size() >= enough;
            // Cut short, the way that holds more of the paragraph in its lines takes fewer.
            const bool anywhereFewer = cut ? anywhere.reached > betweenWords.reached
                                           : anywhere.lines.size() < betweenWords.lines.size();
            chosen = anywhereFewer ? anywhere.lines : betweenWords.lines;
            if (whole || cut)
                break;
            length = qMin(paragraph.size(), length * 4);
        }
        all << chosen;
        if (all.size() > most) {
            all.resize(most + 1);
            break;
        }
    }
    return all;
}

// Drawn by hand: a QFrame box makes QLabel lay its text out lower than the top.
void GameLabel::setBorder(bool border)
{
    m_border = border;
    setContentsMargins(border ? QMargins(1, 1, 1, 1) : QMargins());
    fit(true);
    update();
}

// A label paints again whenever the background behind it changes, which is every answer; the
// painter would shape its text anew each time. The text is laid out once instead, and drawn as
// the painter draws it, pixel for pixel. Whatever that drawing does not cover is left to QLabel.
bool GameLabel::paintsTextItself() const
{
    const Qt::Alignment horizontal = alignment() & Qt::AlignHorizontal_Mask;
    if ((alignment() & Qt::AlignVertical_Mask) != Qt::AlignTop
        || (horizontal != Qt::AlignLeft && horizontal != Qt::AlignHCenter))
        return false;
    const QFont shown = font();
    if (shown.underline() || shown.strikeOut() || shown.overline())
        return false;
    // Line breaks, tabs and the length variants' separator are laid out otherwise.
    const QString shownText = text();
    // Of a wrapped text only its beginning is drawn.
    for (const QChar c : m_wrapped ? measuredText() : shownText) {
        if (c == u'\t' || c == u'\r' || c == u'\n' || c == QChar(0x9c) || c == QChar::LineSeparator
            || c == QChar::ParagraphSeparator)
            return false;
    }
    if (m_wrapped)
        return true;
    return textFormat() == Qt::PlainText && pixmap().isNull() && !wordWrap() && isEnabled()
            && frameWidth() == 0 && indent() <= 0 && !shownText.isRightToLeft();
}

void GameLabel::layOutPieces(const QFont &font, int dpi)
{
    const QRect box
            = contentsRect().marginsRemoved(QMargins(margin(), margin(), margin(), margin()));
    if (text() == m_piecesText && font == m_piecesFont && dpi == m_piecesDpi && box == m_piecesBox
        && int(alignment()) == m_piecesAlignment && m_wrapped == m_piecesWrapped)
        return;
    m_piecesText = text();
    m_piecesFont = font;
    m_piecesDpi = dpi;
    m_piecesBox = box;
    m_piecesAlignment = int(alignment());
    m_piecesWrapped = m_wrapped;
    m_pieces.clear();
    if (!m_wrapped) {
        addPiece(font, box, text(), Qt::LeftToRight);
        return;
    }
    const int lineHeight = QFontMetrics(font).lineSpacing();
    int top = box.top();
    for (const QString &line : wrappedLines(box.width(), box.height() / lineHeight + 1)) {
        addPiece(font, QRect(box.left(), top, box.width(), lineHeight), line, layoutDirection());
        top += lineHeight;
    }
}

// One line as the painter lays it out for drawText in a rectangle, top-aligned, left or centred,
// in the text's own direction, never wrapped.
void GameLabel::addPiece(const QFont &font, const QRect &rect, const QString &line,
                         Qt::LayoutDirection direction)
{
    if (line.isEmpty())
        return;
    TextPiece piece;
    piece.layout = std::make_unique<QTextLayout>(line, font);
    QTextOption option = piece.layout->textOption();
    option.setTextDirection(direction);
    option.setAlignment(Qt::AlignLeft);
    option.setFlags(option.flags() | QTextOption::IncludeTrailingSpaces);
    piece.layout->setTextOption(option);
    piece.layout->setCacheEnabled(true);
    piece.layout->beginLayout();
    QTextLine laidOut = piece.layout->createLine();
    laidOut.setLineWidth(0x01000000);
    laidOut.setPosition(QPointF(0, 0));
    piece.layout->endLayout();

    const QRectF room(rect);
    const qreal width = laidOut.naturalTextWidth();
    const qreal height = laidOut.ascent() + laidOut.descent();
    const bool centred = alignment() & Qt::AlignHCenter;
    const QRectF bounds(room.x() + (centred ? (room.width() - width) / 2 : 0), room.y(), width,
                        height);
    piece.clipped = !room.contains(bounds);
    piece.clip = rect;
    piece.origin = QPointF(
            room.x() + (centred ? (room.width() - laidOut.horizontalAdvance()) / 2 : 0), room.y());
    m_pieces.push_back(std::move(piece));
}

void GameLabel::paintEvent(QPaintEvent *event)
{
    // QLabel breaks lines between words only; a long name may have none, so a wrapped label
    // always draws its lines itself.
    if (paintsTextItself()) {
        QPainter painter(this);
        layOutPieces(painter.font(), painter.device()->logicalDpiY());
        painter.setPen(QPen(palette().brush(foregroundRole()), painter.pen().widthF()));
        for (const TextPiece &piece : m_pieces) {
            if (piece.clipped) {
                painter.save();
                painter.setClipRect(QRectF(piece.clip), Qt::IntersectClip);
            }
            piece.layout->lineAt(0).draw(&painter, piece.origin);
            if (piece.clipped)
                painter.restore();
        }
        drawBorder(painter);
    } else if (m_wrapped) {
        QPainter painter(this);
        painter.setPen(palette().color(QPalette::WindowText));
        painter.setFont(font());
        const QRect box
                = contentsRect().marginsRemoved(QMargins(margin(), margin(), margin(), margin()));
        const int lineHeight = fontMetrics().lineSpacing();
        int top = box.top();
        for (const QString &line : wrappedLines(box.width(), box.height() / lineHeight + 1)) {
            painter.drawText(QRect(box.left(), top, box.width(), lineHeight),
                             int(alignment() & Qt::AlignHorizontal_Mask) | Qt::AlignTop, line);
            top += lineHeight;
        }
        drawBorder(painter);
    } else {
        QLabel::paintEvent(event);
        if (m_border) {
            QPainter painter(this);
            drawBorder(painter);
        }
    }
}

void GameLabel::drawBorder(QPainter &painter) const
{
    if (!m_border)
        return;
    const QColor color = palette().color(QPalette::WindowText);
    const QTransform toDevice = painter.deviceTransform();
    // Where the painter maps pixels one to one, the line along the edge is the outermost pixel
    // all round: four fills draw it for a fraction of a stroked rectangle's work, and the
    // bordered labels are a good part of what each new question draws. Scaled, the line is
    // the pen's.
    const int w = width();
    const int h = height();
    if (toDevice.type() <= QTransform::TxTranslate && toDevice.dx() == std::floor(toDevice.dx())
        && toDevice.dy() == std::floor(toDevice.dy()) && w > 1 && h > 1) {
        painter.fillRect(QRect(0, 0, w, 1), color);
        painter.fillRect(QRect(0, h - 1, w, 1), color);
        painter.fillRect(QRect(0, 1, 1, h - 2), color);
        painter.fillRect(QRect(w - 1, 1, 1, h - 2), color);
        return;
    }
    painter.setPen(color);
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}
