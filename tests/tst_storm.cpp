// Storms of random input on the real window: keys of every kind, pasted and composed texts,
// clicks, ticks and new questions mixed. Each row is one seed, so a failure replays exactly.
// After every event the game must still be running, its counters agree, and no question may be
// judged twice.

#include "gamewindow.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

// How often each kind of event comes, as weights.
struct Mix
{
    // The chance of a kind is its weight over the sum of all weights: 30 in a total of 90 is one
    // event in three. A weight of 0 switches the kind off. At least one weight must be above 0,
    // because step() draws a number below the sum.
    int characters = 0; // any code 0..0x2FFF as text, on a random key with random modifiers
    int controls = 0; // control characters, Ctrl/Alt/Shift with letters, digits and Return
    int editing = 0; // Backspace, Delete, arrows, Home, End, Tab, Escape, Insert
    int answers = 0; // digits typed, then Return or keypad Enter, held or not
    int pastes = 0; // setText, or the clipboard and Shift+Insert
    int clicks = 0; // the mouse on the answer box or the next button
    int ticks = 0; // Timer1's tick
    int composed = 0; // input-method commits
};

// The name in the verdict has to be the one the tests pass to start(); with another name
// checkAfter() would report every right answer as a fault.
const QString rightVerdict = QStringLiteral("Esatto! Anna sei forte!");
const QString congratulation = QStringLiteral("Ok! Ho registrato il tuo record: C A M P I O N E");

// Texts a player could paste: exponents, signs, radix prefixes, blanks, odd characters.
const QStringList pastePool = {u"1e5"_s,
                               u"9e99"_s,
                               u"-1e5"_s,
                               u"1e400"_s,
                               u"+8"_s,
                               u"-8"_s,
                               u"--8"_s,
                               u"&H7FFF"_s,
                               u"&HFFFFFFFF"_s,
                               u"&O777777"_s,
                               u"&H"_s,
                               u"&"_s,
                               u"   "_s,
                               u"\t"_s,
                               u"\t1\n2"_s,
                               u"1d3"_s,
                               u"1D-3"_s,
                               u"."_s,
                               u".5"_s,
                               u"4.5"_s,
                               u"3,5"_s,
                               QString(),
                               u"\U0001F600\U0001F600"_s,
                               u"12\U0001F600"_s,
                               u"Niccolò"_s,
                               u"١٢"_s,
                               u"１２"_s,
                               u"\r"_s,
                               u"8\r\n"_s,
                               u"99999999999999999999999999999999"_s,
                               u"0000000000000000000000000000008"_s,
                               QString(4000, u'9')};

// Describes a key for the event history. The text is written as code units, so that control
// characters can be read in a test log: Return with its usual text gives [U+000d].
QString describeKey(int key, Qt::KeyboardModifiers modifiers, const QString &text, bool repeat)
{
    QStringList codes;
    for (const QChar c : text)
        codes << QStringLiteral("U+%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
    return QStringLiteral("key 0x%1 modifiers 0x%2 text [%3]%4")
            .arg(key, 0, 16)
            .arg(uint(modifiers), 0, 16)
            .arg(codes.join(u' '), repeat ? QStringLiteral(" auto-repeat") : QString());
}

QString shown(const QString &text)
{
    QString out;
    for (const QChar c : text.left(40)) {
        if (c.unicode() < 32 || c.unicode() > 126)
            out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
        else
            out += c;
    }
    return u'"' + out + (text.size() > 40 ? QStringLiteral("...\"") : QStringLiteral("\""));
}

// A file that cannot be opened gives a marker instead of an empty array, so a comparison with
// QByteArray() passes for an existing empty file and fails for an absent one.
QByteArray bytesOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArrayLiteral("<absent>");
}

// One storm on one game window.
class Storm
{
public:
    // tickLimit ticks at most; a limit of 301 lets the countdown end the game, on purpose.
    Storm(GameWindow &game, quint32 seed, const Mix &mix, int tickLimit)
        : m_game(game), m_random(seed), m_mix(mix), m_tickLimit(tickLimit),
          m_endAllowed(tickLimit >= 301)
    { }

    // Runs one random event and checks the game after it; false with problem() set on a fault.
    bool step(int index);
    // The text is not empty even without a fault, since the history is added regardless. Whether
    // there was a fault is told by the result of step().
    QString problem() const
    {
        return m_problem + QStringLiteral("\nlast events:\n  ")
                + m_history.join(QStringLiteral("\n  "));
    }

    int judgements() const { return m_judgements; }
    int ticks() const { return m_ticks; }
    // A question takes three draws: shade, factor and replacement. The division is exact as long
    // as checkAfter() finds drawsTaken to be a multiple of three; the result also serves as the
    // number of the current question, counted from 1.
    int questions() const { return m_game.platform.drawsTaken / 3; }

private:
    void topUpDraws();
    QWidget *target() const;
    // Sends a press and its release as one input, so both fall under a single check.
    void sendKey(int key, Qt::KeyboardModifiers modifiers, const QString &text,
                 bool repeat = false);
    void characterEvent();
    void controlEvent();
    void editingEvent();
    void answerEvent();
    void pasteEvent();
    void clickEvent();
    void tickEvent();
    void composedEvent();
    QString randomPaste();
    Qt::KeyboardModifiers randomModifiers();
    // Gives one input to the game and checks the game after it; the first fault is kept.
    void deliver(const QString &description, const std::function<void()> &input);
    // Returns false, so that a check can record its fault and leave in one statement.
    bool fail(const QString &what);
    // The arguments are the state from just before the input. The input may change all of it, so
    // the checks on a judgement could not read it afterwards.
    bool checkAfter(bool nextWasEnabled, const QString &boxBefore, qint16 productBefore,
                    int wavesBefore, int questionBefore);

    // Held by reference: the game window must outlive the storm.
    GameWindow &m_game;
    // The one source of chance for the events, the pastes and the queued questions. Adding,
    // removing or moving a draw anywhere shifts the ones after it, so a seed then stands for a
    // different storm.
    QRandomGenerator m_random;
    Mix m_mix;
    int m_tickLimit;
    // Lets checkAfter() accept an end code. It follows from the tick limit alone: 150 forbids the
    // end, 301 permits it.
    bool m_endAllowed;
    // Counts the ticks this storm gave, not those of a real timer running meanwhile.
    int m_ticks = 0;
    // Counted from the waves played and starts at 0, so a storm has to begin on a game in which
    // nothing has been judged yet.
    int m_judgements = 0;
    // 0 means that no question has been judged, as question numbers start at 1.
    int m_lastJudgedQuestion = 0;
    QStringList m_history;
    // Empty until the first fault. From then on deliver() drops further input, so the fault and
    // the history leading to it stay as they were.
    QString m_problem;
};

// Refills to at least 30 queued draws, enough for ten questions. It runs before each input, so
// that a single event does not use up the queue halfway.
void Storm::topUpDraws()
{
    // Plenty of questions ahead, each with random shade, factor and replacement.
    while (m_game.platform.draws.size() < 30)
        m_game.platform.queueQuestion(m_random.bounded(15), m_random.bounded(10),
                                      m_random.bounded(100));
}

// Where a key goes: an open popup or box first, else the focused widget, else the window.
QWidget *Storm::target() const
{
    // The order matters: a popup takes the keyboard before a modal box, and a modal box before the
    // widget that had the focus underneath.
    if (QWidget *popup = QApplication::activePopupWidget())
        return popup;
    if (QWidget *modal = QApplication::activeModalWidget())
        return modal;
    if (QWidget *focus = QApplication::focusWidget())
        return focus;
    // With no focus anywhere the key still has to reach the game, so it goes to the window itself.
    return m_game.window.get();
}

// Each modifier is drawn on its own, so combinations occur as well. No modifier at all comes out
// in about 42 of 100 calls: 3/4 * 5/6 * 5/6 * 11/12 * 7/8.
Qt::KeyboardModifiers Storm::randomModifiers()
{
    Qt::KeyboardModifiers modifiers;
    if (m_random.bounded(4) == 0)
        modifiers |= Qt::ShiftModifier;
    if (m_random.bounded(6) == 0)
        modifiers |= Qt::ControlModifier;
    if (m_random.bounded(6) == 0)
        modifiers |= Qt::AltModifier;
    if (m_random.bounded(12) == 0)
        modifiers |= Qt::MetaModifier;
    if (m_random.bounded(8) == 0)
        modifiers |= Qt::KeypadModifier;
    return modifiers;
}

void Storm::sendKey(int key, Qt::KeyboardModifiers modifiers, const QString &text, bool repeat)
{
    // Taken once for the press and used in the description too; the release asks again, because
    // the press may have moved the focus.
    QWidget *to = target();
    // Enter and Space on the focused Exit button, and its access key, end the game as designed;
    // a storm that is not about the game end keeps away from them.
    auto *exit = m_game.button("cmdExit");
    const bool activates = key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space
            || key == Qt::Key_Select;
    if ((to == exit && activates) || ((modifiers & Qt::AltModifier) && key == Qt::Key_X)) {
        // The event is replaced and not dropped, so the storm goes on and the focus can leave the
        // button. Text and repeat flag stay: a Return aimed at the Exit button arrives as Tab with
        // a carriage return as its text.
        key = Qt::Key_Tab;
        modifiers = Qt::NoModifier;
    }
    // Described after the replacement above, so the history names the key that was really sent.
    // The lambda may capture locals by reference because deliver() runs it before returning.
    deliver(describeKey(key, modifiers, text, repeat) + QStringLiteral(" to ") + to->objectName()
                    + QStringLiteral(" (") + to->metaObject()->className() + u')',
            [&] {
                QKeyEvent press(QEvent::KeyPress, key, modifiers, text, repeat);
                QApplication::sendEvent(to, &press);
                // The release goes wherever the focus is by then, as from a real keyboard.
                QKeyEvent release(QEvent::KeyRelease, key, modifiers, text, repeat);
                QApplication::sendEvent(target(), &release);
            });
}

void Storm::deliver(const QString &description, const std::function<void()> &input)
{
    // One event can deliver several inputs, such as the digits and presses of answerEvent(). After
    // a fault the rest are skipped, so no later check replaces the first problem.
    if (!m_problem.isEmpty())
        return;
    // Trimmed before the new line is added: 20 entries are cut to the last 16 and the description
    // becomes the 17th. Lines added by step() and pasteEvent() stay until the next trim.
    if (m_history.size() > 16)
        m_history.remove(0, m_history.size() - 16);
    m_history << description;
    // Must come before the input, which may set a new question and take draws at once.
    topUpDraws();
    // From here to the input the state is copied. A judgement changes the button, and a new
    // question can change box and product, so reading them later would test the wrong question.
    const bool nextWasEnabled = m_game.button("cmdNext")->isEnabled();
    const QString boxBefore = m_game.answerBox()->text();
    const qint16 productBefore = m_game.window->state().expectedProduct();
    const int wavesBefore = int(m_game.platform.playedWaves.size());
    const int questionBefore = questions();
    input();
    // The result is not needed here; a fault is kept in m_problem, which step() looks at.
    checkAfter(nextWasEnabled, boxBefore, productBefore, wavesBefore, questionBefore);
}

void Storm::characterEvent()
{
    static const int keys[]
            = {Qt::Key_unknown, Qt::Key_A,      Qt::Key_M,     Qt::Key_Z,         Qt::Key_0,
               Qt::Key_5,       Qt::Key_9,      Qt::Key_Space, Qt::Key_Minus,     Qt::Key_Period,
               Qt::Key_Egrave,  Qt::Key_Return, Qt::Key_Enter, Qt::Key_Backspace, Qt::Key_Delete,
               Qt::Key_Tab,     Qt::Key_Escape, Qt::Key_F1,    Qt::Key_Insert,    Qt::Key_Left};
    // Codes stop below 0x3000, well short of the surrogates at 0xD800, so one code unit is a whole
    // character.
    const int code = int(m_random.bounded(0x3000));
    // Key and text are drawn separately and need not match: Return may carry a letter, and the A
    // key a carriage return. The game has to cope with whichever of the two it looks at.
    const int key = keys[m_random.bounded(int(std::size(keys)))];
    sendKey(key, randomModifiers(), QString(QChar(char16_t(code))), m_random.bounded(8) == 0);
}

void Storm::controlEvent()
{
    switch (m_random.bounded(4)) {
    case 0: { // a control character as text, on no particular key
        // 32 itself is a space and no control character, so that draw stands for 127. The others
        // give 0 to 31, which makes 127 come once in 33 draws.
        const int code = m_random.bounded(33) == 32 ? 127 : int(m_random.bounded(32));
        sendKey(Qt::Key_unknown, Qt::NoModifier, QString(QChar(char16_t(code))));
        break;
    }
    case 1: { // Ctrl+letter, with the text X11 gives it
        // Control characters follow the alphabet from 1: A gives 1, and M, letter 12 here, gives
        // 13, the carriage return.
        const int letter = int(m_random.bounded(26));
        sendKey(Qt::Key_A + letter, Qt::ControlModifier, QString(QChar(char16_t(letter + 1))));
        break;
    }
    case 2: { // Ctrl, Alt or Shift with a digit
        const int digit = int(m_random.bounded(10));
        const Qt::KeyboardModifiers modifiers[]
                = {Qt::ControlModifier, Qt::AltModifier, Qt::ShiftModifier,
                   Qt::ControlModifier | Qt::AltModifier};
        // The text stays the plain digit under any of the four modifier sets, so it is up to the
        // receiving widget whether it counts as typing.
        sendKey(Qt::Key_0 + digit, modifiers[m_random.bounded(4)],
                QString(QChar(char16_t(u'0' + digit))));
        break;
    }
    default: { // Return and Backspace with modifiers
        const int key = m_random.bounded(2) ? Qt::Key_Return : Qt::Key_Backspace;
        // Shift is set every time and the random modifiers come on top, so a plain Return or
        // Backspace does not occur here; answerEvent() and editingEvent() send those.
        const Qt::KeyboardModifiers modifiers = randomModifiers() | Qt::ShiftModifier;
        sendKey(key, modifiers, key == Qt::Key_Return ? QStringLiteral("\r") : QStringLiteral("\b"),
                m_random.bounded(3) == 0);
        break;
    }
    }
}

void Storm::editingEvent()
{
    static const int keys[]
            = {Qt::Key_Backspace, Qt::Key_Delete, Qt::Key_Left,   Qt::Key_Right, Qt::Key_Up,
               Qt::Key_Down,      Qt::Key_Home,   Qt::Key_End,    Qt::Key_Tab,   Qt::Key_Backtab,
               Qt::Key_Escape,    Qt::Key_Insert, Qt::Key_PageUp, Qt::Key_Alt};
    const int key = keys[m_random.bounded(int(std::size(keys)))];
    // Stays empty for the keys that produce no character, such as the arrows, Home and Insert.
    QString text;
    if (key == Qt::Key_Backspace)
        text = QStringLiteral("\b");
    else if (key == Qt::Key_Delete)
        text = QString(QChar(char16_t(127)));
    else if (key == Qt::Key_Tab)
        text = QStringLiteral("\t");
    else if (key == Qt::Key_Escape)
        text = QString(QChar(char16_t(27)));
    // Two times in three the key comes bare, so that ordinary editing outweighs shortcuts.
    const Qt::KeyboardModifiers modifiers
            = m_random.bounded(3) == 0 ? randomModifiers() : Qt::KeyboardModifiers();
    sendKey(key, modifiers, text, m_random.bounded(6) == 0);
}

void Storm::answerEvent()
{
    // Half the time the right product, else any number of up to four digits.
    const int product = 2 * m_game.label("lblNum2").toInt();
    // Half the values are the product, a quarter lie below 20 and a quarter below 10000. The small
    // range gives near misses and now and then the right number by chance, so a value from the
    // second branch is not necessarily wrong.
    const int value = m_random.bounded(2) ? product
                                          : int(m_random.bounded(m_random.bounded(2) ? 20 : 10000));
    // The digits go wherever the keyboard goes, and the box is not emptied first. What gets judged
    // may therefore differ from value, which is why checkAfter() reads the box instead of relying
    // on this number.
    for (const QChar digit : QString::number(value))
        sendKey(Qt::Key_0 + (digit.unicode() - u'0'), Qt::NoModifier, QString(digit));
    const bool keypad = m_random.bounded(3) == 0;
    // One to three presses. Those after the first try to judge the same question again or to move
    // on to the next one.
    const int presses = 1 + int(m_random.bounded(3));
    for (int i = 0; i < presses; ++i) {
        // Held down, the key repeats after its first press.
        const bool repeat = i > 0 && m_random.bounded(2) == 0;
        sendKey(keypad ? Qt::Key_Enter : Qt::Key_Return,
                keypad ? Qt::KeypadModifier : Qt::NoModifier, QStringLiteral("\r"), repeat);
    }
}

QString Storm::randomPaste()
{
    // Two times in three a text from the pool, otherwise one put together below.
    if (m_random.bounded(3))
        return pastePool.at(m_random.bounded(int(pastePool.size())));
    // Or any mix of digits, signs, letters, blanks and far-away characters.
    static const QString parts = QStringLiteral("0123456789+-.eEdD&hHoO \t\nàè€\u2028\u00a0x");
    QString text;
    // Four times in five 0 to 7 characters, otherwise 0 to 299. Length 0 is possible and gives an
    // empty paste.
    const int length = int(m_random.bounded(m_random.bounded(5) ? 8 : 300));
    for (int i = 0; i < length; ++i)
        text += m_random.bounded(10) ? parts.at(m_random.bounded(int(parts.size())))
                                     : QChar(char16_t(m_random.bounded(0x3000)));
    return text;
}

void Storm::pasteEvent()
{
    const QString text = randomPaste();
    if (m_random.bounded(2)) {
        // Sets the text directly, past keyboard, focus and clipboard, so the box receives it even
        // while another widget has the focus.
        deliver(QStringLiteral("setText ") + shown(text),
                [&] { m_game.answerBox()->setText(text); });
        return;
    }
    QGuiApplication::clipboard()->setText(text);
    // Filling the clipboard is no input to the game and does not pass through deliver(), so the
    // history line is written by hand. The key after it goes to the keyboard target, which need
    // not be the answer box.
    m_history << QStringLiteral("clipboard ") + shown(text) + QStringLiteral(", then:");
    sendKey(Qt::Key_Insert, Qt::ShiftModifier, QString());
}

// Three clicks in four go to the answer box. The cast gives both branches the common type
// QWidget*.
void Storm::clickEvent()
{
    // Back into the box, as a player does after a judgement, or on the next button.
    QWidget *where = m_random.bounded(4) ? static_cast<QWidget *>(m_game.answerBox())
                                         : m_game.button("cmdNext");
    deliver(QStringLiteral("mouse click on ") + where->objectName(),
            [&] { QTest::mouseClick(where, Qt::LeftButton); });
}

void Storm::tickEvent()
{
    // At the limit the event passes without input or check. This keeps an ordinary storm from
    // running the countdown out, however many tick events are drawn.
    if (m_ticks >= m_tickLimit)
        return;
    ++m_ticks;
    // Calls the tick handler directly, so a countdown of many minutes does not have to be waited
    // for.
    deliver(QStringLiteral("tick %1").arg(m_ticks), [&] { m_game.window->timerTick(); });
}

void Storm::composedEvent()
{
    QWidget *to = target();
    // A widget that takes no input method, such as a button, gets no commit; the event then does
    // nothing.
    if (!to->testAttribute(Qt::WA_InputMethodEnabled))
        return;
    // One to four characters, about half of them digits, so that some commits look like a number
    // and others mix in anything below 0x3000.
    QString text;
    const int length = 1 + int(m_random.bounded(4));
    for (int i = 0; i < length; ++i)
        text += m_random.bounded(2) ? QChar(char16_t(u'0' + m_random.bounded(10)))
                                    : QChar(char16_t(m_random.bounded(0x3000)));
    deliver(QStringLiteral("input method commits ") + shown(text) + QStringLiteral(" to ")
                    + to->objectName(),
            [&] {
                QInputMethodEvent commit;
                commit.setCommitString(text);
                QApplication::sendEvent(to, &commit);
            });
}

bool Storm::fail(const QString &what)
{
    m_problem = what;
    return false;
}

bool Storm::step(int index)
{
    using Event = void (Storm::*)();
    // Ties each weight to its handler through member pointers. A new kind of event needs a field
    // in Mix, a method and a row here; without the row its weight is ignored.
    static constexpr std::pair<int Mix::*, Event> kinds[] = {
            {&Mix::characters, &Storm::characterEvent}, {&Mix::controls, &Storm::controlEvent},
            {&Mix::editing, &Storm::editingEvent},      {&Mix::answers, &Storm::answerEvent},
            {&Mix::pastes, &Storm::pasteEvent},         {&Mix::clicks, &Storm::clickEvent},
            {&Mix::ticks, &Storm::tickEvent},           {&Mix::composed, &Storm::composedEvent},
    };
    // Written even when the event delivers nothing, so gaps in the input show up in the history.
    m_history << QStringLiteral("-- event %1").arg(index);
    int total = 0;
    for (const auto &[weight, event] : kinds)
        total += m_mix.*weight;
    // Weighted choice: the weights lie end to end and pick falls into one of them. With 30, 10, 10
    // and so on, a pick of 45 becomes 15 after characters and 5 after controls, and 5 is below 10,
    // so editing is chosen.
    int pick = int(m_random.bounded(total));
    for (const auto &[weight, event] : kinds) {
        if (pick < m_mix.*weight) {
            (this->*event)();
            break;
        }
        pick -= m_mix.*weight;
    }
    // Stays false for all later steps once a fault has been recorded.
    return m_problem.isEmpty();
}

bool Storm::checkAfter(bool nextWasEnabled, const QString &boxBefore, qint16 productBefore,
                       int wavesBefore, int questionBefore)
{
    ScriptedPlatform &platform = m_game.platform;
    const GameState &state = m_game.window->state();

    if (!platform.endCodes.isEmpty() && !m_endAllowed)
        return fail(
                QStringLiteral("the program ended with status %1").arg(platform.endCodes.first()));
    // Goes through all boxes shown so far, not just those of the last input, which costs little
    // and misses none.
    for (const auto &box : platform.boxes) {
        if (box.kind == ScriptedPlatform::ShownBox::RuntimeErrorBox)
            return fail(QStringLiteral("run-time error box: ") + box.text);
    }
    // The limit is four UTF-16 units, whichever way the text came in: typed, pasted, composed or
    // set.
    if (m_game.answerBox()->text().size() > 4)
        return fail(QStringLiteral("the answer box holds ") + shown(m_game.answerBox()->text()));
    if (platform.drawsTaken % 3 != 0)
        return fail(QStringLiteral("%1 draws taken: a question took other than three")
                            .arg(platform.drawsTaken));

    // Compared as strings, so a blank label or a leading zero is a fault too, not just a wrong
    // number.
    const QString score = m_game.label("lblScore");
    const QString wrong = m_game.label("lblScore1");
    const QString total = m_game.label("lblScore2");
    if (score != QString::number(state.correctCount())
        || wrong != QString::number(state.wrongCount())
        || total != QString::number(state.correctCount() + state.wrongCount()))
        return fail(QStringLiteral("counters %1 + %2 = %3 on screen, %4 and %5 counted")
                            .arg(score, wrong, total)
                            .arg(state.correctCount())
                            .arg(state.wrongCount()));

    // A judgement plays one cue, so new waves stand for new judgements. Comparing their sum with
    // the game's own counters finds an answer counted without a cue and a cue without a count.
    const int newWaves = int(platform.playedWaves.size()) - wavesBefore;
    m_judgements += newWaves;
    if (state.correctCount() + state.wrongCount() != m_judgements)
        return fail(QStringLiteral("%1 answers counted, %2 judged")
                            .arg(state.correctCount() + state.wrongCount())
                            .arg(m_judgements));
    // The checks below concern a judgement; an input that caused none is done here.
    if (newWaves == 0)
        return true;

    // A judgement: of a question not judged before, while the next button was disabled.
    if (newWaves > 1)
        return fail(QStringLiteral("one event judged %1 times").arg(newWaves));
    if (questionBefore == m_lastJudgedQuestion)
        return fail(QStringLiteral("question %1 judged a second time").arg(questionBefore));
    // Press and release are one input. When Enter judges and the focus moves on, its release
    // reaches the newly focused widget and must not set the next question.
    if (questions() != questionBefore)
        return fail(QStringLiteral("one event set a question and judged one"));
    // Set after the two checks above, which need the previous value and an unchanged question
    // number.
    m_lastJudgedQuestion = questionBefore;
    if (m_judgements > questions())
        return fail(QStringLiteral("%1 answers judged, %2 questions set")
                            .arg(m_judgements)
                            .arg(questions()));
    if (nextWasEnabled)
        return fail(QStringLiteral("judged while the next button was enabled"));
    if (!m_game.button("cmdNext")->isEnabled())
        return fail(QStringLiteral("the next button stays disabled after a judgement"));

    // The name of the cue tells how the game judged. Verdict text and arithmetic are then measured
    // against it.
    const bool right = platform.playedWaves.last().endsWith("Esatto.wav");
    const QString verdict = m_game.label("lblMessage");
    // Uses the product from before the input, the one the judged question asked for.
    const QString wrongVerdict = QStringLiteral("Sbagliato!! %1").arg(productBefore);
    if (verdict != (right ? rightVerdict : wrongVerdict))
        return fail(
                QStringLiteral("verdict \"%1\" after the %2 cue")
                        .arg(verdict, right ? QStringLiteral("right") : QStringLiteral("wrong")));
    // The label still shows the judged question, since a new one in the same input was refused
    // above.
    if (productBefore != 2 * m_game.label("lblNum2").toInt())
        return fail(QStringLiteral("expected product %1 for 2 X %2")
                            .arg(productBefore)
                            .arg(m_game.label("lblNum2")));
    // Plain digits typed into the box have an obvious value.
    static const QRegularExpression digits(QStringLiteral("^[0-9]*$"));
    // Text with other characters is left out, as its value is not obvious. The pattern also
    // matches an empty box, which toInt() turns into 0 and so is right for product 0 alone. "0008"
    // is 8 and must be right for 2 X 4.
    if (digits.match(boxBefore).hasMatch() && right != (boxBefore.toInt() == productBefore))
        return fail(QStringLiteral("%1 judged %2 for the product %3")
                            .arg(shown(boxBefore),
                                 right ? QStringLiteral("right") : QStringLiteral("wrong"))
                            .arg(productBefore));
    return true;
}

} // namespace

// Lets QTest carry a Mix in a data column. The macro has to stand outside any namespace, hence
// after the closing brace above.
Q_DECLARE_METATYPE(Mix)

class StormTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs the slot ending in _data first and then the test once for each row it added.
    void storm_data();
    void storm();
    void wholeGameUnderStorm_data();
    void wholeGameUnderStorm();
    void carriageReturnAfterJudgement_data();
    void carriageReturnAfterJudgement();
};

void StormTest::storm_data()
{
    // The type must match the values streamed below exactly, which is why the seeds are written
    // with a u suffix.
    QTest::addColumn<quint32>("seed");
    QTest::addColumn<Mix>("mix");
    QTest::addColumn<int>("events");

    //                                         chars ctrl edit answ paste click tick comp
    QTest::newRow("everything, seed 1") << 1u << Mix{30, 10, 10, 20, 10, 5, 2, 3} << 6000;
    QTest::newRow("everything, seed 2") << 2u << Mix{30, 10, 10, 20, 10, 5, 2, 3} << 6000;
    QTest::newRow("everything, seed 3") << 3u << Mix{30, 10, 10, 20, 10, 5, 2, 3} << 6000;
    // Judgements can still happen here, because the random keys include Return and Enter; their
    // number is left to chance, and storm() sets no minimum for this row.
    QTest::newRow("characters only, seed 4") << 4u << Mix{1, 0, 0, 0, 0, 0, 0, 0} << 8000;
    // Ticks weigh 1 in 27, about 222 draws in 6000 events, so this row reaches the limit of 150
    // and later ticks do nothing.
    QTest::newRow("control keys and editing, seed 5")
            << 5u << Mix{0, 10, 10, 4, 0, 2, 1, 0} << 6000;
    QTest::newRow("pastes and answers, seed 6") << 6u << Mix{0, 0, 2, 10, 20, 2, 1, 0} << 4000;
    QTest::newRow("Enter and clicks back into the box, seed 7")
            << 7u << Mix{0, 0, 2, 20, 0, 10, 1, 0} << 4000;
    QTest::newRow("composed text, seed 8") << 8u << Mix{0, 0, 2, 5, 0, 2, 0, 10} << 3000;
}

void StormTest::storm()
{
    QFETCH(quint32, seed);
    QFETCH(Mix, mix);
    QFETCH(int, events);
    GameWindow game;
    QVERIFY(game.start(QStringLiteral("Anna"), 3, 4));
    // Well short of the 301 ticks that end a game, real ones included.
    Storm storm(game, seed, mix, 150);
    for (int i = 0; i < events; ++i)
        QVERIFY2(storm.step(i),
                 qPrintable(QStringLiteral("seed %1: ").arg(seed) + storm.problem()));

    // checkAfter() has looked at this after each input; here it also covers the time since the
    // last one.
    QVERIFY(game.platform.endCodes.isEmpty());
    QVERIFY(game.window->isVisible());
    // Nothing but the game end writes the records.
    QCOMPARE(bytesOf(game.recordDir.filePath(QStringLiteral("tavrec2.txt"))), QByteArray());
    // Like the score file above, this one must exist and be empty; an absent file would give the
    // marker of bytesOf() and fail.
    QCOMPARE(bytesOf(game.recordDir.filePath(QStringLiteral("ntavrec2.txt"))), QByteArray());
    qInfo("seed %u: %d questions, %d judged, %d ticks", seed, storm.questions(), storm.judgements(),
          storm.ticks());
    // Proves that the storm got as far as judging. Without this a game that ignored all input
    // would pass.
    if (mix.answers > 0)
        QVERIFY(storm.judgements() > 10);
}

void StormTest::wholeGameUnderStorm_data()
{
    QTest::addColumn<quint32>("seed");
    QTest::newRow("seed 11") << 11u;
    QTest::newRow("seed 12") << 12u;
}

// The storm goes on while the countdown runs out: the game ends once, on time, with the record
// check, and nothing changes after it.
void StormTest::wholeGameUnderStorm()
{
    QFETCH(quint32, seed);
    GameWindow game;
    QVERIFY(game.start(QStringLiteral("Anna"), 3, 4));
    // Boxes shown during the start are left out of the comparison at the end.
    const qsizetype boxesAtStart = game.platform.boxes.size();
    // Ticks weigh 10 in 59, so 301 of them take about 1776 events. That is far below the 20000 at
    // which the loop gives up.
    Storm storm(game, seed, Mix{10, 5, 5, 20, 5, 3, 10, 1}, 301);
    int event = 0;
    while (game.platform.endCodes.isEmpty()) {
        QVERIFY2(event < 20000, "the countdown never ran out");
        // The count runs on after the end, so event numbers in the history stay unique.
        QVERIFY2(storm.step(event++),
                 qPrintable(QStringLiteral("seed %1: ").arg(seed) + storm.problem()));
    }
    QCOMPARE(game.label("lblconto"), QStringLiteral("00:00:00"));
    QCOMPARE(game.window->state().secondsBudget(), 600);
    // Compares the whole list: a second end would add an entry and fail, as would a status other
    // than 0.
    QCOMPARE(game.platform.endCodes, QList<int>({0}));

    const int right = game.window->state().correctCount();
    const QString score = game.label("lblScore");
    const QString total = game.label("lblScore2");
    QStringList texts;
    for (const auto &box : game.platform.boxes.mid(boxesAtStart))
        texts << box.text;
    // The order counts: the farewell comes first and the congratulation after it.
    QStringList expected = {QStringLiteral("Ciao a presto. Ore 600")};
    // With no right answer there is no record, so both the second box and the file contents are
    // missing.
    if (right > 0)
        expected << congratulation;
    QCOMPARE(texts, expected);
    const QString scoreFile = game.recordDir.filePath(QStringLiteral("tavrec2.txt"));
    const QString nameFile = game.recordDir.filePath(QStringLiteral("ntavrec2.txt"));
    // The score is stored as decimal digits and a line end: 12 right answers give 12 and CR LF.
    QCOMPARE(bytesOf(scoreFile), right > 0 ? QByteArray::number(right) + "\r\n" : QByteArray());
    QCOMPARE(bytesOf(nameFile), right > 0 ? QByteArrayLiteral("Anna\r\n") : QByteArray());

    // After the end the storm changes nothing of the game.
    for (int i = 0; i < 500; ++i)
        QVERIFY2(storm.step(event++),
                 qPrintable(QStringLiteral("seed %1: ").arg(seed) + storm.problem()));
    // An end code is permitted for this storm, so step() would let a second one pass; this
    // comparison does not.
    QCOMPARE(game.platform.endCodes, QList<int>({0}));
    QCOMPARE(game.platform.boxes.size(), boxesAtStart + expected.size());
    QCOMPARE(game.label("lblScore"), score);
    QCOMPARE(game.label("lblScore2"), total);
    QCOMPARE(bytesOf(scoreFile), right > 0 ? QByteArray::number(right) + "\r\n" : QByteArray());
    qInfo("seed %u: %d questions, %d judged before the end", seed, storm.questions(), right);
}

void StormTest::carriageReturnAfterJudgement_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("Ctrl+M") << "ctrl+m";
    QTest::newRow("a key whose text is CR") << "text";
    QTest::newRow("an input method committing CR") << "composed";
}

// Once a question is judged, the next button holds the Enter key even when the player has
// clicked back into the box; a carriage return that does not come from the Enter key must not
// judge the same question again either.
void StormTest::carriageReturnAfterJudgement()
{
    QFETCH(QString, how);
    GameWindow game;
    // The second factor is 4, so the question is 2 X 4 and the 8 below is the right answer.
    QVERIFY(game.start(QStringLiteral("Anna"), 3, 4));
    game.answer(QStringLiteral("8"));
    QCOMPARE(game.label("lblScore2"), QStringLiteral("1"));
    QTest::mouseClick(game.answerBox(), Qt::LeftButton);
    // The case depends on the focus: were it still on the next button, the box would not be in the
    // state described above.
    QCOMPARE(game.focus(), game.answerBox());

    if (how == QLatin1String("ctrl+m")) {
        QTest::keyClick(game.answerBox(), Qt::Key_M, Qt::ControlModifier);
    } else if (how == QLatin1String("text")) {
        // The key code is unknown, so the text alone marks this press as a carriage return.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QStringLiteral("\r"));
        QApplication::sendEvent(game.answerBox(), &press);
    } else {
        // Arrives without any key event, so a guard on key presses alone would not notice it.
        QInputMethodEvent commit;
        commit.setCommitString(QStringLiteral("\r"));
        QApplication::sendEvent(game.answerBox(), &commit);
    }

    QCOMPARE(game.label("lblScore"), QStringLiteral("1"));
    QCOMPARE(game.label("lblScore2"), QStringLiteral("1"));
    // The single cue belongs to the first answer; a second one would reveal a judgement that the
    // counters missed.
    QCOMPARE(game.platform.playedWaves.size(), 1);
}

// The test drives widgets, so it needs the full QApplication that this macro creates.
QTEST_MAIN(StormTest)
#include "tst_storm.moc"
