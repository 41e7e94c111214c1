#include "app/tavola.h"

#include "app/announcer.h"
#include "app/answerbox.h"
#include "app/canvas.h"
#include "app/focusringstyle.h"
#include "app/gamelabel.h"
#include "app/gamemenubar.h"
#include "app/pictures.h"
#include "app/recordline.h"
#include "app/texts.h"
#include "platform/windowmove.h"
#include "rules/runtimeerror.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QTimer>
#include <QToolButton>

namespace {

QString text(const char16_t *s)
{
    return QString::fromUtf16(s);
}

// The standard faces, with the free faces that stand in for them where they are missing.
enum class Face { Arial, ArialBlack, SansSerif, Times };

QFont face(Face which, qreal points, bool bold, bool italic = false)
{
    QFont font;
    switch (which) {
    case Face::Arial:
        font.setFamilies({QStringLiteral("Arial"), QStringLiteral("Liberation Sans")});
        break;
    case Face::ArialBlack:
        font.setFamilies({QStringLiteral("Arial Black"), QStringLiteral("Liberation Sans")});
        break;
    case Face::SansSerif:
        font.setFamilies(
                {QStringLiteral("Microsoft Sans Serif"), QStringLiteral("Liberation Sans")});
        break;
    case Face::Times:
        font.setFamilies({QStringLiteral("Times New Roman"), QStringLiteral("Liberation Serif")});
        break;
    }
    font.setPointSizeF(points);
    font.setWeight(which == Face::ArialBlack ? QFont::Black : bold ? QFont::Bold : QFont::Normal);
    font.setItalic(italic);
    return font;
}

struct Look
{
    bool clear = true;
    bool border = false;
    bool centred = false;
    bool autoSize = false;
    QColor background;
    QColor foreground;
    QFont font;
};

// The pointer the verdict and the next button show: a small square in a square.
QCursor iconPointer()
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setPen(Qt::black);
    painter.setBrush(Qt::white);
    painter.drawRect(1, 1, 13, 13);
    painter.setBrush(Qt::black);
    painter.drawRect(5, 5, 5, 5);
    painter.end();
    return QCursor(pixmap, 7, 7);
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
    m_platform.setGuard([this](const std::function<void()> &work) { guarded(work); });

    const auto px = [this](int twips) { return qRound(twips * logicalDpiX() / 1440.0); };
    setGeometry(px(2040), px(1320), px(11880), px(8310));
    m_home = geometry().topLeft();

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
    m_activationPending = true;
    // A window hidden while minimized would come back iconic.
    setWindowState(Qt::WindowNoState);
    watchFirstExpose();
    // The player cannot move the window; everything else its frame offers stays.
    forbidWindowMove(winId());
    showMaximized();
    raise();
    activateWindow();
    // A window that never lost the activation (no window manager) gets no new activate event.
    QTimer::singleShot(0, this, [this] {
        if (m_activationPending && isActiveWindow()) {
            m_activationPending = false;
            guarded([this] { activated(); });
        }
    });
}

// The window's looks and controls are built on the first load, after the name prompt and the
// greeting: the prompt is the first thing a player sees, and it comes up sooner so.
void Tavola::ensureBuilt()
{
    if (m_canvas)
        return;
    setCursor(QCursor(picture(QStringLiteral("pointer"), {48, 48}, devicePixelRatioF()), 4, 4));

    setMenuBar(new GameMenuBar(this));
    // Three entries that only tell, then the new game.
    QMenu *table = menuBar()->addMenu(text(Texts::tableMenu));
    table->setObjectName(QStringLiteral("mnuTabellina"));
    table->addAction(text(Texts::instructionsMenu))->setObjectName(QStringLiteral("mnuIstruzioni"));
    menuBar()->addAction(text(Texts::timeMenu))->setObjectName(QStringLiteral("mnuTempo"));
    menuBar()->addAction(text(Texts::recordMenu))->setObjectName(QStringLiteral("mnuRecord"));
    Next = menuBar()->addAction(text(Texts::newGameMenu));
    Next->setObjectName(QStringLiteral("Next"));
    connect(Next, &QAction::triggered, this, [this] { guarded([this] { newGameClicked(); }); });

    buildControls();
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

void Tavola::buildControls()
{
    m_canvas = new Canvas(this);
    m_canvas->setObjectName(QStringLiteral("canvas"));
    setCentralWidget(m_canvas);

    const qreal dpiX = logicalDpiX();
    const qreal dpiY = logicalDpiY();
    const auto x = [dpiX](int twips) { return qRound(twips * dpiX / 1440.0); };
    const auto y = [dpiY](int twips) { return qRound(twips * dpiY / 1440.0); };

    const auto label = [&](GameLabel *&member, const char *name, int left, int top, int width,
                           int height, const QString &design, const Look &look) {
        member = new GameLabel(m_canvas);
        member->setObjectName(QLatin1String(name));
        member->setFont(look.font);
        QPalette palette = member->palette();
        palette.setColor(QPalette::WindowText,
                         look.foreground.isValid() ? look.foreground : QColor(Qt::black));
        if (!look.clear) {
            palette.setColor(QPalette::Window, look.background);
            member->setAutoFillBackground(true);
        }
        member->setPalette(palette);
        member->setBorder(look.border);
        member->setAlignment(look.centred ? Qt::AlignHCenter | Qt::AlignTop
                                          : Qt::AlignLeft | Qt::AlignTop);
        member->move(x(left), y(top));
        if (width > 0)
            member->resize(x(width), y(height));
        member->setText(design);
        member->setAutoSize(look.autoSize);
    };

    const QColor yellow(255, 255, 0);
    const QColor blue(0, 0, 255);
    const QColor red(255, 0, 0);
    const QColor cyan(0, 255, 255);

    Look factor;
    factor.clear = false;
    factor.border = true;
    factor.centred = true;
    factor.autoSize = true;
    factor.background = yellow;
    factor.foreground = blue;
    factor.font = face(Face::Arial, 48, true);
    label(lblNum1, "lblNum1", 840, 0, 0, 0, QString(), factor);
    label(Label2, "Label2", 2400, 0, 615, 975, text(Texts::times),
          {true, false, true, false, {}, yellow, face(Face::Arial, 48, false)});
    label(lblNum2, "lblNum2", 4155, 0, 0, 0, QString(), factor);
    label(Label4, "Label4", 5880, 0, 615, 975, text(Texts::equals),
          {true, false, true, false, {}, yellow, face(Face::Arial, 48, true)});

    txtAnswer = new AnswerBox(m_canvas);
    txtAnswer->setObjectName(QStringLiteral("txtAnswer"));
    txtAnswer->setGeometry(x(8160), y(0), x(2775), y(1200));
    txtAnswer->setFont(face(Face::Arial, 48, true));
    txtAnswer->setMaxLength(4);
    txtAnswer->setToolTip(text(Texts::answerTip));
    {
        QPalette palette = txtAnswer->palette();
        palette.setColor(QPalette::Base, QColor(255, 255, 128));
        palette.setColor(QPalette::Text, blue);
        txtAnswer->setPalette(palette);
    }
    txtAnswer->setKeyPressHandler([this](int keyAscii) {
        int result = KeyCode::dropped;
        guarded([&] { result = answerKeyPress(keyAscii); });
        return result;
    });

    label(Label11, "Label11", 0, 1320, 0, 0, text(Texts::timeLeft),
          {true, false, false, true, {}, yellow, face(Face::SansSerif, 9.75, false)});

    Image1 = new QLabel(m_canvas);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(x(480), y(1680), x(480), y(480));
    Image1->setPixmap(picture(QStringLiteral("stopwatch"), Image1->size(), devicePixelRatioF()));
    Image1->setToolTip(text(Texts::stopwatchTip));

    label(lblMessage, "lblMessage", 1680, 2040, 6615, 615, QString(),
          {true, false, true, false, {}, red, face(Face::SansSerif, 24, true, true)});
    // A long name would cut the verdict at both ends.
    lblMessage->setGrowing(true);
    lblMessage->setCursor(iconPointer());
    label(lblconto, "lblconto", 0, 2280, 1575, 495, text(Texts::clockDesign),
          {true, true, false, false, {}, yellow, face(Face::ArialBlack, 12, true)});
    label(Label6, "Label6", 240, 3360, 0, 0, text(Texts::rightAnswers),
          {true, true, true, true, {}, QColor(0, 192, 0), face(Face::SansSerif, 18, false)});
    label(Label1, "Label1", 3840, 3360, 0, 0, text(Texts::wrongAnswers),
          {true, true, false, true, {}, red, face(Face::SansSerif, 18, false)});
    label(Label3, "Label3", 7440, 3360, 0, 0, text(Texts::totalAnswers),
          {true, true, false, true, {}, blue, face(Face::SansSerif, 18, false)});
    label(lblScore, "lblScore", 1080, 4080, 0, 0, text(Texts::zero),
          {true, true, true, true, {}, {}, face(Face::Times, 36, true)});
    lblScore->setToolTip(text(Texts::scoreTip));
    label(lblScore1, "lblScore1", 4830, 4080, 0, 0, text(Texts::zero),
          {true, true, true, true, {}, red, face(Face::Times, 36, true)});
    label(lblScore2, "lblScore2", 8310, 4080, 0, 0, text(Texts::zero),
          {true, true, true, true, {}, blue, face(Face::Times, 36, true)});

    const auto button = [&](QToolButton *&member, const char *name, int left, int top, int width,
                            int height, const char16_t *caption, const QColor &background) {
        member = new QToolButton(m_canvas);
        member->setStyle(new FocusRingStyle(member));
        member->setObjectName(QLatin1String(name));
        member->setGeometry(x(left), y(top), x(width), y(height));
        member->setText(text(caption));
        member->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        member->setFocusPolicy(Qt::StrongFocus);
        member->setFont(face(Face::SansSerif, 8.25, true));
        member->setIconSize(QSize(32, 32));
        QPalette palette = member->palette();
        palette.setColor(QPalette::Button, background);
        member->setPalette(palette);
    };

    const qreal ratio = devicePixelRatioF();
    button(cmdNext, "cmdNext", 4200, 5280, 1815, 1095, Texts::nextCaption, QColor(0, 192, 192));
    QIcon nextIcon(picture(QStringLiteral("next_smile"), {32, 32}, ratio));
    nextIcon.addPixmap(picture(QStringLiteral("next_neutral"), {32, 32}, ratio), QIcon::Disabled);
    const QIcon laughIcon(picture(QStringLiteral("next_laugh"), {32, 32}, ratio));
    cmdNext->setIcon(nextIcon);
    cmdNext->setToolTip(text(Texts::nextTip));
    cmdNext->setCursor(iconPointer());
    cmdNext->setEnabled(false);
    connect(cmdNext, &QToolButton::pressed, cmdNext,
            [this, laughIcon] { cmdNext->setIcon(laughIcon); });
    connect(cmdNext, &QToolButton::released, cmdNext,
            [this, nextIcon] { cmdNext->setIcon(nextIcon); });

    button(cmdExit, "cmdExit", 7680, 5280, 2055, 1095, Texts::exitCaption, QColor(192, 0, 192));
    cmdExit->setIcon(QIcon(picture(QStringLiteral("exit_noentry"), {32, 32}, ratio)));
    cmdExit->setToolTip(text(Texts::exitTip));

    label(Label14, "Label14", 600, 5520, 0, 0, text(Texts::challenger),
          {true, true, true, true, {}, cyan, face(Face::SansSerif, 13.5, false)});
    label(lblnome1, "lblnome1", 240, 6480, 0, 0, QString(),
          {true, true, false, true, {}, cyan, face(Face::SansSerif, 13.5, true)});
    label(Label12, "Label12", 120, 7560, 2775, 615, text(Texts::recordIs),
          {true, false, false, false, {}, yellow, face(Face::SansSerif, 24, false)});
    label(lblnome, "lblnome", 3120, 7560, 0, 0, text(Texts::recordNameDesign),
          {true, false, false, true, {}, yellow, face(Face::SansSerif, 24, true)});
    label(Label13, "Label13", 8160, 7560, 0, 0, text(Texts::withPoints),
          {true, false, false, true, {}, yellow, face(Face::SansSerif, 24, false)});
    label(lblpunti, "lblpunti", 10560, 7560, 0, 0, text(Texts::zero),
          {true, false, false, true, {}, yellow, face(Face::SansSerif, 24, false)});
    // A long name moves what follows it on the line, rather than being drawn over it.
    new RecordLine(lblnome, Label13, lblpunti);

    // What a screen reader says of each control.
    const std::pair<QWidget *, const char16_t *> descriptions[] = {
            {lblNum1, Texts::firstFactorDescription},   {lblNum2, Texts::secondFactorDescription},
            {txtAnswer, Texts::answerDescription},      {lblMessage, Texts::verdictDescription},
            {lblconto, Texts::clockDescription},        {lblScore, Texts::rightCountDescription},
            {lblScore1, Texts::wrongCountDescription},  {lblScore2, Texts::totalCountDescription},
            {cmdNext, Texts::nextDescription},          {cmdExit, Texts::exitDescription},
            {lblnome1, Texts::playerDescription},       {lblnome, Texts::recordNameDescription},
            {lblpunti, Texts::recordPointsDescription},
    };
    for (const auto &[widget, description] : descriptions)
        widget->setAccessibleDescription(text(description));
    // Labels and buttons are named by their text; the box has none of its own.
    txtAnswer->setAccessibleName(text(Texts::answerName));
    // A screen reader does not speak a label's new text unless it has the focus, so the
    // question and the verdict are told with the focus, and the time left with them or alone.
    m_announcer = new Announcer(m_canvas);
    buildEars();

    bindEvents();
}

void Tavola::bindEvents()
{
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

bool Tavola::event(QEvent *event)
{
    if (event->type() == QEvent::WindowActivate && m_activationPending) {
        // Once per load: boxes closing and coming back from another program activate it too.
        m_activationPending = false;
        // Queued, so that a resize the activation overtook (maximizing) lands first.
        QMetaObject::invokeMethod(
                this, [this] { guarded([this] { activated(); }); }, Qt::QueuedConnection);
        return QMainWindow::event(event);
    }
    return QMainWindow::event(event);
}

void Tavola::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange)
        guarded([this] { resized(); });
}

// Where the window system cannot be told that the window stays put (or would give up
// maximizing for it), a window moved in its normal state goes back to its place.
void Tavola::moveEvent(QMoveEvent *event)
{
    QMainWindow::moveEvent(event);
    if (m_returnPosted || !isVisible() || windowState() != Qt::WindowNoState)
        return;
    m_returnPosted = true;
    QTimer::singleShot(0, this, [this] {
        m_returnPosted = false;
        if (isVisible() && windowState() == Qt::WindowNoState && geometry().topLeft() != m_home)
            setGeometry(QRect(m_home, geometry().size()));
    });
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
            earForBox(box);
    }
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        // A screen reader stops speaking at every key.
        if (!key->isAutoRepeat() && isFirstDeliveryHere(watched))
            keyPressedWhileTold();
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
