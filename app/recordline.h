#pragma once

#include <QObject>
#include <QPoint>

class GameLabel;

// The bottom line: "Il record  è di ", the record holder's name, "con punti" and the record's
// points. While the name fits before "con punti", every label keeps its design place; a longer
// name moves "con punti" and the points to the right, and where the window ends first, the name
// goes onto more lines, or into a smaller face, in the room left to it: nothing is drawn over
// anything. A window too short for the line at its design place lifts the whole line, as far as
// the controls above it allow, and a name on one line in a smaller face keeps the line's
// baseline. Only the places and the name's box change, never a text.
class RecordLine : public QObject
{
    Q_OBJECT

public:
    // The labels at their design places, on the same parent.
    RecordLine(GameLabel *recordIs, GameLabel *name, GameLabel *withPoints, GameLabel *points);

    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void layOut();
    int lineTop() const;

    GameLabel *m_recordIs;
    GameLabel *m_name;
    GameLabel *m_withPoints;
    GameLabel *m_points;
    QPoint m_recordIsHome;
    QPoint m_nameHome;
    QPoint m_withPointsHome;
    QPoint m_pointsHome;
    bool m_layingOut = false;
};
