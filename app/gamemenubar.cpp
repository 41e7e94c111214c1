/*
 * Lets the base class fill in the entry first, then adds the sunken state only where it is both
 * selected and enabled.
 */
#include "app/gamemenubar.h"

#include <QStyleOptionMenuItem>

GameMenuBar::GameMenuBar(QWidget *parent) : QMenuBar(parent) { }

void GameMenuBar::initStyleOption(QStyleOptionMenuItem *option, const QAction *action) const
{
    QMenuBar::initStyleOption(option, action);
    // Lit as an open entry is.
    if ((option->state & QStyle::State_Selected) && (option->state & QStyle::State_Enabled))
        option->state |= QStyle::State_Sunken;
}
