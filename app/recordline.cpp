#include "app/recordline.h"

#include "app/gamelabel.h"

#include <QEvent>
#include <QFontMetrics>

#include <algorithm>

RecordLine::RecordLine(GameLabel *recordIs, GameLabel *name, GameLabel *withPoints,
                       GameLabel *points)
    : QObject(name->parentWidget()), m_recordIs(recordIs), m_name(name), m_withPoints(withPoints),
      m_points(points), m_recordIsHome(recordIs->pos()), m_nameHome(name->pos()),
      m_withPointsHome(withPoints->pos()), m_pointsHome(points->pos())
{
    for (GameLabel *label : {name, withPoints, points})
        connect(label, &GameLabel::fitted, this, &RecordLine::layOut);
    name->parentWidget()->installEventFilter(this);
    layOut();
}

bool RecordLine::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Resize && watched == m_name->parentWidget())
        layOut();
    return QObject::eventFilter(watched, event);
}

// Where the line's top goes: its design place, or higher where the window ends before the line
// does and lifting it clear of the controls above shows it whole.
int RecordLine::lineTop() const
{
    const QWidget *parent = m_name->parentWidget();
    // One line of text: the points' line end, shown as read, adds an empty one below.
    const int height = std::max({m_withPoints->oneLineHeight(), m_points->oneLineHeight(),
                                 m_name->oneLineHeight()});
    const int designTop = m_nameHome.y();
    int ceiling = 0;
    for (const QObject *child : parent->children()) {
        const auto *other = qobject_cast<const QWidget *>(child);
        if (!other || other->isHidden() || other->geometry().isEmpty() || other == m_recordIs
            || other == m_name || other == m_withPoints || other == m_points
            || other->y() >= designTop)
            continue;
        ceiling = qMax(ceiling, other->geometry().bottom() + 1);
    }
    const int whole = parent->height() - height;
    // A window too short for the line even so keeps it at its place.
    return whole >= ceiling ? qMin(designTop, whole) : designTop;
}

void RecordLine::layOut()
{
    if (m_layingOut)
        return;
    m_layingOut = true;
    const int right = m_name->parentWidget()->width();
    const int bottom = m_name->parentWidget()->height();
    const int top = lineTop();
    const int lift = top - m_nameHome.y();
    m_recordIs->move(m_recordIsHome.x(), m_recordIsHome.y() + lift);
    // A space of the line's face between one label and the next.
    const int gap = QFontMetrics(m_withPoints->font()).horizontalAdvance(u' ');
    const int nameLeft = m_nameHome.x();
    const int withWidth = m_withPoints->width();
    const int pointsWidth = m_points->naturalSize().width();
    const auto follow = [&](int nameRight) {
        const int withLeft = qMax(m_withPointsHome.x(), nameRight + gap);
        m_withPoints->move(withLeft, m_withPointsHome.y() + lift);
        m_points->move(qMax(m_pointsHome.x(), withLeft + withWidth + gap),
                       m_pointsHome.y() + lift);
    };

    const int nameWidth = m_name->naturalSize().width();
    const int oneLineEnd = qMax(m_pointsHome.x(),
                                qMax(m_withPointsHome.x(), nameLeft + nameWidth + gap) + withWidth
                                        + gap)
            + pointsWidth;
    // A smaller face sits on the line's baseline, its top that much lower.
    const int designAscent = QFontMetrics(m_name->designFont()).ascent();
    const auto onBaseline = [&] {
        return top + designAscent - QFontMetrics(m_name->font()).ascent();
    };
    if (nameLeft + nameWidth + gap <= m_withPointsHome.x() || oneLineEnd <= right) {
        // On one line in its design face: the name fits, or the window is wide enough.
        m_name->setRoom(QSize());
        m_name->move(nameLeft, top);
    } else {
        // The room the window leaves the name, never less than the design gives it.
        const int designRoom = m_withPointsHome.x() - gap - nameLeft;
        const int room = qMax(designRoom, right - nameLeft - gap - withWidth - gap - pointsWidth);
        m_name->setRoom(QSize(room, qMax(bottom - top, m_name->oneLineHeight())));
        // One line in a smaller face goes down onto the baseline, which it reaches no lower
        // than the design face would; lines below lines begin at the line's top.
        const bool oneLine = m_name->height() < 2 * QFontMetrics(m_name->font()).lineSpacing();
        m_name->move(nameLeft, oneLine ? onBaseline() : top);
    }
    follow(m_name->x() + m_name->width());
    m_layingOut = false;
}
