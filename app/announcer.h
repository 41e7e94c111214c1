#pragma once

#include <QElapsedTimer>
#include <QWidget>

#include <functional>

class QTimer;

// Says a text to a screen reader without showing anything: a widget of no size that screen
// readers know as a notification, which appears anew to them with each text. Screen readers
// speak a notification when it appears, whatever has the focus, which they do not do for a
// label's new text.
class Announcer : public QWidget
{
    Q_OBJECT

public:
    explicit Announcer(QWidget *parent = nullptr);

    // Says text now, cutting short whatever the screen reader was saying; a quiet text still
    // waiting is said after it, in the same breath.
    void announce(const QString &text);
    // Says a text once nothing has been announced for a little while, so that it does not cut
    // short a question or a verdict; the text is made when it is said, so it is not stale. A
    // later call replaces a text still waiting.
    void announceQuietly(std::function<QString()> makeText);

    QString text() const { return accessibleName(); }
    bool isWaiting() const;

signals:
    // Each text as it is said.
    void announced(const QString &text);

private:
    void say(const QString &text);

    QTimer *m_wait = nullptr;
    std::function<QString()> m_waiting;
    QElapsedTimer m_sinceLast;
};
