#include "app/recordline.h"

#include "app/gamelabel.h"

#include <QEvent>
#include <QFontMetrics>

RecordLine::RecordLine(GameLabel *name, GameLabel *withPoints, GameLabel *points)
    : QObject(name->parentWidget()), m_name(name), m_withPoints(withPoints), m_points(points),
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

void RecordLine::layOut()
{
    if (m_layingOut)
        return;
    m_layingOut = true;
    const int right = m_name->parentWidget()->width();
    const int bottom = m_name->parentWidget()->height();
    // A space of the line's face between one label and the next.
    const int gap = QFontMetrics(m_withPoints->font()).horizontalAdvance(u' ');
    const int nameLeft = m_name->x();
    const int withWidth = m_withPoints->width();
    const int pointsWidth = m_points->naturalSize().width();
    const auto follow = [&](int nameRight) {
        const int withLeft = qMax(m_withPointsHome.x(), nameRight + gap);
        m_withPoints->move(withLeft, m_withPointsHome.y());
        m_points->move(qMax(m_pointsHome.x(), withLeft + withWidth + gap), m_pointsHome.y());
    };

    const int nameWidth = m_name->naturalSize().width();
    const int oneLineEnd = qMax(m_pointsHome.x(),
                                qMax(m_withPointsHome.x(), nameLeft + nameWidth + gap) + withWidth
                                        + gap)
            + pointsWidth;
    if (nameLeft + nameWidth + gap <= m_withPointsHome.x() || oneLineEnd <= right) {
        // On one line in its design face: the name fits, or the window is wide enough.
        m_name->setRoom(QSize());
    } else {
        // The room the window leaves the name, never less than the design gives it.
        const int designRoom = m_withPointsHome.x() - gap - nameLeft;
        const int room = qMax(designRoom, right - nameLeft - gap - withWidth - gap - pointsWidth);
        m_name->setRoom(QSize(room, qMax(bottom - m_name->y(), m_name->oneLineHeight())));
    }
    follow(m_name->x() + m_name->width());
    m_layingOut = false;
}
