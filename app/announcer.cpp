#include "app/announcer.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QTimer>

namespace {

// Long enough for a screen reader to say a question or a verdict to its end.
constexpr int quietMs = 4000;

class AccessibleAnnouncer : public QAccessibleWidget
{
public:
    explicit AccessibleAnnouncer(QWidget *widget)
        : QAccessibleWidget(widget, QAccessible::Notification)
    { }
};

QAccessibleInterface *announcerInterface(const QString &className, QObject *object)
{
    if (className == QLatin1String("Announcer") && object && object->isWidgetType())
        return new AccessibleAnnouncer(static_cast<QWidget *>(object));
    return nullptr;
}

} // namespace

Announcer::Announcer(QWidget *parent) : QWidget(parent)
{
    static const bool installed = [] {
        QAccessible::installFactory(announcerInterface);
        return true;
    }();
    Q_UNUSED(installed);
    setObjectName(QStringLiteral("announcer"));
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // No size, so it shows nothing and covers nothing.
    setGeometry(0, 0, 0, 0);

    m_wait = new QTimer(this);
    m_wait->setSingleShot(true);
    connect(m_wait, &QTimer::timeout, this, [this] {
        const auto makeText = std::exchange(m_waiting, nullptr);
        if (makeText)
            say(makeText());
    });
}

void Announcer::announce(const QString &text)
{
    // Waiting on after this text, a quiet one could wait for ever behind a quick player.
    if (m_wait->isActive()) {
        m_wait->stop();
        const auto makeText = std::exchange(m_waiting, nullptr);
        say(text + u' ' + makeText());
        return;
    }
    say(text);
}

void Announcer::announceQuietly(std::function<QString()> makeText)
{
    m_waiting = std::move(makeText);
    const qint64 since = m_sinceLast.isValid() ? m_sinceLast.elapsed() : quietMs;
    m_wait->start(int(qMax<qint64>(0, quietMs - since)));
}

bool Announcer::isWaiting() const
{
    return m_wait->isActive();
}

void Announcer::say(const QString &text)
{
    m_sinceLast.start();
    setAccessibleName(text);
    // Appearing is what a screen reader speaks. The widget itself stays as it is: hiding and
    // showing it would lay the window out again at every answer.
    if (isVisible()) {
        QAccessibleEvent appeared(this, QAccessible::ObjectShow);
        QAccessible::updateAccessibility(&appeared);
    }
    emit announced(text);
}
