#pragma once

#include <QObject>
#include <QPoint>
#include <QTimer>

#include <functional>

class QWidget;

// Tells the window system that the player may resize, minimize, maximize and close the window
// whose WId is nativeWindow, but not move it: on X11 the window's Motif hints without the move
// function, on Windows its system menu without Move. Call it before the window is shown; it keeps
// what the toolkit asked of the window otherwise. false where the system has no way to say it (no
// window manager, the offscreen platform, Wayland) or would take maximizing away with moving
// (Openbox); the system was then told nothing.
bool forbidWindowMove(quintptr nativeWindow);

// Keeps a top-level window at its place in the normal state, where the window system moves it
// all the same: a move is stopped as soon as the window is seen to leave its place, and the
// window is put back. A manager that turns the request down while its drag lasts is asked again
// until the window is back, for a few seconds at most.
class WindowAnchor : public QObject
{
    Q_OBJECT

public:
    // Keeps window at its present place, its home.
    explicit WindowAnchor(QWidget *window);

    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void seen();
    void framePushed(QPoint by);
    bool isAway() const;

    QWidget *m_window;
    QPoint m_home;
    QTimer m_again;
    int m_asked = 0;
    bool m_checkPosted = false;
};

// What each system does for the anchor (windowmove_unix.cpp, windowmove_win.cpp).
namespace WindowMoves {

// Calls moved whenever the window system moves the frame around the window without resizing it,
// with how far it went, while owner lives:
// a window manager may move the frame through a whole drag and tell the window only at its end,
// or never. Nothing where the toolkit's own move events are the whole story.
void watchFrame(QWidget *window, QObject *owner, std::function<void(QPoint by)> moved);
// The window's place on the screen as the window system has it now, in the toolkit's pixels.
QPoint place(const QWidget *window);
// Asks the window system to put the window at topLeft, whatever the toolkit takes its place for.
void putAt(QWidget *window, QPoint topLeft);
// Ends a move of the window that the window manager is carrying out for the player (a drag on
// its title, a modifier and a drag, a move chosen from its menu), where the manager takes such a
// request.
void stop(const QWidget *window);

} // namespace WindowMoves
