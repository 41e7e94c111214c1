#pragma once

#include <QObject>
#include <QPoint>

class GameLabel;

// The bottom line: "Il record  è di ", the record holder's name, "con punti" and the record's
// points. While the name fits before "con punti", every label keeps its design place; a longer
// name moves "con punti" and the points to the right, and where the window ends first, the name
// goes onto more lines, or into a smaller face, in the room left to it: nothing is drawn over
// anything. Only the places and the name's box change, never a text.
class RecordLine : public QObject
{
    Q_OBJECT

public:
    // The labels at their design places, on the same parent.
    RecordLine(GameLabel *name, GameLabel *withPoints, GameLabel *points);

    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void layOut();

    GameLabel *m_name;
    GameLabel *m_withPoints;
    GameLabel *m_points;
    QPoint m_withPointsHome;
    QPoint m_pointsHome;
    bool m_layingOut = false;
};
