#include "platform/windowmove.h"

#include "platform/winapi_win.h"

#include <QWidget>

bool forbidWindowMove(quintptr nativeWindow)
{
    return nativeWindow && removeMoveCommand(reinterpret_cast<void *>(nativeWindow));
}

// Windows tells the window of every step of a move, and without Move in its system menu offers
// the player none to stop.
void WindowMoves::watchFrame(QWidget *, QObject *, std::function<void(QPoint)>) { }

QPoint WindowMoves::place(const QWidget *window)
{
    return window->geometry().topLeft();
}

void WindowMoves::putAt(QWidget *window, QPoint topLeft)
{
    window->setGeometry(QRect(topLeft, window->geometry().size()));
}

void WindowMoves::stop(const QWidget *) { }
