#include "platform/realplatform.h"

#include "platform/keyrelease.h"
#include "platform/platformtexts.h"
#include "platform/readervoice.h"
#include "rules/runtimeerror.h"

#include <QCoreApplication>
#include <QDate>
#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QFontMetrics>
#include <QGridLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QRandomGenerator>
#include <QSpacerItem>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <system_error>

namespace {

// The width a box needs for the window manager to show its whole title: the title in a bold
// face no smaller than the application's, beside the frame's icon and buttons, each about as
// wide as the title bar is high. Qt itself leaves only 50 pixels for them, and a short text
// made the farewell's title "Data 25/12/26" come out cut.
int widthForTitle(const QString &title)
{
    QFont face = QApplication::font("QMdiSubWindowTitleBar");
    if (face.pointSizeF() < QApplication::font().pointSizeF())
        face.setPointSizeF(QApplication::font().pointSizeF());
    face.setBold(true);
    const QFontMetrics metrics(face);
    const int titleBar = metrics.height() + 10;
    return metrics.horizontalAdvance(title) + 4 * titleBar + 24;
}

// widthForTitle on a thread of its own, whose fonts go when it ends (nothing in the game is drawn
// in that face, and the window's thread would keep its file and tables for good), or here where
// no thread can be started.
std::future<int> measuredAside(const QString &title)
{
    try {
        return std::async(std::launch::async, widthForTitle, title);
    } catch (const std::system_error &) {
        std::promise<int> measured;
        measured.set_value(widthForTitle(title));
        return measured.get_future();
    }
}

// A message box lays itself out to its text and fixes its size when shown; a spacer as wide as
// the title needs, under everything else, widens that size and moves nothing.
void makeRoomForTitle(QMessageBox &box)
{
    auto *grid = qobject_cast<QGridLayout *>(box.layout());
    if (!grid)
        return;
    const QMargins margins = grid->contentsMargins();
    const int room = measuredAside(box.windowTitle()).get() - margins.left() - margins.right();
    grid->addItem(new QSpacerItem(room, 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
                  grid->rowCount(), 0, 1, grid->columnCount());
}

QMessageBox::StandardButton standardButton(BoxButton button)
{
    switch (button) {
    case BoxButton::Yes:
        return QMessageBox::Yes;
    case BoxButton::No:
        return QMessageBox::No;
    case BoxButton::Ok:
        break;
    }
    return QMessageBox::Ok;
}

class CueEvent : public QEvent
{
public:
    explicit CueEvent(QByteArray cuePath) : QEvent(type()), path(std::move(cuePath)) { }

    static QEvent::Type type()
    {
        static const auto registered = QEvent::Type(QEvent::registerEventType());
        return registered;
    }

    const QByteArray path;
};

} // namespace

void CueCourier::send(const QByteArray &path)
{
    QCoreApplication::postEvent(this, new CueEvent(path), Qt::LowEventPriority - 1);
}

bool CueCourier::event(QEvent *event)
{
    if (event->type() != CueEvent::type())
        return QObject::event(event);
    const QByteArray &path = static_cast<CueEvent *>(event)->path;
    m_guard([&] { m_player.play(path); });
    return true;
}

// Qt's system source, which the window loads anyway, rather than std::random_device, whose
// library code would be paged in for this one draw.
RealPlatform::RealPlatform() : m_generator(QRandomGenerator::system()->generate())
{
    watchLostKeyReleases();
}

RealPlatform::~RealPlatform() = default;

BoxButton RealPlatform::messageBox(QWidget *parent, const MessageBoxRequest &request)
{
    QMessageBox box(parent);
    box.setWindowTitle(request.title);
    // The player's name ends up in boxes; it must never be read as markup.
    box.setTextFormat(Qt::PlainText);
    box.setText(request.text);
    box.setIcon(request.icon == BoxIcon::Question ? QMessageBox::Question : QMessageBox::NoIcon);
    if (request.buttons == BoxButtons::YesNo) {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.button(QMessageBox::Yes)->setText(QString::fromUtf16(PlatformTexts::yesButton));
        box.button(QMessageBox::No)->setText(QString::fromUtf16(PlatformTexts::noButton));
    } else {
        box.setStandardButtons(QMessageBox::Ok);
        box.button(QMessageBox::Ok)->setText(QString::fromUtf16(PlatformTexts::okButton));
    }
    box.setDefaultButton(standardButton(request.defaultButton));
    makeRoomForTitle(box);
    box.exec();

    if (request.buttons == BoxButtons::YesNo)
        return box.clickedButton() == box.button(QMessageBox::Yes) ? BoxButton::Yes : BoxButton::No;
    return BoxButton::Ok;
}

QString RealPlatform::inputBox(QWidget *parent, const QString &prompt, const QString &title)
{
    // Nothing else needs the title bar's bold face before the name prompt, and loading it takes
    // a good part of the time to the prompt: it is measured beside the box being built.
    std::future<int> titleWidth = measuredAside(title);
    QInputDialog dialog(parent);
    dialog.setWindowTitle(title);
    dialog.setInputMode(QInputDialog::TextInput);
    dialog.setLabelText(prompt);
    dialog.setTextValue(QString());
    dialog.setOkButtonText(QString::fromUtf16(PlatformTexts::okButton));
    dialog.setCancelButtonText(QString::fromUtf16(PlatformTexts::cancelButton));
    if (QLabel *label = dialog.findChild<QLabel *>()) {
        label->setTextFormat(Qt::PlainText);
        // The prompt names the text box, so a screen reader asks the question with the box.
        if (QLineEdit *box = dialog.findChild<QLineEdit *>())
            label->setBuddy(box);
    }
    // The dialog's layout holds it at the least size of what it holds: the text box widens it.
    if (QLineEdit *box = dialog.findChild<QLineEdit *>()) {
        const QMargins margins = dialog.layout() ? dialog.layout()->contentsMargins() : QMargins();
        box->setMinimumWidth(
                qMax(box->minimumSizeHint().width(),
                     titleWidth.get() - margins.left() - margins.right()));
    }
    if (dialog.exec() != QDialog::Accepted)
        return QString();
    return dialog.textValue();
}

float RealPlatform::nextRandom()
{
    // The top 24 bits, scaled exactly into a float: never 1.0, which a float distribution can
    // give after rounding.
    return float(m_generator() >> 8) * (1.0f / 16777216.0f);
}

void RealPlatform::reseed()
{
    // The time of day to the nanosecond where the clock has it, so two questions set in the same
    // second still get different draws.
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    const auto ticks = std::chrono::duration_cast<std::chrono::nanoseconds>(now).count();
    const auto value = static_cast<unsigned long long>(ticks);
    std::seed_seq seed{unsigned(value & 0xffffffffu), unsigned(value >> 32)};
    m_generator.seed(seed);
}

void RealPlatform::playWave(const QByteArray &path)
{
    prepareSound();
    // In the caller's handler, so that a sound call that cannot be found stops it there.
    m_wavePlayer->ensureReady();
    // Without an event loop (a program that only plays cues) there is no repaint to wait for.
    if (m_courier)
        m_courier->send(path);
    else
        m_wavePlayer->play(path);
}

void RealPlatform::prepareSound()
{
    // Not at start, so that the name prompt does not wait for the sound system.
    if (m_wavePlayer)
        return;
    if (!m_readerVoice)
        m_readerVoice = ReaderVoice::create();
    m_readerVoice->prepare();
    m_wavePlayer = WavePlayer::create();
    if (QCoreApplication::instance())
        m_courier = std::make_unique<CueCourier>(
                *m_wavePlayer, [this](const std::function<void()> &work) { guarded(work); });
}

void RealPlatform::sayOverScreenReader(const QStringList &texts,
                                       std::function<void(bool said)> done)
{
    QCoreApplication *application = QCoreApplication::instance();
    if (!application) {
        done(false);
        return;
    }
    if (!m_readerVoice)
        m_readerVoice = ReaderVoice::create();
    // The answer comes on the speech thread; the window hears it on its own.
    m_readerVoice->say(texts, [this, application, alive = std::weak_ptr(m_alive),
                               done = std::move(done)](bool said) {
        QMetaObject::invokeMethod(
                application,
                [this, alive, done, said] {
                    if (alive.lock())
                        guarded([&] { done(said); });
                },
                Qt::QueuedConnection);
    });
}

void RealPlatform::hushScreenReaderFollowers()
{
    if (m_readerVoice)
        m_readerVoice->hushFollowers();
}

void RealPlatform::silenceScreenReader()
{
    // The window waits for it: the box it opens next must not be silenced with the rest. The
    // server answers within milliseconds; one that does not is not waited for long.
    if (m_readerVoice)
        m_readerVoice->silenceAll(std::chrono::milliseconds(300));
}

void RealPlatform::setGuard(Guard guard)
{
    m_guard = std::move(guard);
}

void RealPlatform::guarded(const std::function<void()> &work)
{
    if (m_guard) {
        m_guard(work);
        return;
    }
    try {
        work();
    } catch (const RuntimeError &error) {
        showRuntimeError(nullptr, error);
        endProgram(1);
    } catch (const std::exception &error) {
        showRuntimeError(nullptr,
                         RuntimeError(RuntimeError::Internal, QString::fromLocal8Bit(error.what())));
        endProgram(1);
    }
}

QString RealPlatform::recordDirectory()
{
    return systemRecordDirectory();
}

QString RealPlatform::formerRecordDirectory()
{
    return systemFormerRecordDirectory();
}

QString RealPlatform::programFolder()
{
    return QDir::toNativeSeparators(QCoreApplication::applicationDirPath());
}

QString RealPlatform::todayShortDate()
{
    return QLocale::system().toString(QDate::currentDate(), QLocale::ShortFormat);
}

void RealPlatform::showRuntimeError(QWidget *parent, const RuntimeError &error)
{
    QMessageBox box(QMessageBox::Critical, QString::fromUtf16(PlatformTexts::errorBoxTitle),
                    error.message(), QMessageBox::Ok, parent);
    box.setTextFormat(Qt::PlainText);
    box.button(QMessageBox::Ok)->setText(QString::fromUtf16(PlatformTexts::okButton));
    makeRoomForTitle(box);
    box.exec();
}

void RealPlatform::endProgram(int exitCode)
{
    // Nothing of the program may run after the end: no event loop, no destructors.
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(exitCode);
}
