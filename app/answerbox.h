#pragma once

#include <QLineEdit>

#include <functional>
#include <optional>

class QKeyEvent;

// The character codes the answer box hands to its key-press handler, and the handler's answer
// for a key it drops.
namespace KeyCode {
inline constexpr int dropped = 0;
inline constexpr int controlA = 1; // Ctrl+B is 2, and so on to Ctrl+Z
inline constexpr int backspace = 8;
inline constexpr int lineFeed = 10; // Ctrl+Return
inline constexpr int carriageReturn = 13; // Return and Enter
inline constexpr int escape = 27;
inline constexpr int space = 32; // the first code that types a character
inline constexpr int digitZero = '0';
inline constexpr int digitNine = '9';
inline constexpr int deleteCode = 127; // Ctrl+Backspace
} // namespace KeyCode

// The answer box. Every character that reaches it goes first through the key-press handler,
// which may let it in, drop it (KeyCode::dropped) or act on it; keys that type no character
// (arrows, Home, End, Delete) work as in any text box.
class AnswerBox : public QLineEdit
{
    Q_OBJECT

public:
    using KeyPressHandler = std::function<int(int keyAscii)>;

    explicit AnswerBox(QWidget *parent = nullptr);
    void setKeyPressHandler(KeyPressHandler handler) { m_handler = std::move(handler); }

    // The character code a key event types, or none for keys that type no character. Ctrl with
    // a letter gives its control code, as on the keyboards the game was made for.
    static std::optional<int> characterCode(const QKeyEvent *event);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;

private:
    KeyPressHandler m_handler;
};
