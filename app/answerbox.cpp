/*
 * Turns key presses and composed text into character codes, puts each to the handler and edits the
 * line by its reply. Keys without a code, and all input while no handler is set, go straight to
 * QLineEdit.
 */
#include "app/answerbox.h"

#include <QInputMethodEvent>
#include <QKeyEvent>

AnswerBox::AnswerBox(QWidget *parent) : QLineEdit(parent) { }

std::optional<int> AnswerBox::characterCode(const QKeyEvent *event)
{
    const int key = event->key();
    const bool control = event->modifiers() & Qt::ControlModifier;
    switch (key) {
    case Qt::Key_Backspace:
        return control ? KeyCode::deleteCode : KeyCode::backspace;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return control ? KeyCode::lineFeed : KeyCode::carriageReturn;
    case Qt::Key_Escape:
        return KeyCode::escape;
    // These keys can carry a control character as their text, which the code below would take for
    // typing.
    case Qt::Key_Delete:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return std::nullopt;
    default:
        break;
    }
    // X11 and the test driver disagree on the text of Ctrl+letter, so take it from the key.
    if (control && key >= Qt::Key_A && key <= Qt::Key_Z)
        return key - Qt::Key_A + KeyCode::controlA;
    // Ctrl+Home ends here and stays with QLineEdit; Ctrl+V does not, being a letter with code 22.
    if (control)
        return std::nullopt;
    const QString text = event->text();
    if (text.isEmpty())
        return std::nullopt;
    return text.at(0).unicode();
}

void AnswerBox::keyPressEvent(QKeyEvent *event)
{
    const std::optional<int> code = characterCode(event);
    if (!code || !m_handler) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    const int result = m_handler(*code);
    event->accept();
    // The handler has already acted on Return; passing it on would make QLineEdit emit
    // returnPressed too.
    if (result == KeyCode::dropped || result == KeyCode::carriageReturn)
        return;
    // The handler chose another character, so that one is typed in place of the key's own.
    if (result != *code) {
        insert(QString(QChar(char16_t(result))));
        return;
    }
    // Ctrl+H also gives code 8, so the deletion is done here by hand.
    if (result == KeyCode::backspace && event->key() != Qt::Key_Backspace) {
        backspace();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

// Composed characters (dead keys, input methods) go through the same handler as typed ones.
void AnswerBox::inputMethodEvent(QInputMethodEvent *event)
{
    if (!m_handler || event->commitString().isEmpty()) {
        QLineEdit::inputMethodEvent(event);
        return;
    }
    QString kept;
    for (const QChar c : event->commitString()) {
        // A composed text types characters; a line end in it is no Enter key.
        if (c.unicode() < KeyCode::space)
            continue;
        // The handler is asked about each character before any of them enters the box.
        const int result = m_handler(c.unicode());
        if (result != KeyCode::dropped && result != KeyCode::carriageReturn
            && result != KeyCode::backspace)
            kept.append(QChar(char16_t(result)));
    }
    // Sent on even when nothing was kept, so that the preedit text still changes.
    QInputMethodEvent filtered(event->preeditString(), event->attributes());
    filtered.setCommitString(kept, event->replacementStart(), event->replacementLength());
    QLineEdit::inputMethodEvent(&filtered);
}
