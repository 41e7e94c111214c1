#include "app/warmup.h"

#include "app/answerbox.h"
#include "app/canvas.h"
#include "app/gamelabel.h"
#include "app/tavolacontrols.h"
#include "app/texts.h"

#include <QApplication>
#include <QImage>
#include <QMainWindow>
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

} // namespace

WarmUp::WarmUp(QMainWindow *window, const TavolaControls &controls, Guard guard,
               std::function<void()> build)
    : QObject(window), m_window(window), m_controls(controls), m_guard(std::move(guard)),
      m_build(std::move(build))
{ }

void WarmUp::start()
{
    if (m_controls.m_canvas)
        return;
    m_running = true;
    m_step = 0;
    m_promptWatch = new AfterPromptShown(m_window, [this] { m_guard([this] { step(); }); });
}

void WarmUp::step()
{
    if (!m_running)
        return;
    switch (m_step++) {
    case 0:
        m_build();
        break;
    case 1:
        // The native window, hidden until the load is done.
        m_window->winId();
        break;
    case 2:
        paintAhead();
        [[fallthrough]];
    default:
        m_running = false;
        return;
    }
    QTimer::singleShot(0, m_window, [this] { m_guard([this] { step(); }); });
}

void WarmUp::finish()
{
    m_running = false;
    delete m_promptWatch;
    m_build();
}

void WarmUp::paintAhead()
{
    // Control by control, so that no window-sized image is needed.
    const qreal ratio = m_window->devicePixelRatioF();
    const QList<QWidget *> controls = m_controls.m_canvas->findChildren<QWidget *>();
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
    const TavolaControls &c = m_controls;
    const std::pair<const QWidget *, QString> later[] = {
            {c.lblNum1, digits},  {c.lblNum2, digits},   {c.txtAnswer, digits},
            {c.lblScore, digits}, {c.lblScore1, digits}, {c.lblScore2, digits},
            {c.lblconto, digits}, {c.lblpunti, digits},  {c.lblMessage, verdicts},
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
