#include "app/narrator.h"

#include "app/announcer.h"
#include "app/gamestate.h"
#include "app/questionlogic.h"
#include "app/spoken.h"
#include "platform/platform.h"
#include "rules/numbers.h"

#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QStringList>
#include <QTimer>

namespace {

// How long the time left waits for a question or a verdict to carry it.
constexpr int timeLeftWaitMs = 1000;
// How long a voice takes, about, to say a text: a screen reader's voice at its usual rate takes
// some 70 ms a character in Italian, longer for figures; a little more is safer. A key pressed
// before the time left told on its own has been said cut it, and it is told again.
constexpr int msPerCharacter = 80;
// The key's own name ("invio") and the role's ("notifica", "pulsante") come with what is told.
constexpr int keyEchoMs = 800;
constexpr int roleMs = 700;
// How much longer than that a voice may take.
constexpr int sayingSlackMs = 1000;

int sayingMs(const QString &text)
{
    return int(text.size()) * msPerCharacter + roleMs;
}

} // namespace

Narrator::Narrator(Platform &platform, const GameState &state, QWidget *window)
    : QObject(window), m_platform(platform), m_state(state), m_window(window)
{
    m_spokenClock.start();
    m_timeLeftWait = new QTimer(this);
    m_timeLeftWait->setSingleShot(true);
    m_timeLeftWait->setInterval(timeLeftWaitMs);
    connect(m_timeLeftWait, &QTimer::timeout, this, &Narrator::tellTimeLeftAlone);
    // Each before the window moves the focus, so that the screen reader finds it there.
    connect(&state, &GameState::questionChanged, this, &Narrator::tellQuestion);
    connect(&state, &GameState::answerJudged, this, &Narrator::tellVerdict);
    connect(&state, &GameState::clockChanged, this, &Narrator::clockChanged);
}

void Narrator::attach(QWidget *answerBox, QWidget *nextButton, QWidget *canvas)
{
    m_announcer = new Announcer(canvas);
    m_questionEar = new EarLabel(answerBox, canvas);
    m_verdictEar = new EarLabel(nextButton, canvas);
}

void Narrator::newGame(const QString &recordHolder, const QString &recordPoints)
{
    m_recordUntold = spokenRecord(recordHolder, recordPoints);
}

QString Narrator::spokenCount() const
{
    const int right = m_state.correctCount();
    const int wrong = m_state.wrongCount();
    return spokenCounters(formatPlain(right), formatPlain(wrong), formatPlain(right + wrong));
}

QString Narrator::spokenClock() const
{
    return spokenTimeLeft(m_state.clockMinutes(), int(m_state.clockSeconds()));
}

void Narrator::tellQuestion()
{
    const QString question = spokenQuestion(m_state.firstFactor(), m_state.secondFactor());
    QStringList now;
    const QString timeLeft = takeTimeLeft();
    if (!timeLeft.isEmpty())
        now << timeLeft;
    const QString record = std::exchange(m_recordUntold, QString());
    if (!record.isEmpty())
        now << record;
    now << question;
    expectSaying(now.join(u' '));
    m_questionEar->say(now.join(u' '), [this, question] {
        return question + QStringLiteral(". ") + spokenCount() + u' ' + spokenClock();
    });
}

void Narrator::tellVerdict(bool right)
{
    const QString verdict = spokenVerdict(
            verdictText(right, m_state.playerName(), m_state.expectedProduct()));
    QStringList now{verdict};
    const QString timeLeft = takeTimeLeft();
    if (!timeLeft.isEmpty())
        now << timeLeft;
    now << spokenCount();
    expectSaying(now.join(u' '));
    m_verdictEar->say(now.join(u' '), [this, verdict] {
        return verdict + u' ' + spokenCount() + u' ' + spokenClock();
    });
}

void Narrator::clockChanged()
{
    if (isTimeLeftTold(m_state.clockMinutes(), int(m_state.clockSeconds())))
        markTimeLeft();
    refreshEars();
}

void Narrator::markTimeLeft()
{
    // The screen reader would say the mark only after all it has to say already, seconds late:
    // it goes to the screen reader's speech server ahead of that, and whatever it cuts of the
    // question or the verdict is said again after it, whole.
    const QString mark = spokenClock();
    QStringList texts{mark};
    // The voice's pace is only guessed: rather say a text twice than lose its end.
    if (m_spokenClock.elapsed() < m_sayingUntil + sayingSlackMs && !m_toldText.isEmpty())
        texts << m_toldText;
    QPointer<Narrator> narrator(this);
    const int game = m_marksGame;
    m_platform.sayOverScreenReader(texts, [narrator, game, mark](bool said) {
        // Without that server the mark goes the screen reader's way, and only then.
        if (!said && narrator && narrator->m_marksGame == game)
            narrator->markTimeLeftForScreenReader(mark);
    });
}

void Narrator::markTimeLeftForScreenReader(const QString &mark)
{
    // The figure is the mark's, whenever it is said.
    m_timeLeftDue = mark;
    m_timeLeftAlone.clear();
    m_timeLeftWait->start();
}

QString Narrator::takeTimeLeft()
{
    m_timeLeftWait->stop();
    return std::exchange(m_timeLeftDue, QString());
}

void Narrator::tellTimeLeftAlone()
{
    m_timeLeftAlone = takeTimeLeft();
    if (m_timeLeftAlone.isEmpty() || !m_announcer)
        return;
    // A screen reader says it after what it is saying already.
    m_timeLeftHeardBy = qMax(m_spokenClock.elapsed(), m_sayingUntil) + sayingMs(m_timeLeftAlone);
    m_sayingUntil = m_timeLeftHeardBy;
    m_announcer->announce(m_timeLeftAlone);
}

void Narrator::expectSaying(const QString &text)
{
    // A key cut whatever was being said; its name comes first.
    m_sayingUntil = m_spokenClock.elapsed() + keyEchoMs + sayingMs(text);
    m_toldText = text;
}

void Narrator::keyPressed()
{
    const qint64 now = m_spokenClock.elapsed();
    m_sayingUntil = now + keyEchoMs;
    // The key cut the screen reader's words; what a mark would say again after itself goes too.
    m_toldText.clear();
    m_platform.hushScreenReaderFollowers();
    if (m_timeLeftAlone.isEmpty())
        return;
    if (now < m_timeLeftHeardBy && m_timeLeftDue.isEmpty()) {
        m_timeLeftDue = m_timeLeftAlone;
        m_timeLeftWait->start();
    }
    m_timeLeftAlone.clear();
}

void Narrator::forget()
{
    ++m_marksGame;
    m_toldText.clear();
    m_timeLeftWait->stop();
    m_timeLeftDue.clear();
    m_timeLeftAlone.clear();
}

void Narrator::endOfGame()
{
    forget();
    m_platform.silenceScreenReader();
}

void Narrator::refreshEars()
{
    if (m_questionEar)
        m_questionEar->refresh();
    if (m_verdictEar)
        m_verdictEar->refresh();
}

void Narrator::tellBox(QMessageBox *box)
{
    // A screen reader reads a box's title (or the label that names the box) and then the texts
    // in it that label nothing, or else the box's description. The box keeps its title and its
    // text on screen; what is read becomes the ear's wording where the two differ.
    auto *text = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
    if (text && box->accessibleDescription().isEmpty()) {
        const QString said = spokenBoxText(text->text());
        if (said != text->text()) {
            // The text then labels a control of no size, so it is no longer read as it shows.
            auto *nothing = new QWidget(box);
            nothing->setObjectName(QStringLiteral("earTarget"));
            nothing->setFocusPolicy(Qt::NoFocus);
            nothing->setGeometry(0, 0, 0, 0);
            text->setBuddy(nothing);
            box->setAccessibleDescription(said);
        }
    }
    const QString title = spokenBoxText(box->windowTitle());
    if (title != box->windowTitle()) {
        auto *label = new EarLabel(box, m_window);
        label->say(title, nullptr);
        // Gone with the box.
        connect(box, &QObject::destroyed, label, &QObject::deleteLater);
    }
}
