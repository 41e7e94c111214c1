/*
 * Stands in for the real platform by logging what the game asks of it and replying at once from
 * queues and fields that the test fills beforehand. Boxes of every kind go into one list in the
 * order shown, and the length of that list serves as the clock by which other events are placed.
 */
#include "scriptedplatform.h"

#include "rules/runtimeerror.h"

BoxButton ScriptedPlatform::messageBox(QWidget *, const MessageBoxRequest &request)
{
    ShownBox box;
    box.kind = ShownBox::Message;
    box.text = request.text;
    box.title = request.title;
    box.buttons = request.buttons;
    box.icon = request.icon;
    box.defaultButton = request.defaultButton;
    boxes.append(box);
    // The box is already logged and its answer not yet taken, so the hook can still queue the
    // answer; a box opened inside it takes its answer first.
    if (whileBoxOpen)
        whileBoxOpen(box);
    // With nothing queued, a box with a choice gets its default button.
    if (buttonAnswers.isEmpty())
        return request.buttons == BoxButtons::Ok ? BoxButton::Ok : request.defaultButton;
    return buttonAnswers.dequeue();
}

QString ScriptedPlatform::inputBox(QWidget *, const QString &prompt, const QString &title)
{
    ShownBox box;
    box.kind = ShownBox::Input;
    box.text = prompt;
    box.title = title;
    boxes.append(box);
    if (whileBoxOpen)
        whileBoxOpen(box);
    return inputAnswers.isEmpty() ? QString() : inputAnswers.dequeue();
}

float ScriptedPlatform::nextRandom()
{
    ++drawsTaken;
    randomCalls.append(QStringLiteral("draw"));
    // A fallback draw still counts as taken; scaled by 15, 0.5 gives 7.
    return draws.isEmpty() ? 0.5f : draws.dequeue();
}

void ScriptedPlatform::reseed()
{
    ++reseeds;
    randomCalls.append(QStringLiteral("reseed"));
}

void ScriptedPlatform::playWave(const QByteArray &path)
{
    // Throws before logging, so a failed cue never appears among the played waves.
    if (soundCallMissing)
        throw RuntimeError(RuntimeError::FileNotFoundLibrary,
                           QStringLiteral("winmm.dll: The specified module could not be found."));
    playedWaves.append(path);
}

void ScriptedPlatform::sayOverScreenReader(const QStringList &texts,
                                           std::function<void(bool said)> done)
{
    readerRequests.append(texts);
    // Runs before this call returns, with the request already logged.
    done(readerReached);
}

void ScriptedPlatform::prepareSound()
{
    soundPreparations.append(int(boxes.size()));
}

QString ScriptedPlatform::recordDirectory()
{
    return recordDir;
}

QString ScriptedPlatform::programFolder()
{
    return programDir;
}

QString ScriptedPlatform::todayShortDate()
{
    return shortDate;
}

void ScriptedPlatform::showRuntimeError(QWidget *, const RuntimeError &error)
{
    ShownBox box;
    box.kind = ShownBox::RuntimeErrorBox;
    box.text = error.message();
    box.title = QStringLiteral("Contarella");
    box.errorNumber = error.number();
    // Neither runs the hook nor uses up an answer.
    boxes.append(box);
}

void ScriptedPlatform::endProgram(int exitCode)
{
    endCodes.append(exitCode);
}
