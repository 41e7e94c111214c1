#include "app/tavola.h"

#include "app/answerbox.h"
#include "app/canvas.h"
#include "app/gamelabel.h"
#include "app/keptlooks.h"
#include "app/texts.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTimer>
#include <QWindow>

namespace {

// Calls back once the first window that is not the game's own is on screen: the name prompt.
class AfterPromptShown : public QObject
{
public:
    AfterPromptShown(QWidget *game, std::function<void()> then)
        : QObject(game), m_game(game), m_then(std::move(then))
    {
        qApp->installEventFilter(this);
    }
    ~AfterPromptShown() override { qApp->removeEventFilter(this); }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Expose && watched->isWindowType()
            && static_cast<QWindow *>(watched)->isExposed() && watched != m_game->windowHandle()) {
            qApp->removeEventFilter(this);
            // Queued behind the paint this expose brings, so the prompt is drawn first.
            QTimer::singleShot(0, parent(), m_then);
            deleteLater();
        }
        return false;
    }

private:
    QWidget *m_game;
    std::function<void()> m_then;
};

// Calls back at the window's first expose, inside it, before Qt paints what it exposes.
class AtFirstExpose : public QObject
{
public:
    AtFirstExpose(QWidget *game, std::function<void()> then)
        : QObject(game), m_then(std::move(then))
    {
        game->windowHandle()->installEventFilter(this);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Expose && static_cast<QWindow *>(watched)->isExposed()) {
            watched->removeEventFilter(this);
            deleteLater();
            m_then();
        }
        return false;
    }

private:
    std::function<void()> m_then;
};

} // namespace

// The name prompt comes up first and as soon as it can; while it waits for the player, the
// window is built, step by step so that typing stays smooth, and once painted off screen, so that
// after the greeting only showing it remains: fonts opened, glyphs and the style's pixmaps cached.
void Tavola::prepareWhilePromptWaits()
{
    if (m_canvas)
        return;
    m_preparing = true;
    m_prepareStep = 0;
    // Each step is a handler of its own, guarded as every handler is.
    m_promptWatch = new AfterPromptShown(this, [this] { guarded([this] { prepareStep(); }); });
}

void Tavola::prepareStep()
{
    if (!m_preparing)
        return;
    switch (m_prepareStep++) {
    case 0:
        ensureBuilt();
        break;
    case 1:
        // The native window, hidden until the load is done.
        winId();
        break;
    case 2:
        if (KeptLooks::kept(KeptLooks::WarmUp))
            paintAhead();
        [[fallthrough]];
    default:
        m_preparing = false;
        return;
    }
    QTimer::singleShot(0, this, [this] { guarded([this] { prepareStep(); }); });
}

// Whatever the prompt left undone is done when the window is needed.
void Tavola::finishPreparing()
{
    m_preparing = false;
    delete m_promptWatch;
    ensureBuilt();
}

void Tavola::paintAhead()
{
    // Control by control, so that no window-sized image is needed.
    const qreal ratio = devicePixelRatioF();
    const QList<QWidget *> controls = m_canvas->findChildren<QWidget *>();
    QSize largest;
    for (const QWidget *control : controls)
        largest = largest.expandedTo(control->size());
    QImage scratch(largest * ratio, QImage::Format_RGB32);
    scratch.setDevicePixelRatio(ratio);
    for (QWidget *control : controls)
        control->render(&scratch);
    // What is not on the window yet, each in the face that will show it: the factors, the
    // answer, the counts, the clock and the points, and the verdicts. Glyphs of other faces
    // would only take memory.
    const QString digits = QStringLiteral("0123456789:");
    const QString verdicts = QString::fromUtf16(Texts::rightVerdict)
            + QString::fromUtf16(Texts::wrongVerdict) + QString::fromUtf16(Texts::rightVerdictTail)
            + digits;
    const std::pair<const QWidget *, QString> later[] = {
            {lblNum1, digits},  {lblNum2, digits},   {txtAnswer, digits},
            {lblScore, digits}, {lblScore1, digits}, {lblScore2, digits},
            {lblconto, digits}, {lblpunti, digits},  {lblMessage, verdicts},
    };
    QList<QFont> done;
    QPainter painter(&scratch);
    for (const auto &[control, sample] : later) {
        if (done.contains(control->font()))
            continue;
        done.append(control->font());
        painter.setFont(control->font());
        painter.drawText(QRect(QPoint(0, 0), largest), 0, sample);
    }
}

// A window manager that maximizes the window before it first shows it activates it only a good
// while after it is on screen; the first question then comes with the window's first picture
// instead of a frame later. A window still at its normal size may be maximized yet, so it waits
// for the activation as before, which then finds the question set.
void Tavola::watchFirstExpose()
{
    delete m_exposeWatch;
    winId();
    m_exposeWatch = new AtFirstExpose(this, [this] {
        if (m_activationPending && !m_ended && size() != normalGeometry().size()) {
            m_activationPending = false;
            guarded([this] { activated(); });
        }
    });
}
