#pragma once

#include <QLineEdit>

#include <functional>
#include <optional>

class QKeyEvent;

// The answer box. Every character that reaches it goes first through the key-press handler,
// which may let it in, drop it (code 0) or act on it; keys that type no character (arrows, Home,
// End, Delete) work as in any text box.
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
