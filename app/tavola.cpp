#include "app/tavola.h"

#include "app/answerbox.h"
#include "app/canvas.h"
#include "app/firstquestioncue.h"
#include "app/gamelabel.h"
#include "app/narrator.h"
#include "app/pictures.h"
#include "app/questionlogic.h"
#include "app/texts.h"
#include "app/warmup.h"
#include "platform/windowmove.h"
#include "record/gameend.h"
#include "record/recordstore.h"
#include "rules/numbers.h"
#include "rules/runtimeerror.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QKeyEvent>
#include <QLayout>
#include <QMenuBar>
#include <QMessageBox>
#include <QTimer>
#include <QToolButton>

namespace {

QString text(const char16_t *s)
{
    return QString::fromUtf16(s);
}

} // namespace

Tavola::Tavola(Platform &platform, QWidget *parent) : QMainWindow(parent), m_platform(platform)
{
    setObjectName(QStringLiteral("Tavola"));
    setWindowTitle(text(Texts::caption));
    // Every box shows the game's icon, the name prompt and the greeting before the window too;
    // the window takes it from there.
    QApplication::setWindowIcon(QIcon(picture(QStringLiteral("icon"), {48, 48}, 2)));
    createTimer();
    // What the platform does later for a handler (a cue) ends as the handler's own errors do.
    const Platform::Guard guard = [this](const std::function<void()> &work) { guarded(work); };
    m_platform.setGuard(guard);

    const auto px = [this](int twips) { return qRound(twips * logicalDpiX() / 1440.0); };
    setGeometry(px(2040), px(1320), px(11880), px(8310));
    // Where the window system cannot be told that the window stays put (or would give up
    // maximizing for it), a window moved in its normal state goes back to its place.
    new WindowAnchor(this);

    m_warmUp = new WarmUp(this, *this, guard, [this] { ensureBuilt(); });
    m_firstQuestion = new FirstQuestionCue(this);
    m_narrator = new Narrator(m_platform, m_state, this);
    connect(m_firstQuestion, &FirstQuestionCue::due, this,
            [this] { guarded([this] { activated(); }); });
    connect(&m_state, &GameState::clockChanged, this,
            [this](const QString &clock) { lblconto->setText(clock); });

    qApp->installEventFilter(this);
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
        if (now && m_canvas && m_canvas->isAncestorOf(now))
            m_controlFocus = now;
    });
}

Tavola::~Tavola()
{
    m_platform.setGuard({});
    qApp->removeEventFilter(this);
}

void Tavola::loadAndShow()
{
    guarded([this] { load(); });
    if (m_ended)
        return;
    // A window hidden while minimized would come back iconic.
    setWindowState(Qt::WindowNoState);
    m_firstQuestion->expect();
    // The player cannot move the window; everything else its frame offers stays.
    forbidWindowMove(winId());
    showMaximized();
    raise();
    activateWindow();
    m_firstQuestion->shown();
}

// The window's looks and controls are built on the first load, after the name prompt and the
// greeting: the prompt is the first thing a player sees, and it comes up sooner so.
void Tavola::ensureBuilt()
{
    if (m_canvas)
        return;
    setCursor(QCursor(picture(QStringLiteral("pointer"), {48, 48}, devicePixelRatioF()), 4, 4));
    buildMenu(this);
    connect(Next, &QAction::triggered, this, [this] { guarded([this] { newGameClicked(); }); });
    makeControls();
}

void Tavola::createTimer()
{
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(1000);
    // The coarse default drifts by several percent a tick; the game is five minutes of ticks.
    Timer1->setTimerType(Qt::PreciseTimer);
    connect(Timer1, &QTimer::timeout, this, [this] { guarded([this] { timerTick(); }); });
}

void Tavola::makeControls()
{
    buildControls(this);
    txtAnswer->setKeyPressHandler([this](int keyAscii) {
        int result = KeyCode::dropped;
        guarded([&] { result = answerKeyPress(keyAscii); });
        return result;
    });
    // A screen reader does not speak a label's new text unless it has the focus, so the
    // question and the verdict are told with the focus, and the time left with them or alone.
    m_narrator->attach(txtAnswer, cmdNext, m_canvas);
    connect(cmdNext, &QToolButton::clicked, this, [this] { guarded([this] { NewQuestion(); }); });
    connect(cmdExit, &QToolButton::clicked, this, [this] { guarded([this] { exitClicked(); }); });
}

void Tavola::guarded(const std::function<void()> &handler)
{
    if (m_ended)
        return;
    try {
        handler();
    } catch (const RuntimeError &error) {
        if (m_ended)
            return;
        m_platform.showRuntimeError(isVisible() ? this : nullptr, error);
        endProgram(1);
    } catch (const std::exception &error) {
        if (m_ended)
            return;
        m_platform.showRuntimeError(
                isVisible() ? this : nullptr,
                RuntimeError(RuntimeError::Internal, QString::fromLocal8Bit(error.what())));
        endProgram(1);
    }
}

BoxButton Tavola::messageBox(const QString &text, BoxButtons buttons, BoxIcon icon,
                             BoxButton defaultButton, const QString &title)
{
    MessageBoxRequest request;
    request.text = text;
    request.title = title.isEmpty() ? QString::fromUtf16(Texts::appTitle) : title;
    request.buttons = buttons;
    request.icon = icon;
    request.defaultButton = defaultButton;
    return m_platform.messageBox(isVisible() ? this : nullptr, request);
}

QString Tavola::inputBox(const QString &prompt, const QString &title)
{
    return m_platform.inputBox(isVisible() ? this : nullptr, prompt,
                               title.isEmpty() ? QString::fromUtf16(Texts::appTitle) : title);
}

void Tavola::endProgram(int exitCode)
{
    m_ended = true;
    if (Timer1)
        Timer1->stop();
    m_platform.endProgram(exitCode);
}

void Tavola::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange)
        guarded([this] { resized(); });
}

void Tavola::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    guarded([this] { resized(); });
}

void Tavola::closeEvent(QCloseEvent *event)
{
    // The system's close command ends the program without looking at the record.
    event->accept();
    endProgram(0);
}

bool Tavola::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Show) {
        auto *box = qobject_cast<QMessageBox *>(watched);
        if (box && box->parentWidget() == this)
            m_narrator->tellBox(box);
    }
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        // A screen reader stops speaking at every key.
        if (!key->isAutoRepeat() && isFirstDeliveryHere(watched))
            m_narrator->keyPressed();
        if (key->key() == Qt::Key_F10 && key->modifiers() == Qt::NoModifier)
            return openMenuBar(watched);
        // Ctrl+M and the like type a carriage return into the answer box too: there they are
        // Enter, so they judge a question once and then go to the default button.
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter
            || (watched == txtAnswer && AnswerBox::characterCode(key) == KeyCode::carriageReturn))
            return handleEnterKey(watched, key);
    }
    return QMainWindow::eventFilter(watched, event);
}

// A key for this window with no box or menu open over it, at its first delivery: an ignored key
// travels on to each parent, and the application filter sees it again there.
bool Tavola::isFirstDeliveryHere(QObject *watched) const
{
    if (m_ended || !watched->isWidgetType())
        return false;
    auto *widget = static_cast<QWidget *>(watched);
    if (widget->window() != this || QApplication::activeModalWidget()
        || QApplication::activePopupWidget())
        return false;
    QWidget *focus = QApplication::focusWidget();
    return widget == (focus ? focus : this);
}

// F10 opens the menu bar, as on the desktops the game is played on: the same as Alt alone,
// which Qt's menu bar takes as its cue, so the arrows and Enter go on from there.
bool Tavola::openMenuBar(QObject *watched)
{
    if (!Next || !isFirstDeliveryHere(watched))
        return false;
    auto *widget = static_cast<QWidget *>(watched);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Alt, Qt::AltModifier);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Alt, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &press);
    QCoreApplication::sendEvent(widget, &release);
    return true;
}

// The next button is the window's default button: while it is enabled, Enter clicks it wherever
// the focus is (on the exit button, Enter clicks that one). While it is disabled, Enter goes to
// the focused control, so the answer box judges it.
bool Tavola::handleEnterKey(QObject *watched, QKeyEvent *key)
{
    if (!cmdNext || !isFirstDeliveryHere(watched))
        return false;
    QWidget *focus = QApplication::focusWidget();
    // The menu bar opened from the keyboard takes Enter for its entry.
    if (qobject_cast<QMenuBar *>(focus))
        return false;
    if (key->isAutoRepeat()) // a held Enter acts once
        return true;
    if (focus == cmdExit && cmdExit->isEnabled()) {
        cmdExit->click();
        return true;
    }
    if (cmdNext->isEnabled()) {
        cmdNext->click();
        return true;
    }
    return false;
}

void Tavola::load()
{
    m_state.resetCounts();
    // No tick while the name is asked and the player greeted.
    Timer1->stop();
    m_warmUp->start();
    m_state.setPlayerName(inputBox(QString::fromUtf16(Texts::askName)));
    messageBox(u' ' + m_state.playerName() + QString::fromUtf16(Texts::greetingTail));
    m_warmUp->finish();
    lblnome1->setText(m_state.playerName());
    StartClock();
    m_state.resetCounts();
    m_state.setRecordDir(GetSystemDir(m_platform));
    const QString scoreFile = scoreFilePath(m_state.recordDir());
    const QString nameFile = nameFilePath(m_state.recordDir());
    settleRecordPair(scoreFile, nameFile);
    Creafiletxt(scoreFile);
    Creafiletxt(nameFile);
    lblpunti->setText(Leggifiletxt(scoreFile));
    lblnome->setText(Leggifiletxt(nameFile));
    m_state.startBudget();
    lblconto->setText(m_state.clockText());
    m_narrator->newGame(lblnome->text(), lblpunti->text());
}

void Tavola::unload()
{
    m_firstQuestion->cancel();
    // Nothing of this game is said once the next one has begun.
    m_narrator->forget();
    hide();
    Timer1->stop();
    Timer1->deleteLater();
    createTimer();
    // The controls go and come back with their design texts; the game's variables stay.
    QWidget *old = takeCentralWidget();
    old->hide();
    old->deleteLater();
    makeControls();
}

void Tavola::activated()
{
    NewQuestion();
    m_platform.prepareSound();
}

void Tavola::resized()
{
    if (windowState() & Qt::WindowMinimized)
        setWindowTitle(QString::fromUtf16(Texts::minimizedCaption));
}

// The menu bar opened from the keyboard held the focus when the box came up, and the window would
// give it back to the menu bar, which no longer listens: the keyboard goes back to the control
// that had it, or to the one the game's rhythm gives it.
void Tavola::giveFocusBack()
{
    QWidget *target = m_controlFocus;
    if (!target || !target->isEnabled() || !target->isVisible())
        target = cmdNext->isEnabled() ? static_cast<QWidget *>(cmdNext) : txtAnswer;
    target->setFocus(Qt::OtherFocusReason);
}

void Tavola::newGameClicked()
{
    const BoxButton answer
            = messageBox(QString::fromUtf16(Texts::newGameQuestion), BoxButtons::YesNo,
                         BoxIcon::Question, BoxButton::No, QString::fromUtf16(Texts::newGameTitle));
    if (answer != BoxButton::Yes) {
        giveFocusBack();
        return;
    }
    // The reply changes nothing: the questions stay those of the table of 2.
    const QString upTo = inputBox(QString::fromUtf16(Texts::tableUpTo));
    if (upTo.isEmpty())
        messageBox(u' ' + m_state.playerName() + QString::fromUtf16(Texts::notChosenTail));
    unload();
    loadAndShow();
}

void Tavola::NewQuestion()
{
    m_state.newQuestion(m_platform);
    // The focus moves to the answer box first, with the question already in what a screen
    // reader reads of it: emptying the box while another control has the focus makes the
    // screen reader take the box as focused already, and it would then keep quiet about it.
    // The box takes the focus before the button it leaves is disabled: Qt would pass the focus
    // on to Exit for a moment.
    txtAnswer->setFocus();
    txtAnswer->setText(QString());
    lblMessage->setText(QString());
    lblNum1->setText(formatPlain(m_state.firstFactor()));
    lblNum2->setText(formatPlain(m_state.secondFactor()));
    cmdNext->setEnabled(false);
    paintBands();
    txtAnswer->setFocus();
}

void Tavola::paintBands()
{
    // The bands follow the window's size at this moment, even if its layout has not caught up.
    if (layout())
        layout()->activate();
    // Laid out again at every later size too: the window may get its final size only after the
    // first question (maximized late by the window manager), or be made larger.
    QList<QColor> colors;
    colors.reserve(bandCount);
    for (int band = 0; band < bandCount; ++band)
        colors.append(bandColor(m_state.bandShade(), band));
    m_canvas->fillFollowingSize([this, colors](const QSize &area) {
        const double twipsPerPixel = 1440.0 / logicalDpiX();
        // The window's outer width in twips, used as a right edge in pixels: far past the edge,
        // so every band spans the whole width.
        const int rightEdge = qRound(frameGeometry().width() * twipsPerPixel);
        QList<Canvas::Fill> bands;
        bands.reserve(bandCount);
        for (int band = 0; band < bandCount; ++band)
            bands.append({bandRect(band, area.height(), qMax(rightEdge, area.width())),
                          colors[band]});
        return bands;
    });
}

int Tavola::answerKeyPress(int keyAscii)
{
    const qint16 code = qint16(keyAscii);
    if (code == KeyCode::backspace || (code >= KeyCode::digitZero && code <= KeyCode::digitNine))
        return keyAscii;
    if (code == KeyCode::carriageReturn) {
        judgeAnswer();
        return keyAscii;
    }
    return KeyCode::dropped;
}

void Tavola::judgeAnswer()
{
    const QString cueFolder = m_platform.programFolder() + QDir::separator()
            + QString::fromUtf16(Texts::cueFolder) + QDir::separator();
    const bool right = m_state.judge(txtAnswer->text());
    lblMessage->setText(verdictText(right, m_state.playerName(), m_state.expectedProduct()));
    if (right) {
        PlayWave(cueFolder + QString::fromUtf16(Texts::rightCue));
    } else {
        PlayWave(cueFolder + QString::fromUtf16(Texts::wrongCue));
        // Clears the bands too: the window stays black until the next question.
        m_canvas->setBackgroundColor(Qt::black);
        lblScore1->setText(formatPlain(m_state.wrongCount()));
    }
    lblScore->setText(formatPlain(m_state.correctCount()));
    lblScore2->setText(formatPlain(m_state.totalCount()));
    cmdNext->setEnabled(true);
    // As after Tab, so the button shows its focus ring: a child sees where Enter goes. A click
    // of the mouse takes the rings away again, as Qt does.
    setAttribute(Qt::WA_KeyboardFocusChange);
    cmdNext->setFocus(Qt::TabFocusReason);
}

void Tavola::PlayWave(const QString &path)
{
    m_platform.playWave(path.toLocal8Bit());
}

void Tavola::StartClock()
{
    Timer1->start();
    m_state.startCountdown();
}

void Tavola::timerTick()
{
    // Once the game end has begun, ticks that come while its boxes are open stay out of it.
    if (m_gameEnding || m_ended)
        return;
    if (lblconto->text() == QLatin1String("00:00:00")) {
        FinishGame();
        return;
    }
    m_state.countDown();
}

void Tavola::exitClicked()
{
    CheckRecordAndQuit();
}

void Tavola::FinishGame()
{
    m_gameEnding = true;
    // The farewell is said whole: no time left after it, and nothing of the game before it.
    m_narrator->endOfGame();
    messageBox(QString::fromUtf16(Texts::farewell) + formatPlain(m_state.secondsBudget()),
               BoxButtons::Ok, BoxIcon::None, BoxButton::Ok,
               QString::fromUtf16(Texts::farewellTitle) + m_platform.todayShortDate());
    CheckRecordAndQuit();
}

void Tavola::CheckRecordAndQuit()
{
    m_gameEnding = true;
    m_narrator->forget();
    if (saveRecordIfBeaten(
                {lblpunti->text(), lblScore->text(), lblnome1->text(), m_state.recordDir()})) {
        m_narrator->endOfGame();
        messageBox(QString::fromUtf16(Texts::newRecord));
    }
    endProgram(0);
}
