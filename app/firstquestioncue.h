#pragma once

#include <QObject>

class QWidget;

// Tells once per load that the window is up and its first question is due, by whichever of
// three comes first: the window's activation; a window active at once, which gets no activation
// (no window manager); or the window's first expose when a window manager maximized it before it
// first showed it, and activates it only a good while after it is on screen, so that the
// question comes with the window's first picture instead of a frame later.
class FirstQuestionCue : public QObject
{
    Q_OBJECT

public:
    explicit FirstQuestionCue(QWidget *window);

    // Before the window is shown.
    void expect();
    // Right after it was told to show.
    void shown();
    // The load is undone: no question is due any more.
    void cancel();

signals:
    void due();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void tell();

    QWidget *m_window;
    bool m_pending = false;
    QObject *m_exposeWatched = nullptr;
};
