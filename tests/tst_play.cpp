// Questions and answers on the real window: draws scripted, keys through the real widgets.

#include "gamewindow.h"

#include <QClipboard>
#include <QGuiApplication>

namespace {

// The cue's path as the system's sound call takes it: the program's folder, "suoni" and the file,
// joined by the system's separator.
QByteArray cuePath(const char *file)
{
#ifdef Q_OS_WIN
    // Each doubled backslash is one byte in the result. The tests compare played paths byte for
    // byte, so the separators must match the system's exactly.
    return QByteArray("C:\\Program Files\\Contarella\\suoni\\") + file;
#else
    return QByteArray("/opt/contarella/suoni/") + file;
#endif
}

} // namespace

// Qt Test runs each private slot as a test, once per row of the slot with the same name plus
// _data. Every test builds its own GameWindow, so counters, scripted draws and shown boxes start
// fresh. The clipboard is shared and carries over, so a test that depends on it sets it first. A
// helper placed among the slots would be run as a test.
class PlayTest : public QObject
{
    Q_OBJECT

private slots:
    void firstQuestion();
    void drawOrder();
    void bands_data();
    void bands();
    void secondFactorZero_data();
    void secondFactorZero();
    void rightAnswer();
    void wrongAnswer();
    void nextQuestion();
    void countersInAnyOrder_data();
    void countersInAnyOrder();
    void pastedTextJudged_data();
    void pastedTextJudged();
    void keyFilter_data();
    void keyFilter();
    void charactersAbove127Dropped();
    void pasteKeepsFourCharacters();
    void enterRhythm_data();
    void enterRhythm();
    void emptyNameVerdict();
    void activationOncePerLoad();
    void soundPreparedOnceTheWindowIsUp();
    void soundCallMissing_data();
    void soundCallMissing();
    void guardGoesWithTheWindow();

private:
    static bool isBlack(const QImage &image);
};

// Samples every seventh pixel in both directions, enough to tell a blackened image from one still
// showing the bands, and stops at the first pixel of another colour. An image without pixels would
// pass as black, since neither loop runs.
bool PlayTest::isBlack(const QImage &image)
{
    for (int y = 0; y < image.height(); y += 7) {
        for (int x = 0; x < image.width(); x += 7) {
            if (image.pixel(x, y) != qRgb(0, 0, 0))
                return false;
        }
    }
    return true;
}

// start() scripts shade 3 and second factor 4; the first factor is 2, so the product is 8. Until
// an answer is given the next button stays off and the box has the focus.
void PlayTest::firstQuestion()
{
    GameWindow game;
    QVERIFY(game.start(QStringLiteral("Anna"), 3, 4));
    QCOMPARE(game.label("lblNum1"), QStringLiteral("2"));
    QCOMPARE(game.label("lblNum2"), QStringLiteral("4"));
    QCOMPARE(game.window->state().expectedProduct(), 8);
    QCOMPARE(game.window->state().bandShade(), 3);
    QCOMPARE(game.answerBox()->text(), QString());
    QCOMPARE(game.label("lblMessage"), QString());
    QVERIFY(!game.button("cmdNext")->isEnabled());
    QCOMPARE(game.focus(), game.answerBox());
}

// The shade is drawn before the reseed; the replacement is drawn whatever the factor.
void PlayTest::drawOrder()
{
    GameWindow game;
    QVERIFY(game.start());
    // Three draws make one question: the shade, then after the reseed the second factor and its
    // replacement. enterRhythm relies on the same three when it expects drawsTaken to grow by 3.
    QCOMPARE(game.platform.randomCalls, QStringList({"draw", "reseed", "draw", "draw"}));
}

// A window 200 pixels high has fewer rows than the 256 levels of blue, so blue must skip some; one
// 1400 high has more, so neighbouring rows must share a level.
void PlayTest::bands_data()
{
    QTest::addColumn<int>("shade");
    QTest::addColumn<QSize>("size");
    QTest::newRow("shade 0") << 0 << QSize(800, 600);
    QTest::newRow("shade 14") << 14 << QSize(800, 600);
    QTest::newRow("shade 14 short window") << 14 << QSize(640, 200);
    QTest::newRow("shade 5 tall window") << 5 << QSize(1024, 1400);
}

// Top row and bottom row of the persistent image, across the whole width.
void PlayTest::bands()
{
    QFETCH(int, shade);
    QFETCH(QSize, size);
    GameWindow game;
    game.window->resize(size);
    QVERIFY(game.start(QStringLiteral("Anna"), shade, 4));
    const QImage &image = game.image();
    // Ten levels per shade, the same for red and green: shade 5 gives 50 and shade 14 gives 140.
    // Blue alone makes the change from row to row.
    const int level = 10 * shade;
    for (int x : {0, image.width() / 2, image.width() - 1}) {
        QCOMPARE(QColor(image.pixel(x, 0)), QColor(level, level, 0));
        QCOMPARE(QColor(image.pixel(x, image.height() - 1)), QColor(level, level, 255));
    }
    // Blue rises from top to bottom, red and green stay.
    int lastBlue = -1;
    for (int y = 0; y < image.height(); ++y) {
        const QColor c(image.pixel(image.width() / 3, y));
        QCOMPARE(c.red(), level);
        QCOMPARE(c.green(), level);
        // Equal blue in neighbouring rows passes, as a tall image repeats levels. Starting from -1
        // lets the first row's 0 through.
        QVERIFY(c.blue() >= lastBlue);
        lastBlue = c.blue();
    }
}

// A second factor drawn as 0 gives way to a digit worked out from the replacement draw, though the
// draw can also leave the 0 standing. The products here are 2, 10, 18 and 0.
void PlayTest::secondFactorZero_data()
{
    QTest::addColumn<int>("replacement");
    QTest::addColumn<QString>("shown");
    QTest::newRow("replacement 10 gives 1") << 10 << "1";
    QTest::newRow("replacement 71 gives 5") << 71 << "5";
    QTest::newRow("replacement 89 gives 9") << 89 << "9";
    QTest::newRow("replacement 90 keeps 0") << 90 << "0";
}

void PlayTest::secondFactorZero()
{
    QFETCH(int, replacement);
    QFETCH(QString, shown);
    GameWindow game;
    game.platform.inputAnswers.enqueue(QStringLiteral("Anna"));
    // Shade 2, second factor 0, then the replacement. These and the name must be waiting before
    // loadAndShow(), which leads to the name prompt and the first question.
    game.platform.queueQuestion(2, 0, replacement);
    game.window->loadAndShow();
    QVERIFY(game.waitForQuestion());
    QCOMPARE(game.label("lblNum2"), shown);
    QCOMPARE(int(game.window->state().expectedProduct()), 2 * shown.toInt());
    if (shown == QLatin1String("0")) {
        // An empty box reads 0: the right answer to 2 X 0.
        QTest::keyClick(game.answerBox(), Qt::Key_Return);
        QCOMPARE(game.label("lblScore"), QStringLiteral("1"));
    }
}

// A right answer leaves the question on screen: the bands and the typed 8 stay, the counters of
// right answers and of all questions go up, and the focus moves to the next button so that another
// Enter goes on.
void PlayTest::rightAnswer()
{
    GameWindow game;
    QVERIFY(game.start(QStringLiteral("Anna"), 3, 4));
    // QImage shares its pixels until one side is written to, so this copy keeps the bands even if
    // the game paints on its own image afterwards.
    const QImage bands = game.image();
    game.answer(QStringLiteral("8"));
    QCOMPARE(game.label("lblMessage"), QStringLiteral("Esatto! Anna sei forte!"));
    QCOMPARE(game.label("lblScore"), QStringLiteral("1"));
    QCOMPARE(game.label("lblScore1"), QStringLiteral("0"));
    QCOMPARE(game.label("lblScore2"), QStringLiteral("1"));
    QCOMPARE(game.platform.playedWaves, QList<QByteArray>({cuePath("Esatto.wav")}));
    QVERIFY(game.button("cmdNext")->isEnabled());
    QCOMPARE(game.focus(), game.button("cmdNext"));
    QCOMPARE(game.image(), bands);
    QCOMPARE(game.answerBox()->text(), QStringLiteral("8"));
}

// Factor 7 makes the product 14, so 15 is wrong and the message gives 14. The total in lblScore2
// rises for a wrong answer as it does for a right one.
void PlayTest::wrongAnswer()
{
    GameWindow game;
    QVERIFY(game.start(QStringLiteral("Anna"), 3, 7));
    game.answer(QStringLiteral("15"));
    QCOMPARE(game.label("lblMessage"), QStringLiteral("Sbagliato!! 14"));
    QCOMPARE(game.label("lblScore"), QStringLiteral("0"));
    QCOMPARE(game.label("lblScore1"), QStringLiteral("1"));
    QCOMPARE(game.label("lblScore2"), QStringLiteral("1"));
    QCOMPARE(game.platform.playedWaves, QList<QByteArray>({cuePath("no.wav")}));
    QVERIFY(isBlack(game.image()));
    QCOMPARE(game.window->canvas()->backgroundColor(), QColor(Qt::black));
    // What is on screen is black too, behind the controls.
    const QImage shown = game.window->canvas()->grab().toImage();
    // The grab shows what the canvas really paints; image() and backgroundColor() tell just what
    // it holds.
    QCOMPARE(QColor(shown.pixel(shown.width() - 2, shown.height() - 2)), QColor(Qt::black));
    QVERIFY(game.button("cmdNext")->isEnabled());
    QCOMPARE(game.focus(), game.button("cmdNext"));
}

// Begins with a wrong answer so that there is black to paint over. Shade 9 brings the top row back
// to 10 * 9 = 90 in red and green, and factor 6 gives 12. Box, message and button return to their
// state at a first question, while the counters carry over.
void PlayTest::nextQuestion()
{
    GameWindow game;
    QVERIFY(game.start(QStringLiteral("Anna"), 3, 7));
    game.answer(QStringLiteral("1"));
    QVERIFY(isBlack(game.image()));
    game.next(9, 6);
    QCOMPARE(game.label("lblNum2"), QStringLiteral("6"));
    QCOMPARE(game.window->state().expectedProduct(), 12);
    QCOMPARE(game.answerBox()->text(), QString());
    QCOMPARE(game.label("lblMessage"), QString());
    QVERIFY(!game.button("cmdNext")->isEnabled());
    QCOMPARE(game.focus(), game.answerBox());
    QCOMPARE(QColor(game.image().pixel(5, 0)), QColor(90, 90, 0));
    QCOMPARE(game.label("lblScore1"), QStringLiteral("1"));
    QCOMPARE(game.label("lblScore2"), QStringLiteral("1"));
}

// Each row has two right answers and one wrong, so every order must end with 2, 1 and 3. A counter
// reset or overwritten by a later verdict would show in one of them.
void PlayTest::countersInAnyOrder_data()
{
    QTest::addColumn<QString>("verdicts");
    QTest::newRow("right right wrong") << "RRW";
    QTest::newRow("right wrong right") << "RWR";
    QTest::newRow("wrong right right") << "WRR";
}

void PlayTest::countersInAnyOrder()
{
    QFETCH(QString, verdicts);
    GameWindow game;
    QVERIFY(game.start(QStringLiteral("Anna"), 1, 3));
    for (int i = 0; i < verdicts.size(); ++i) {
        // The second factor stays 3 throughout, so 6 is right each time and 5 is wrong.
        game.answer(verdicts.at(i) == u'R' ? QStringLiteral("6") : QStringLiteral("5"));
        if (i + 1 < verdicts.size())
            game.next(1, 3);
    }
    QCOMPARE(game.label("lblScore"), QStringLiteral("2"));
    QCOMPARE(game.label("lblScore1"), QStringLiteral("1"));
    QCOMPARE(game.label("lblScore2"), QStringLiteral("3"));
    QCOMPARE(game.window->state().correctCount(), 2);
    QCOMPARE(game.window->state().wrongCount(), 1);
}

// The product is twice the factor, so factor 6 wants 12. Letters after the number are ignored,
// letters before it leave 0, and spaces are skipped. Halves go to the even neighbour: 2.5 to 2,
// 3.5 to 4. 1e1 is read as 10, while 1e5 is 100000 and must count as wrong without ending the
// program.
void PlayTest::pastedTextJudged_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("factor");
    QTest::addColumn<bool>("right");
    QTest::newRow("12ab is 12") << "12ab" << 6 << true;
    QTest::newRow("ab12 is 0") << "ab12" << 6 << false;
    QTest::newRow("1 2 is 12") << "1 2" << 6 << true;
    QTest::newRow("2.5 is 2") << "2.5" << 1 << true;
    QTest::newRow("3.5 is 4") << "3.5" << 2 << true;
    QTest::newRow("-4 is -4") << "-4" << 2 << false;
    QTest::newRow("1e1 is 10") << "1e1" << 5 << true;
    QTest::newRow("1e5 is wrong, the game goes on") << "1e5" << 5 << false;
}

// Pasted text passes no filter: Enter judges its leading number.
void PlayTest::pastedTextJudged()
{
    QFETCH(QString, text);
    QFETCH(int, factor);
    QFETCH(bool, right);
    GameWindow game;
    QVERIFY(game.start(QStringLiteral("Anna"), 0, factor));
    // setText() sends no key events, so the key filter has no say. The rows keep within the four
    // characters the box holds, so nothing is cut off.
    game.answerBox()->setText(text);
    QTest::keyClick(game.answerBox(), Qt::Key_Return);
    QCOMPARE(game.label("lblScore"), right ? QStringLiteral("1") : QStringLiteral("0"));
    QCOMPARE(game.label("lblScore2"), QStringLiteral("1"));
    QVERIFY(game.platform.endCodes.isEmpty());
}

void PlayTest::keyFilter_data()
{
    QTest::addColumn<QTestEventList>("keys");
    QTest::addColumn<QString>("text");

    QTestEventList digits;
    digits.addKeyClicks(QStringLiteral("1a2"));
    QTest::newRow("letters dropped") << digits << "12";

    QTestEventList signs;
    signs.addKeyClicks(QStringLiteral("-1 .,+2e"));
    QTest::newRow("space, signs, point, comma dropped") << signs << "12";

    QTestEventList backspace;
    backspace.addKeyClicks(QStringLiteral("123"));
    backspace.addKeyClick(Qt::Key_Backspace);
    QTest::newRow("backspace deletes") << backspace << "12";

    // 13, Left and 2 give 123 with the cursor before the 3; Home and Delete take off the 1; End
    // and 4 make 234.
    QTestEventList editing;
    editing.addKeyClicks(QStringLiteral("13"));
    editing.addKeyClick(Qt::Key_Left);
    editing.addKeyClick(Qt::Key_2);
    editing.addKeyClick(Qt::Key_Home);
    editing.addKeyClick(Qt::Key_Delete);
    editing.addKeyClick(Qt::Key_End);
    editing.addKeyClick(Qt::Key_4);
    QTest::newRow("arrows, Home, End, Delete edit") << editing << "234";

    // The closing 3 exposes Ctrl+A: had it selected the 12, the 3 would have replaced it.
    QTestEventList shortcuts;
    shortcuts.addKeyClicks(QStringLiteral("12"));
    for (Qt::Key key : {Qt::Key_A, Qt::Key_C, Qt::Key_X, Qt::Key_V, Qt::Key_Z})
        shortcuts.addKeyClick(key, Qt::ControlModifier);
    shortcuts.addKeyClick(Qt::Key_3);
    QTest::newRow("Ctrl+A/C/X/V/Z do nothing") << shortcuts << "123";

    QTestEventList escape;
    escape.addKeyClicks(QStringLiteral("4"));
    escape.addKeyClick(Qt::Key_Escape);
    escape.addKeyClick(Qt::Key_Tab, Qt::NoModifier);
    QTest::newRow("escape dropped") << escape << "4";

    QTestEventList keypad;
    keypad.addKeyClick(Qt::Key_7, Qt::KeypadModifier, 0);
    keypad.addKeyClick(Qt::Key_1);
    QTest::newRow("keypad digits") << keypad << "71";

    QTestEventList five;
    five.addKeyClicks(QStringLiteral("123456"));
    QTest::newRow("at most four characters") << five << "1234";
}

void PlayTest::keyFilter()
{
    QFETCH(QTestEventList, keys);
    QFETCH(QString, text);
    GameWindow game;
    QVERIFY(game.start());
    // Gives Ctrl+V something to paste, so that unchanged text proves the shortcut is dropped and
    // not that the clipboard was empty.
    QGuiApplication::clipboard()->setText(QStringLiteral("99"));
    game.answerBox()->setFocus();
    keys.simulate(game.answerBox());
    QCOMPARE(game.answerBox()->text(), text);
    QCOMPARE(game.label("lblScore2"), QStringLiteral("0"));
}

// Keys that type characters above 127 (an Italian keyboard has several) are dropped.
void PlayTest::charactersAbove127Dropped()
{
    GameWindow game;
    QVERIFY(game.start());
    // The plain 1 in the middle shows that digits still get in between dropped characters. The
    // last text is a surrogate pair, two UTF-16 units from one key.
    const std::pair<Qt::Key, const char16_t *> keys[]
            = {{Qt::Key_Egrave, u"è"}, {Qt::Key_Ograve, u"ò"},  {Qt::Key_degree, u"°"},
               {Qt::Key_1, u"1"},      {Qt::Key_unknown, u"€"}, {Qt::Key_unknown, u"\U0001F600"}};
    for (const auto &[key, text] : keys) {
        // Built by hand because QTest::keyClick() derives the text from the key, and these keys
        // need a text of their own. sendEvent() delivers at once and does not take ownership, so
        // the event can live on the stack.
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString::fromUtf16(text));
        QApplication::sendEvent(game.answerBox(), &press);
    }
    QCOMPARE(game.answerBox()->text(), QStringLiteral("1"));
}

// Shift+Insert pastes although Ctrl+V is dropped, and letters come in with it; the limit of four
// characters still cuts 1e5xyz to 1e5x.
void PlayTest::pasteKeepsFourCharacters()
{
    GameWindow game;
    QVERIFY(game.start());
    QGuiApplication::clipboard()->setText(QStringLiteral("1e5xyz"));
    QTest::keyClick(game.answerBox(), Qt::Key_Insert, Qt::ShiftModifier);
    QCOMPARE(game.answerBox()->text(), QStringLiteral("1e5x"));
}

void PlayTest::enterRhythm_data()
{
    QTest::addColumn<QString>("between");
    QTest::newRow("Enter on the next button") << "";
    QTest::newRow("clicked back into the box") << "focus box";
    QTest::newRow("typed more digits") << "type";
    QTest::newRow("keypad Enter") << "keypad";
    QTest::newRow("held Enter repeats") << "repeat";
}

// The first Enter judges, the next one sets the next question: each question counts once.
void PlayTest::enterRhythm()
{
    QFETCH(QString, between);
    GameWindow game;
    QVERIFY(game.start(QStringLiteral("Anna"), 1, 4));
    game.answer(QStringLiteral("8"));
    QCOMPARE(game.label("lblScore2"), QStringLiteral("1"));
    const int drawsAfterJudging = game.platform.drawsTaken;

    if (between == QLatin1String("repeat")) {
        // The last argument marks an auto-repeat, as sent while a key is held down. Twenty of them
        // on the focused button must neither draw nor count, or a held Enter would race through
        // the questions.
        QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"),
                         true);
        for (int i = 0; i < 20; ++i)
            QApplication::sendEvent(game.focus(), &repeat);
        QCOMPARE(game.platform.drawsTaken, drawsAfterJudging);
        QCOMPARE(game.label("lblScore2"), QStringLiteral("1"));
        return;
    }
    if (between == QLatin1String("focus box")) {
        QTest::mouseClick(game.answerBox(), Qt::LeftButton);
        QCOMPARE(game.focus(), game.answerBox());
    }
    if (between == QLatin1String("type")) {
        game.answerBox()->setFocus();
        // The 9 makes the box read 89, which would count as wrong if the next Enter judged it
        // again. The counters below rule that out.
        QTest::keyClicks(game.answerBox(), QStringLiteral("9"));
        QCOMPARE(game.answerBox()->text(), QStringLiteral("89"));
    }
    game.platform.queueQuestion(2, 5);
    if (between == QLatin1String("keypad"))
        QTest::keyClick(game.focus(), Qt::Key_Enter, Qt::KeypadModifier);
    else
        QTest::keyClick(game.focus(), Qt::Key_Return);

    QCOMPARE(game.label("lblNum2"), QStringLiteral("5"));
    QCOMPARE(game.label("lblScore"), QStringLiteral("1"));
    QCOMPARE(game.label("lblScore2"), QStringLiteral("1"));
    // One question's worth of draws: if the same Enter had set two questions, the count would have
    // grown by six.
    QCOMPARE(game.platform.drawsTaken, drawsAfterJudging + 3);
    QCOMPARE(game.focus(), game.answerBox());
}

// The verdict is put together around the name, so an empty name leaves the spaces on both sides of
// it next to each other.
void PlayTest::emptyNameVerdict()
{
    GameWindow game;
    QVERIFY(game.start(QString(), 1, 2));
    game.answer(QStringLiteral("4"));
    QCOMPARE(game.label("lblMessage"), QStringLiteral("Esatto!  sei forte!"));
}

// Boxes closing and coming back from another program activate the window again; only the first
// activation after a load sets a question.
void PlayTest::activationOncePerLoad()
{
    GameWindow game;
    QVERIFY(game.start(QStringLiteral("Anna"), 1, 2));
    // With a verdict on screen, a question set by mistake would show twice: in the number of draws
    // and in the cleared message.
    game.answer(QStringLiteral("4"));
    const int draws = game.platform.drawsTaken;
    QEvent deactivate(QEvent::WindowDeactivate);
    QEvent activate(QEvent::WindowActivate);
    QApplication::sendEvent(game.window.get(), &deactivate);
    QApplication::sendEvent(game.window.get(), &activate);
    QCOMPARE(game.platform.drawsTaken, draws);
    QCOMPARE(game.label("lblMessage"), QStringLiteral("Esatto! Anna sei forte!"));
}

// Setting up the sound takes time: not before the name prompt, which is the first thing a player
// sees, and before the first answer, which must not wait for it.
void PlayTest::soundPreparedOnceTheWindowIsUp()
{
    GameWindow game;
    QVERIFY(game.start(QStringLiteral("Anna"), 1, 2));
    QCOMPARE(game.platform.boxes.size(), 2); // the name prompt and the greeting
    // A single entry means the sound was prepared once. Nothing has been played by then; the first
    // wave comes with the answer.
    QCOMPARE(game.platform.soundPreparations, QList<int>({2}));
    QVERIFY(game.platform.playedWaves.isEmpty());
    game.answer(QStringLiteral("4"));
    QCOMPARE(game.platform.playedWaves.size(), 1);
}

// A sound call that cannot be found ends the program with the error box, whether the cue raises
// in the answer's handler or later, when the platform plays it under the window's guard. The
// counters written after the cue stay as they were when it raises in the handler.
void PlayTest::soundCallMissing_data()
{
    QTest::addColumn<bool>("later");
    QTest::addColumn<QString>("score");
    QTest::newRow("in the handler") << false << "0";
    QTest::newRow("later, under the guard") << true << "1";
}

void PlayTest::soundCallMissing()
{
    QFETCH(bool, later);
    QFETCH(QString, score);
    GameWindow game;
    QVERIFY(game.start(QStringLiteral("Anna"), 3, 4));
    QVERIFY(game.platform.guard);
    const qsizetype boxesBefore = game.platform.boxes.size();
    // In the first case the call is missing from the outset and the answer itself raises. In the
    // second the answer's cue plays normally, as the one entry in playedWaves confirms, and the
    // call goes missing afterwards.
    game.platform.soundCallMissing = !later;
    game.answer(QStringLiteral("8"));
    if (later) {
        QCOMPARE(game.platform.playedWaves.size(), 1);
        // Stands in for the platform playing a cue after the handler has returned: the guard runs
        // the function and turns what it raises into the error box and the end code.
        game.platform.guard([&game] {
            game.platform.soundCallMissing = true;
            game.platform.playWave("suoni/Esatto.wav");
        });
    }
    // The message is there in both cases, because the handler writes it before the cue and the
    // counters after.
    QCOMPARE(game.label("lblMessage"), QStringLiteral("Esatto! Anna sei forte!"));
    QCOMPARE(game.label("lblScore"), score);
    QCOMPARE(game.platform.boxes.size(), boxesBefore + 1);
    // Refers into the list, so it is read before the key and the click below, which could add a
    // box.
    const ScriptedPlatform::ShownBox &box = game.platform.boxes.last();
    QCOMPARE(box.kind, ScriptedPlatform::ShownBox::RuntimeErrorBox);
    QCOMPARE(box.errorNumber, 48);
    QVERIFY2(box.text.startsWith(
                     QStringLiteral("Errore di run-time '48':\n\nErrore durante il caricamento")),
             qPrintable(box.text));
    QCOMPARE(game.platform.endCodes, QList<int>({1}));
    // Nothing of the game runs after the end: neither the next Enter nor Exit (no record check).
    game.platform.soundCallMissing = false;
    // With the sound call back, whatever still ran would leave its own trace and not another sound
    // error. After the end there may be no focused widget, and then the window itself gets the
    // key.
    QTest::keyClick(game.focus() ? game.focus() : game.window.get(), Qt::Key_Return);
    game.button("cmdExit")->click();
    QCOMPARE(game.platform.boxes.size(), boxesBefore + 1);
    QCOMPARE(game.platform.endCodes, QList<int>({1}));
}

// The platform never keeps the guard of a window that is gone.
void PlayTest::guardGoesWithTheWindow()
{
    GameWindow game;
    QVERIFY(game.platform.guard);
    // The window goes while the platform lives on. A guard left behind would let a late cue call
    // into a destroyed window.
    game.window.reset();
    QVERIFY(!game.platform.guard);
}

// QTEST_MAIN supplies the application object that real widgets need. The moc output is included
// because the Q_OBJECT class is defined in this source and not in a header.
QTEST_MAIN(PlayTest)
#include "tst_play.moc"
