#include "app/announcer.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QTimer>

namespace {

// A screen reader reads a newly focused control's label within a fraction of a second; on a busy
// machine within a second or two.
constexpr int laterMs = 3000;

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

// Out of sight and out of the way: no size, no focus, no mouse.
void makeUnseen(QWidget *widget)
{
    widget->setFocusPolicy(Qt::NoFocus);
    widget->setAttribute(Qt::WA_TransparentForMouseEvents);
    widget->setGeometry(0, 0, 0, 0);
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
    makeUnseen(this);
    // Shown with its first text: a screen reader would say a notification that appears empty
    // with the window.
    setVisible(false);
}

void Announcer::announce(const QString &text)
{
    setAccessibleName(text);
    if (isHidden() && parentWidget() && parentWidget()->isVisible()) {
        show();
        emit announced(text);
        return;
    }
    // Appearing is what a screen reader speaks. The widget itself stays as it is: hiding and
    // showing it would lay the window out again.
    if (isVisible()) {
        QAccessibleEvent appeared(this, QAccessible::ObjectShow);
        QAccessible::updateAccessibility(&appeared);
    }
    emit announced(text);
}

EarLabel::EarLabel(QWidget *control, QWidget *parent) : QLabel(parent)
{
    setObjectName(control->objectName() + QStringLiteral("Ear"));
    makeUnseen(this);
    // No text of its own, so no access key: the buddy only ties the label to the control.
    setBuddy(control);
    m_later = new QTimer(this);
    m_later->setSingleShot(true);
    m_later->setInterval(laterMs);
    connect(m_later, &QTimer::timeout, this, [this] {
        if (m_makeLater)
            setSpoken(m_makeLater());
    });
}

void EarLabel::say(const QString &now, std::function<QString()> later)
{
    m_makeLater = std::move(later);
    setSpoken(now);
    m_later->start();
}

void EarLabel::refresh()
{
    if (m_makeLater && !m_later->isActive())
        setSpoken(m_makeLater());
}

void EarLabel::setSpoken(const QString &text)
{
    // An accessible name that does not change sends no event.
    if (text != accessibleName())
        setAccessibleName(text);
}
