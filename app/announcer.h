#pragma once

#include <QElapsedTimer>
#include <QLabel>
#include <QWidget>

#include <functional>

class QTimer;

// Says a text to a screen reader without showing anything: a widget of no size that screen
// readers know as a notification, which appears anew to them with each text. Screen readers
// speak a notification when it appears, whatever has the focus, after its role's name and after
// whatever they are saying already.
class Announcer : public QWidget
{
    Q_OBJECT

public:
    explicit Announcer(QWidget *parent = nullptr);

    void announce(const QString &text);

    QString text() const { return accessibleName(); }

signals:
    // Each text as it is said.
    void announced(const QString &text);
};

// What a screen reader says of a control as it takes the focus, in place of the control's own
// name: an invisible label whose buddy is that control. A screen reader reads a control's label
// first, before its name and role and with nothing queued in between, so what the label holds
// reaches the ear as soon as the focus moves; the control keeps its own name. A while later the
// label holds what the player may want to hear again ("where am I"), kept up to date.
class EarLabel : public QLabel
{
    Q_OBJECT

public:
    EarLabel(QWidget *control, QWidget *parent);

    // now is said when the control takes the focus; later, made anew at each refresh, replaces it
    // once a screen reader has had the time to read it.
    void say(const QString &now, std::function<QString()> later);
    // Makes the later text again, if it stands already.
    void refresh();
    // The text a screen reader reads now.
    QString spoken() const { return accessibleName(); }

private:
    void setSpoken(const QString &text);

    QTimer *m_later = nullptr;
    std::function<QString()> m_makeLater;
};
