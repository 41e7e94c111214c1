// The floor with the game's controls: what a plain Qt 6 Widgets program does to show the game
// window's controls, and nothing clever. The same labels, text box, picture and buttons at the
// same places (in twips, through the logical DPI) with the same faces, colours and texts, a menu
// bar of four entries, an input box and a message box first; the central widget paints 256
// bands straight in its paint event, and the cues are played through libcanberra where the
// answer is judged. Nothing is kept between frames but what Qt keeps itself. Return judges the
// answer (always wrong here: the window turns black), the next Return sets a new question over
// new bands, as the game's default button does.

#include "app/texts.h"
#include "bench/floorbands.h"

#include <QApplication>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QRandomGenerator>
#include <QTimer>
#include <QToolButton>

#include <canberra.h>

#include <cmath>

namespace {

// No length is passed, so fromUtf16 reads up to the terminating null; an array without one would
// be read past its end.
QString text(const char16_t *s)
{
    return QString::fromUtf16(s);
}

QFont face(const char *family, const char *standIn, qreal points, QFont::Weight weight,
           bool italic = false)
{
    QFont font;
    font.setFamilies({QLatin1String(family), QLatin1String(standIn)});
    font.setPointSizeF(points);
    font.setWeight(weight);
    font.setItalic(italic);
    return font;
}

QFont arial(qreal points, bool bold)
{
    return face("Arial", "Liberation Sans", points, bold ? QFont::Bold : QFont::Normal);
}

QFont sansSerif(qreal points, bool bold, bool italic = false)
{
    return face("Microsoft Sans Serif", "Liberation Sans", points,
                bold ? QFont::Bold : QFont::Normal, italic);
}

QFont times(qreal points)
{
    return face("Times New Roman", "Liberation Serif", points, QFont::Bold);
}

// The size is in logical pixels: 32 at a ratio of 2 gives a 64 by 64 pixmap. The ratio is set
// before the painter opens, so the drawing below stays in logical units. The fill is needed
// because a new pixmap's content is undefined, and the inset of 1 leaves room for the outline.
QPixmap disc(const QColor &color, int size, qreal ratio)
{
    QPixmap pixmap(QSize(size, size) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(color);
    painter.drawEllipse(QRectF(1, 1, size - 2, size - 2));
    return pixmap;
}

// A label with a single-line border in its text's colour. A QFrame box would lay the text out
// lower than the top and cut it.
class Label : public QLabel
{
public:
    Label(QWidget *parent, bool border) : QLabel(parent), m_border(border)
    {
        // Keeps the text off the border's pixels; setFitted reads these margins back to size the
        // label.
        if (border)
            setContentsMargins(1, 1, 1, 1);
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        // The text goes first, so that the border is drawn over it and stays whole.
        QLabel::paintEvent(event);
        if (!m_border)
            return;
        QPainter painter(this);
        painter.setPen(palette().color(QPalette::WindowText));
        // A one-pixel outline reaches one pixel beyond the rectangle's width and height. In a
        // label 100 wide, the right edge must be drawn at 99, or it would be clipped.
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }

private:
    bool m_border;
};

// QLabel's own size hint is not its text's size; a label that fits its text takes that.
void setFitted(QLabel *label, const QString &shown)
{
    label->setText(shown);
    const QMargins frame = label->contentsMargins();
    // Measures with the label's current font, so the font has to be set before this is called. A
    // text of 20 by 30 makes a bordered label 22 by 32.
    label->resize(label->fontMetrics().size(0, shown)
                  + QSize(frame.left() + frame.right(), frame.top() + frame.bottom()));
}

// The background behind the controls, and their parent. Its look depends on two values alone; the
// setters change them and ask for a repaint, which the event loop delivers later, so several
// changes in one handler can share one paint.
class Bands : public QWidget
{
public:
    // Tells Qt not to erase the background before a paint, so the paint event has to cover the
    // whole area it is asked for.
    Bands() { setAttribute(Qt::WA_OpaquePaintEvent); }

    void setBlack()
    {
        m_black = true;
        update();
    }

    void newBands()
    {
        m_black = false;
        // The bound is exclusive: shades run from 0 to 14, and the same one may come twice in a
        // row.
        m_shade = QRandomGenerator::global()->bounded(15);
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override { paintFloorBands(this, m_black, m_shade); }

private:
    bool m_black = false;
    int m_shade = 3;
};

// The window with its controls, counters and sound context. The raw pointers don't own the
// widgets: those belong to the bands, which the main window owns as its central widget. They are
// null until build has run, so build must come before question and judge.
struct Window
{
    QMainWindow main;
    Bands *bands = nullptr;
    QLabel *first = nullptr;
    QLabel *second = nullptr;
    QLineEdit *answer = nullptr;
    QLabel *verdict = nullptr;
    QLabel *clock = nullptr;
    QLabel *right = nullptr;
    QLabel *wrong = nullptr;
    QLabel *total = nullptr;
    QToolButton *next = nullptr;
    QToolButton *exit = nullptr;
    ca_context *sound = nullptr;
    int rightCount = 0;
    int wrongCount = 0;
    // Five minutes, counted down by the timer in main; a new question doesn't reset it.
    int seconds = 300;

    void build(const QString &player);
    void question();
    void judge();
};

void Window::build(const QString &player)
{
    main.setWindowTitle(QStringLiteral("Floor window"));
    // The first entry is a real menu with one line in it. The other three are plain actions on the
    // bar, and none has a handler connected.
    QMenu *table = main.menuBar()->addMenu(text(Texts::tableMenu));
    table->addAction(text(Texts::instructionsMenu));
    main.menuBar()->addAction(text(Texts::timeMenu));
    main.menuBar()->addAction(text(Texts::recordMenu));
    main.menuBar()->addAction(text(Texts::newGameMenu));

    bands = new Bands;
    main.setCentralWidget(bands);
    const qreal dpiX = main.logicalDpiX();
    const qreal dpiY = main.logicalDpiY();
    // A twip is 1/1440 inch: 840 twips at 96 DPI are 56 pixels. Each axis uses its own DPI, as the
    // two may differ.
    const auto x = [dpiX](int twips) { return qRound(twips * dpiX / 1440.0); };
    const auto y = [dpiY](int twips) { return qRound(twips * dpiY / 1440.0); };

    // A label at left, top; of the given size, or fitted to its text when width is 0.
    const auto label = [&](int left, int top, int width, int height, const QString &shown,
                           const QColor &colour, const QFont &font, bool border, bool centred) {
        auto *made = new Label(bands, border);
        // Comes before the text is fitted below, since the fitting measures with this font.
        made->setFont(font);
        QPalette palette = made->palette();
        palette.setColor(QPalette::WindowText, colour);
        made->setPalette(palette);
        made->setAlignment((centred ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignTop);
        made->move(x(left), y(top));
        if (width > 0) {
            made->setText(shown);
            made->resize(x(width), y(height));
        } else {
            setFitted(made, shown);
        }
        return made;
    };
    const QColor yellow(255, 255, 0);
    const QColor blue(0, 0, 255);
    const QColor red(255, 0, 0);
    const QColor cyan(0, 255, 255);

    // A factor starts empty and is fitted again by each question. QLabel paints no background of
    // its own, so the yellow shows only because auto-fill is switched on.
    const auto factor = [&](int left) {
        QLabel *made = label(left, 0, 0, 0, QString(), blue, arial(48, true), true, true);
        QPalette palette = made->palette();
        palette.setColor(QPalette::Window, yellow);
        made->setPalette(palette);
        made->setAutoFillBackground(true);
        return made;
    };
    first = factor(840);
    label(2400, 0, 615, 975, text(Texts::times), yellow, arial(48, false), false, true);
    second = factor(4155);
    label(5880, 0, 615, 975, text(Texts::equals), yellow, arial(48, true), false, true);

    answer = new QLineEdit(bands);
    answer->setGeometry(x(8160), y(0), x(2775), y(1200));
    answer->setFont(arial(48, true));
    answer->setMaxLength(4);
    answer->setToolTip(text(Texts::answerTip));
    QPalette boxPalette = answer->palette();
    boxPalette.setColor(QPalette::Base, QColor(255, 255, 128));
    boxPalette.setColor(QPalette::Text, blue);
    answer->setPalette(boxPalette);

    label(0, 1320, 0, 0, text(Texts::timeLeft), yellow, sansSerif(9.75, false), false, false);
    auto *stopwatch = new QLabel(bands);
    stopwatch->setGeometry(x(480), y(1680), x(480), y(480));
    // The disc takes its size from the label, so the geometry has to be set first: 480 twips give
    // 32 pixels at 96 DPI.
    stopwatch->setPixmap(disc(Qt::lightGray, stopwatch->width(), main.devicePixelRatioF()));
    stopwatch->setToolTip(text(Texts::stopwatchTip));
    // The verdict and the clock have fixed sizes, so changing their text does not move or resize
    // them. The three counts further down are fitted instead and grow with their digits.
    verdict = label(1680, 2040, 6615, 615, QString(), red, sansSerif(24, true, true), false, true);
    clock = label(0, 2280, 1575, 495, text(Texts::clockDesign), yellow,
                  face("Arial Black", "Liberation Sans", 12, QFont::Black), true, false);
    label(240, 3360, 0, 0, text(Texts::rightAnswers), QColor(0, 192, 0), sansSerif(18, false), true,
          true);
    label(3840, 3360, 0, 0, text(Texts::wrongAnswers), red, sansSerif(18, false), true, false);
    label(7440, 3360, 0, 0, text(Texts::totalAnswers), blue, sansSerif(18, false), true, false);
    right = label(1080, 4080, 0, 0, text(Texts::zero), Qt::black, times(36), true, true);
    right->setToolTip(text(Texts::scoreTip));
    wrong = label(4830, 4080, 0, 0, text(Texts::zero), red, times(36), true, true);
    total = label(8310, 4080, 0, 0, text(Texts::zero), blue, times(36), true, true);

    const auto button = [&](int left, int width, const char16_t *caption, const QColor &colour) {
        auto *made = new QToolButton(bands);
        made->setGeometry(x(left), y(5280), x(width), y(1095));
        made->setText(text(caption));
        made->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        // A tool button takes the focus by Tab alone unless told otherwise; this adds the click.
        made->setFocusPolicy(Qt::StrongFocus);
        made->setFont(sansSerif(8.25, true));
        made->setIconSize(QSize(32, 32));
        QPalette palette = made->palette();
        palette.setColor(QPalette::Button, colour);
        made->setPalette(palette);
        return made;
    };
    const qreal ratio = main.devicePixelRatioF();
    next = button(4200, 1815, Texts::nextCaption, QColor(0, 192, 192));
    QIcon smile(disc(Qt::yellow, 32, ratio));
    // Without a picture for the disabled state, Qt would derive one from the normal picture.
    smile.addPixmap(disc(Qt::gray, 32, ratio), QIcon::Disabled);
    next->setIcon(smile);
    next->setToolTip(text(Texts::nextTip));
    // Disabled means that an answer is awaited; ReturnKey reads this state to decide what Return
    // does.
    next->setEnabled(false);
    exit = button(7680, 2055, Texts::exitCaption, QColor(192, 0, 192));
    exit->setIcon(QIcon(disc(Qt::red, 32, ratio)));
    exit->setToolTip(text(Texts::exitTip));

    label(600, 5520, 0, 0, text(Texts::challenger), cyan, sansSerif(13.5, false), true, true);
    label(240, 6480, 0, 0, player, cyan, sansSerif(13.5, true), true, false);
    label(120, 7560, 2775, 615, text(Texts::recordIs), yellow, sansSerif(24, false), false, false);
    // The record's holder and points, empty as the game shows them before any record.
    label(3120, 7560, 0, 0, QString(), yellow, sansSerif(24, true), false, false);
    label(8160, 7560, 0, 0, text(Texts::withPoints), yellow, sansSerif(24, false), false, false);
    label(10560, 7560, 0, 0, QString(), yellow, sansSerif(24, false), false, false);

    ca_context_create(&sound);
}

// Sets the next question and returns the controls to the waiting state. The first factor is fixed
// at 2, which judge relies on when it works out the product; the second runs from 1 to 9, because
// the upper bound is exclusive.
void Window::question()
{
    setFitted(first, QStringLiteral("2"));
    setFitted(second, QString::number(QRandomGenerator::global()->bounded(1, 10)));
    answer->clear();
    verdict->clear();
    // The focus leaves the next button before that button is disabled; otherwise Qt would itself
    // move the focus on from a disabled widget.
    answer->setFocus();
    next->setEnabled(false);
    bands->newBands();
}

// Compares the answer with twice the number shown in the second label, which is the only place
// that number is kept. With 7 shown, 14 is right; 15 adds one to the wrong count, shows 14 in the
// verdict and turns the bands black. An empty or non-numeric answer reads as 0, which no product
// from 2 to 18 equals, so it counts as wrong.
void Window::judge()
{
    const QString cue = QCoreApplication::applicationDirPath() + QStringLiteral("/../suoni/");
    const bool isRight = answer->text().toInt() == 2 * second->text().toInt();
    if (isRight) {
        ++rightCount;
        verdict->setText(text(Texts::rightVerdict) + text(Texts::rightVerdictTail));
    } else {
        verdict->setText(text(Texts::wrongVerdict) + QString::number(2 * second->text().toInt()));
        setFitted(wrong, QString::number(++wrongCount));
        bands->setBlack();
    }
    setFitted(right, QString::number(rightCount));
    setFitted(total, QString::number(rightCount + wrongCount));
    const QByteArray path = (cue + text(isRight ? Texts::rightCue : Texts::wrongCue)).toLocal8Bit();
    // Cancelling by the id that the next line plays under cuts off a cue still sounding, so two
    // quick answers don't overlap. Both calls must use the same id. Playing doesn't wait for the
    // sound to end.
    ca_context_cancel(sound, 1);
    ca_context_play(sound, 1, CA_PROP_MEDIA_FILENAME, path.constData(), nullptr);
    // Must precede setFocus, as a disabled widget can't take the focus. From here on Return asks
    // for a new question.
    next->setEnabled(true);
    // Marks the window as driven by the keyboard, so that the style draws the focus frame on the
    // button.
    main.setAttribute(Qt::WA_KeyboardFocusChange);
    next->setFocus(Qt::TabFocusReason);
}

// Return judges the answer while the next button is disabled, and presses it once enabled.
class ReturnKey : public QObject
{
public:
    // Keeps only a reference, so the window must outlive the filter; main declares the window
    // first, which destroys it last.
    explicit ReturnKey(Window &window) : m_window(window) { }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Installed on the application, the filter sees one key press several times: at the native
        // window, at the focus widget and at parents it is passed on to. Acting at the focus
        // widget alone makes one press count once.
        if (event->type() != QEvent::KeyPress || watched != QApplication::focusWidget())
            return false;
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key != Qt::Key_Return && key != Qt::Key_Enter)
            return false;
        // With the next button enabled, Return sets a question whichever control has the focus,
        // the exit button included. While it is disabled, Return counts only in the answer box.
        if (m_window.next->isEnabled())
            m_window.question();
        else if (watched == m_window.answer)
            m_window.judge();
        else
            return false;
        // Stops the event here, so the focused control doesn't act on the same key as well.
        return true;
    }

private:
    Window &m_window;
};

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    // The game's style and steady caret, so that both draw and wait alike.
    QApplication::setStyle(QStringLiteral("Fusion"));
    QApplication::setCursorFlashTime(0);

    // Cancelling gives an empty name, and the program goes on with it.
    const QString player
            = QInputDialog::getText(nullptr, QStringLiteral("Floor"), text(Texts::askName));
    QMessageBox greeting;
    greeting.setWindowTitle(QStringLiteral("Floor"));
    greeting.setText(u' ' + player + text(Texts::greetingTail));
    greeting.exec();

    Window window;
    window.build(player);
    ReturnKey returnKey(window);
    // Installed after both dialogs have closed, so Return in them keeps its usual meaning.
    app.installEventFilter(&returnKey);
    QTimer timer;
    // The default coarse timer may be off by about 5 percent, some 50 ms on each second.
    timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer, &QTimer::timeout, window.clock, [&window] {
        // Stops at zero while the timer runs on. The first tick takes 300 to 299, which the next
        // statement shows as 00:04:59.
        window.seconds = qMax(0, window.seconds - 1);
        window.clock->setText(QStringLiteral("%1:%2:%3")
                                      .arg(0, 2, 10, QLatin1Char('0'))
                                      .arg(window.seconds / 60, 2, 10, QLatin1Char('0'))
                                      .arg(window.seconds % 60, 2, 10, QLatin1Char('0')));
    });
    timer.start(1000);
    window.main.showMaximized();
    // Fills the two factor labels, empty until now, and puts the keyboard in the answer box.
    window.question();
    return QApplication::exec();
}
