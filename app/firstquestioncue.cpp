#include "app/firstquestioncue.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <QWindow>

FirstQuestionCue::FirstQuestionCue(QWidget *window) : QObject(window), m_window(window)
{
    m_window->installEventFilter(this);
}

void FirstQuestionCue::expect()
{
    m_pending = true;
    if (m_exposeWatched)
        m_exposeWatched->removeEventFilter(this);
    m_window->winId();
    m_exposeWatched = m_window->windowHandle();
    m_exposeWatched->installEventFilter(this);
}

void FirstQuestionCue::shown()
{
    QTimer::singleShot(0, this, [this] {
        if (m_pending && m_window->isActiveWindow())
            tell();
    });
}

void FirstQuestionCue::cancel()
{
    m_pending = false;
}

bool FirstQuestionCue::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window) {
        if (event->type() == QEvent::WindowActivate && m_pending) {
            // Once per load: boxes closing and coming back from another program activate it too.
            m_pending = false;
            // Queued, so that a resize the activation overtook (maximizing) lands first.
            QMetaObject::invokeMethod(this, &FirstQuestionCue::due, Qt::QueuedConnection);
        }
    } else if (watched == m_exposeWatched && event->type() == QEvent::Expose
               && static_cast<QWindow *>(watched)->isExposed()) {
        watched->removeEventFilter(this);
        m_exposeWatched = nullptr;
        // A window still at its normal size may be maximized yet: it waits for the activation,
        // which then finds the question set.
        if (m_pending && m_window->size() != m_window->normalGeometry().size())
            tell();
    }
    return false;
}

void FirstQuestionCue::tell()
{
    m_pending = false;
    emit due();
}
