// The parts of RealPlatform that can be checked without a person: its boxes (answered through
// their own API), the random source, the program's folder, today's date, the record directory,
// and when a cue request reaches the sound player.

#include "platform/realplatform.h"
#include "rules/numbers.h"
#include "rules/runtimeerror.h"

#include <QAccessible>
#include <QApplication>
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cmath>
#include <functional>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <unistd.h>
#endif

// Qt Test keeps table cells as QVariant, so the box enums need a metatype before addColumn and
// QFETCH can carry them.
Q_DECLARE_METATYPE(BoxButtons)
Q_DECLARE_METATYPE(BoxIcon)
Q_DECLARE_METATYPE(BoxButton)

namespace {

// Runs the check as soon as a modal box is open; the box itself waits in its own loop.
void whenBoxOpens(std::function<void(QWidget *)> check)
{
    // Has to be armed before the call that opens the box, because that call returns only after the
    // box has closed. The timer then fires inside the box's own event loop.
    auto *poll = new QTimer;
    poll->setInterval(10);
    // The check is captured by copy, since this function has returned by the time the timer fires.
    QObject::connect(poll, &QTimer::timeout, poll, [poll, check] {
        if (QWidget *box = QApplication::activeModalWidget()) {
            // Stopped before the check runs, so that a later tick cannot start it a second time.
            // The timer is emitting the signal at this moment, hence deleteLater instead of a
            // plain delete.
            poll->stop();
            poll->deleteLater();
            check(box);
            // A failed check leaves the box open; close it so the test reports instead of hanging.
            if (box->isVisible())
                box->close();
        }
    });
    poll->start();
}

// Sets an environment variable for the length of a test and puts the old value back.
class EnvGuard
{
public:
    explicit EnvGuard(const char *name)
        : m_name(name), m_had(qEnvironmentVariableIsSet(name)), m_old(qgetenv(name))
    { }
    ~EnvGuard()
    {
        // Runs on every way out of the test, including the early return of a failed QVERIFY. A
        // variable that was unset is removed again, not left behind as an empty one.
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }

private:
    // Only the pointer is kept, so the name must outlive the guard; the string literals used here
    // do.
    const char *m_name;
    // Needed beside m_old because qgetenv gives an empty array both for an unset variable and for
    // an empty one.
    bool m_had;
    QByteArray m_old;
};

} // namespace

class TestRealPlatform : public QObject
{
    Q_OBJECT

private slots:
    void nextRandomStaysBelowOne();
    void reseedChangesTheSequence();

    void messageBox_data();
    void messageBox();
    void inputBoxReturnsTypedText();
    void inputBoxCancelledGivesEmptyText();
    void runtimeErrorBox();
    void programFolderAndDate();
    void cueWaitsForTheQueuedRepaint_data();
    void cueWaitsForTheQueuedRepaint();
    void cuePlaysUnderTheGuard();

#ifdef Q_OS_UNIX
    void recordDirectoryFollowsXdgDataHome();
    void recordDirectoryFallsBackToHome();
    void recordDirectoryIsMadePrivate();
#endif
};

void TestRealPlatform::nextRandomStaysBelowOne()
{
    RealPlatform platform;
    double sum = 0;
    float lowest = 1, highest = 0;
    // Enough draws to reach both ends: about 2000 are expected below 0.001 and as many above
    // 0.999. The mean of so many uniform draws strays by roughly 0.0002, so the limit of 0.005
    // leaves a wide margin against chance failures.
    const int draws = 2000000;
    for (int i = 0; i < draws; ++i) {
        const float r = platform.nextRandom();
        // Written as a negated range so that a NaN, for which both comparisons are false, is
        // rejected too.
        if (!(r >= 0.0f && r < 1.0f))
            QFAIL(qPrintable(QStringLiteral("draw %1 out of [0,1)").arg(double(r), 0, 'g', 10)));
        // The scaled draws of the game must stay within their ranges.
        QVERIFY(::scaledDraw(r, 15) <= 14);
        lowest = std::min(lowest, r);
        highest = std::max(highest, r);
        sum += r;
    }
    QVERIFY(lowest < 0.001f);
    QVERIFY(highest > 0.999f);
    QVERIFY(std::fabs(sum / draws - 0.5) < 0.005);
}

void TestRealPlatform::reseedChangesTheSequence()
{
    RealPlatform platform;
    platform.reseed();
    const float first = platform.nextRandom();
    const float second = platform.nextRandom();
    QTest::qWait(2); // sub-second resolution: a few milliseconds later is another seed
    platform.reseed();
    const float third = platform.nextRandom();
    const float fourth = platform.nextRandom();
    // One float may come out the same under two seeds by chance, so a difference in either of the
    // two draws is enough.
    QVERIFY(first != third || second != fourth);
}

void TestRealPlatform::messageBox_data()
{
    QTest::addColumn<BoxButtons>("buttons");
    QTest::addColumn<BoxIcon>("icon");
    QTest::addColumn<BoxButton>("defaultButton");
    QTest::addColumn<BoxButton>("press");

    QTest::newRow("ok") << BoxButtons::Ok << BoxIcon::None << BoxButton::Ok << BoxButton::Ok;
    QTest::newRow("yes/no, question, yes default, yes")
            << BoxButtons::YesNo << BoxIcon::Question << BoxButton::Yes << BoxButton::Yes;
    QTest::newRow("yes/no, question, no default, no")
            << BoxButtons::YesNo << BoxIcon::Question << BoxButton::No << BoxButton::No;
    // The button pressed differs from the default, which shows that the answer comes from the
    // click and not from the default.
    QTest::newRow("yes/no, no icon, yes default, no")
            << BoxButtons::YesNo << BoxIcon::None << BoxButton::Yes << BoxButton::No;
}

void TestRealPlatform::messageBox()
{
    QFETCH(BoxButtons, buttons);
    QFETCH(BoxIcon, icon);
    QFETCH(BoxButton, defaultButton);
    QFETCH(BoxButton, press);

    QWidget parent;
    RealPlatform platform;
    MessageBoxRequest request;
    request.text = QStringLiteral("Vuoi <b>giocare</b> ancora?");
    request.title = QStringLiteral("Contarella");
    request.buttons = buttons;
    request.icon = icon;
    request.defaultButton = defaultButton;

    // A failed QCOMPARE inside the lambda returns from the lambda only, not from the test. This
    // flag shows afterwards that the lambda ran and met a box of the expected type.
    bool checked = false;
    // Capturing the locals by reference works because messageBox blocks until the box is closed,
    // so they are still alive when the lambda runs.
    whenBoxOpens([&](QWidget *widget) {
        auto *box = qobject_cast<QMessageBox *>(widget);
        QVERIFY(box);
        checked = true;
        QCOMPARE(box->parentWidget(), &parent);
        QCOMPARE(box->windowTitle(), request.title);
        QCOMPARE(box->text(), request.text);
        // Plain text makes the <b> in the request show as typed characters instead of turning the
        // word bold.
        QCOMPARE(box->textFormat(), Qt::PlainText);
        QCOMPARE(box->icon(),
                 icon == BoxIcon::Question ? QMessageBox::Question : QMessageBox::NoIcon);
        const auto expectedButtons = buttons == BoxButtons::Ok
                ? QMessageBox::StandardButtons(QMessageBox::Ok)
                : QMessageBox::Yes | QMessageBox::No;
        QCOMPARE(box->standardButtons(), expectedButtons);
        const auto standard = [](BoxButton b) {
            return b == BoxButton::Yes   ? QMessageBox::Yes
                    : b == BoxButton::No ? QMessageBox::No
                                         : QMessageBox::Ok;
        };
        QCOMPARE(box->defaultButton(), box->button(standard(defaultButton)));
        if (buttons == BoxButtons::YesNo) {
            // The captions are fixed Italian ones, whatever the language of the system; the &
            // marks the keyboard shortcut.
            QCOMPARE(box->button(QMessageBox::Yes)->text(), QStringLiteral("&Sì"));
            QCOMPARE(box->button(QMessageBox::No)->text(), QStringLiteral("&No"));
        } else {
            QCOMPARE(box->button(QMessageBox::Ok)->text(), QStringLiteral("OK"));
        }
        // The click ends the box's loop and lets messageBox return, so it has to come after the
        // other checks.
        box->button(standard(press))->click();
    });
    const BoxButton answer = platform.messageBox(&parent, request);
    QVERIFY(checked);
    QCOMPARE(answer, press);
}

void TestRealPlatform::inputBoxReturnsTypedText()
{
    QWidget parent;
    RealPlatform platform;
    bool checked = false;
    whenBoxOpens([&](QWidget *widget) {
        auto *dialog = qobject_cast<QInputDialog *>(widget);
        QVERIFY(dialog);
        checked = true;
        QCOMPARE(dialog->parentWidget(), &parent);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Sfida"));
        QCOMPARE(dialog->labelText(), QStringLiteral("Come ti chiami?"));
        QCOMPARE(dialog->textValue(), QString());
        QCOMPARE(dialog->inputMode(), QInputDialog::TextInput);
        QCOMPARE(dialog->okButtonText(), QStringLiteral("OK"));
        QCOMPARE(dialog->cancelButtonText(), QStringLiteral("Annulla"));
        QLabel *label = dialog->findChild<QLabel *>();
        QVERIFY(label);
        QCOMPARE(label->textFormat(), Qt::PlainText);
        // A screen reader names the text box by the prompt.
        QVERIFY(label->buddy());
        QCOMPARE(label->buddy(), dialog->findChild<QLineEdit *>());
        QAccessibleInterface *box = QAccessible::queryAccessibleInterface(label->buddy());
        QVERIFY(box);
        QCOMPARE(box->text(QAccessible::Name), QStringLiteral("Come ti chiami?"));
        // The markup must come back unchanged, which shows that the answer is passed on exactly as
        // typed.
        dialog->setTextValue(QStringLiteral("Anna <i>"));
        dialog->accept();
    });
    QCOMPARE(platform.inputBox(&parent, QStringLiteral("Come ti chiami?"), QStringLiteral("Sfida")),
             QStringLiteral("Anna <i>"));
    QVERIFY(checked);
}

void TestRealPlatform::inputBoxCancelledGivesEmptyText()
{
    RealPlatform platform;
    whenBoxOpens([](QWidget *widget) {
        auto *dialog = qobject_cast<QInputDialog *>(widget);
        QVERIFY(dialog);
        // Text is entered before the cancel, so the empty result shows that cancelling discards it
        // and not merely that the box was empty.
        dialog->setTextValue(QStringLiteral("typed, then cancelled"));
        dialog->reject();
    });
    // QString comparison treats null and empty as equal, so this accepts either. It also covers a
    // box without a parent.
    QCOMPARE(platform.inputBox(nullptr, QStringLiteral("Nome"), QStringLiteral("Contarella")),
             QString());
}

void TestRealPlatform::runtimeErrorBox()
{
    QWidget parent;
    RealPlatform platform;
    const RuntimeError error(RuntimeError::Overflow);
    bool checked = false;
    whenBoxOpens([&](QWidget *widget) {
        auto *box = qobject_cast<QMessageBox *>(widget);
        QVERIFY(box);
        checked = true;
        QCOMPARE(box->parentWidget(), &parent);
        QCOMPARE(box->windowTitle(), QStringLiteral("Contarella"));
        // The number in the text belongs to RuntimeError::Overflow, and an empty line parts it
        // from the message.
        QCOMPARE(box->text(), QStringLiteral("Errore di run-time '6':\n\nOverflow"));
        QCOMPARE(box->icon(), QMessageBox::Critical);
        QCOMPARE(box->standardButtons(), QMessageBox::StandardButtons(QMessageBox::Ok));
        QCOMPARE(box->button(QMessageBox::Ok)->text(), QStringLiteral("OK"));
        QCOMPARE(box->textFormat(), Qt::PlainText);
        box->button(QMessageBox::Ok)->click();
    });
    platform.showRuntimeError(&parent, error);
    QVERIFY(checked);
}

void TestRealPlatform::programFolderAndDate()
{
    RealPlatform platform;
    QCOMPARE(platform.programFolder(),
             QDir::toNativeSeparators(QCoreApplication::applicationDirPath()));
    // Without a trailing separator, a caller that appends a file name has to add one.
    QVERIFY(!platform.programFolder().endsWith(QDir::separator()));
    QCOMPARE(platform.todayShortDate(),
             QLocale::system().toString(QDate::currentDate(), QLocale::ShortFormat));
}

#ifdef Q_OS_UNIX
void TestRealPlatform::recordDirectoryFollowsXdgDataHome()
{
    QTemporaryDir temp;
    QVERIFY(temp.isValid());
    EnvGuard xdg("XDG_DATA_HOME");
    EnvGuard home("HOME");
    // Points HOME at a folder that does not exist, so that its absence at the end proves nothing
    // was written there.
    qputenv("HOME", QFile::encodeName(temp.filePath(QStringLiteral("home"))));
    const QString data = temp.filePath(QStringLiteral("nested/data"));
    // The extra slash must not be doubled: data/ still has to give data/contarella/.
    qputenv("XDG_DATA_HOME", QFile::encodeName(data + u'/'));

    const QString directory = systemRecordDirectory();
    QCOMPARE(directory, data + QStringLiteral("/contarella/"));
    QVERIFY(QFileInfo(directory).isDir());
    struct stat info
    { };
    QCOMPARE(stat(QFile::encodeName(directory).constData(), &info), 0);
    // The mask 07777 also covers the setuid, setgid and sticky bits, so the folder must be exactly
    // 0700. For the parent below only the group and other bits have to be clear.
    QCOMPARE(info.st_mode & 07777, mode_t(0700));
    // The missing parents are made private too, and nothing appears in HOME.
    QCOMPARE(stat(QFile::encodeName(data).constData(), &info), 0);
    QCOMPARE(info.st_mode & 0077, mode_t(0));
    QVERIFY(!QFileInfo::exists(temp.filePath(QStringLiteral("home"))));

    // A second call finds the folder and gives the same answer.
    QCOMPARE(systemRecordDirectory(), directory);
    RealPlatform platform;
    QCOMPARE(platform.recordDirectory(), directory);
}

void TestRealPlatform::recordDirectoryFallsBackToHome()
{
    QTemporaryDir temp;
    QVERIFY(temp.isValid());
    EnvGuard xdg("XDG_DATA_HOME");
    EnvGuard home("HOME");
    qputenv("HOME", QFile::encodeName(temp.path()));

    const QString expected = temp.path() + QStringLiteral("/.local/share/contarella/");
    // A relative XDG_DATA_HOME is invalid and ignored, and so is an empty one.
    qputenv("XDG_DATA_HOME", "relative/data");
    QCOMPARE(systemRecordDirectory(), expected);
    // Shows that the ignored relative path was not created under the working directory either.
    QVERIFY(!QFileInfo::exists(QStringLiteral("relative")));
    qputenv("XDG_DATA_HOME", "");
    QCOMPARE(systemRecordDirectory(), expected);
    qunsetenv("XDG_DATA_HOME");
    QCOMPARE(systemRecordDirectory(), expected);
    QVERIFY(QFileInfo(expected).isDir());
}

void TestRealPlatform::recordDirectoryIsMadePrivate()
{
    QTemporaryDir temp;
    QVERIFY(temp.isValid());
    EnvGuard xdg("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", QFile::encodeName(temp.path()));
    const QByteArray folder = QFile::encodeName(temp.filePath(QStringLiteral("contarella")));
    QCOMPARE(mkdir(folder.constData(), 0700), 0);
    // The umask can take bits away from mkdir's mode but not from chmod's, so only this makes the
    // folder open to everyone. The call under test must then narrow an existing folder from 0777
    // to 0700.
    QCOMPARE(chmod(folder.constData(), 0777), 0);

    QCOMPARE(systemRecordDirectory(), temp.path() + QStringLiteral("/contarella/"));
    struct stat info
    { };
    QCOMPARE(stat(folder.constData(), &info), 0);
    QCOMPARE(info.st_mode & 07777, mode_t(0700));

    // A folder that cannot be made is still the answer; the record files then fail to open.
    QCOMPARE(rmdir(folder.constData()), 0);
    // A plain file under the folder's name keeps the directory from being created.
    QFile blocker(QString::fromLocal8Bit(folder));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QCOMPARE(systemRecordDirectory(), temp.path() + QStringLiteral("/contarella/"));
}
#endif

namespace {

class RecordingPlayer : public WavePlayer
{
public:
    explicit RecordingPlayer(QStringList &events) : m_events(events) { }
    void play(const QByteArray &path) override { m_events << QStringLiteral("play ") + path; }

private:
    // Shared with RecordingWindow, so that plays and paints land in one list and their order can
    // be compared. The list must outlive both objects.
    QStringList &m_events;
};

// Plays as winmm does when sndPlaySoundA cannot be found.
class MissingCallPlayer : public WavePlayer
{
public:
    void play(const QByteArray &) override
    {
        throw RuntimeError(RuntimeError::FileNotFoundLibrary, QStringLiteral("winmm.dll"));
    }
};

class RecordingWindow : public QWidget
{
public:
    explicit RecordingWindow(QStringList &events) : m_events(events) { }

protected:
    void paintEvent(QPaintEvent *) override { m_events << QStringLiteral("paint"); }

private:
    QStringList &m_events;
};

} // namespace

// The answer's verdict is painted before its cue reaches the player, however the two were asked
// for; with nothing to paint the cue goes at the event loop's next turn.
void TestRealPlatform::cueWaitsForTheQueuedRepaint_data()
{
    // Tells when the window is asked to repaint, before or after the cue is sent; the null string
    // of the last row matches neither.
    QTest::addColumn<QString>("repaint");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("asked before the cue")
            << QStringLiteral("before") << QStringList{"paint", "play no.wav"};
    QTest::newRow("asked after the cue")
            << QStringLiteral("after") << QStringList{"paint", "play no.wav"};
    QTest::newRow("none") << QString() << QStringList{"play no.wav"};
}

void TestRealPlatform::cueWaitsForTheQueuedRepaint()
{
    QFETCH(QString, repaint);
    QFETCH(QStringList, expected);
    QStringList events;
    RecordingWindow window(events);
    window.resize(120, 80);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The first showing of the window paints too, possibly more than once. Those paints are waited
    // for and then cleared, so that only the ones caused below are counted.
    QTRY_VERIFY(!events.isEmpty());
    QTest::qWait(20);
    events.clear();

    RecordingPlayer player(events);
    // This guard just runs the work it is handed, since the order of events is all that matters
    // here.
    CueCourier courier(player, [](const std::function<void()> &work) { work(); });
    if (repaint == u"before")
        window.update();
    courier.send("no.wav");
    if (repaint == u"after")
        window.update();
    // Asking only queues the cue.
    QVERIFY(events.isEmpty());
    QTRY_COMPARE(events, expected);
    // The list already matches at this point; the further wait would bring out a second play or a
    // late paint.
    QTest::qWait(20);
    QCOMPARE(events, expected);
}

// A cue that raises when it is played, long after the handler that asked for it returned, is
// caught by the guard it was sent under and never reaches the event loop.
void TestRealPlatform::cuePlaysUnderTheGuard()
{
    MissingCallPlayer player;
    QList<int> caught;
    int guardedRuns = 0;
    CueCourier courier(player, [&](const std::function<void()> &work) {
        // Counted before the work, so a run that throws counts as well.
        ++guardedRuns;
        try {
            work();
        } catch (const RuntimeError &error) {
            caught << error.number();
        }
    });
    courier.send("Esatto.wav");
    courier.send("no.wav");
    // No event loop has turned since the two sends, so neither cue has been tried yet.
    QCOMPARE(guardedRuns, 0);
    // Error number 48 arrives once for each cue: the first failure is caught in its own guarded
    // run and does not stop the second cue.
    QTRY_COMPARE(caught, QList<int>({48, 48}));
    QCOMPARE(guardedRuns, 2);
}

// The boxes and windows need a QApplication, which this macro sets up in a widgets build;
// QTEST_GUILESS_MAIN would give only a QCoreApplication.
QTEST_MAIN(TestRealPlatform)
#include "tst_realplatform.moc"
