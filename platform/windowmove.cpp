#include "platform/windowmove.h"

#include <QEvent>
#include <QWidget>

namespace {

// How often, and how far apart, the window is asked back while the manager keeps it away.
constexpr int askEveryMs = 200;
constexpr int mostAsks = 15;

} // namespace

WindowAnchor::WindowAnchor(QWidget *window)
    : QObject(window), m_window(window), m_home(window->geometry().topLeft())
{
    m_again.setSingleShot(true);
    m_again.setInterval(askEveryMs);
    connect(&m_again, &QTimer::timeout, this, [this] {
        if (isAway() && ++m_asked < mostAsks) {
            WindowMoves::putAt(m_window, m_home);
            m_again.start();
        }
    });
    window->installEventFilter(this);
    WindowMoves::watchFrame(window, this, [this](QPoint by) { framePushed(by); });
}

bool WindowAnchor::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window && event->type() == QEvent::Move)
        seen();
    return QObject::eventFilter(watched, event);
}

// The window or its frame moved.
void WindowAnchor::seen()
{
    if (!isAway())
        return;
    // Stopped at its first step, a drag hardly moves the window.
    WindowMoves::stop(m_window);
    m_asked = 0;
    // Put back once the move has been delivered in full.
    if (m_checkPosted)
        return;
    m_checkPosted = true;
    QTimer::singleShot(0, this, [this] {
        m_checkPosted = false;
        if (isAway()) {
            WindowMoves::putAt(m_window, m_home);
            m_again.start();
        }
    });
}

// A maximized window that a manager moves as a whole (Fluxbox) goes back as far.
void WindowAnchor::framePushed(QPoint by)
{
    if (m_window->isVisible() && m_window->windowState() == Qt::WindowMaximized) {
        WindowMoves::stop(m_window);
        WindowMoves::putAt(m_window, WindowMoves::place(m_window) - by);
        return;
    }
    seen();
}

// Away from home in the normal state; maximized, minimized or full screen the manager places it.
bool WindowAnchor::isAway() const
{
    return m_window->isVisible() && m_window->windowState() == Qt::WindowNoState
            && WindowMoves::place(m_window) != m_home;
}
