#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

class QWidget;
class RuntimeError;

enum class BoxButtons { Ok, YesNo };
enum class BoxIcon { None, Question };
enum class BoxButton { Ok, Yes, No };

struct MessageBoxRequest
{
    QString text;
    QString title; // already defaulted to the application title by the caller
    BoxButtons buttons = BoxButtons::Ok;
    BoxIcon icon = BoxIcon::None;
    BoxButton defaultButton = BoxButton::Ok;
};

// Everything the game asks of the machine it runs on. The program passes RealPlatform; the tests
// pass a scripted one that answers boxes from a queue and records what was asked of it.
class Platform
{
public:
    virtual ~Platform() = default;

    // Modal boxes; both wait until the player closes them.
    virtual BoxButton messageBox(QWidget *parent, const MessageBoxRequest &request) = 0;
    // Returns the typed text, the empty text when cancelled.
    virtual QString inputBox(QWidget *parent, const QString &prompt, const QString &title) = 0;

    // Uniform 0 <= r < 1.
    virtual float nextRandom() = 0;
    // Seeds the generator anew from the time of day.
    virtual void reseed() = 0;

    // Starts a wave file given by its 8-bit path and returns at once; a new cue replaces one still
    // playing; a missing file or no sound output is silence. Raises the run-time error when the
    // system's sound call itself cannot be found.
    virtual void playWave(const QByteArray &path) = 0;
    // Gets the sound output ready ahead of the first cue, without waiting for it; the window
    // calls it once it is up, so that neither the name prompt nor the first answer pays for it.
    virtual void prepareSound() { }

    // Says texts in the screen reader's own voice, through its speech server: the first at once,
    // over whatever the screen reader is saying, whole whatever keys come; the others right
    // after it. done(true) comes later, on the window's thread, once the server has them all;
    // done(false) when no screen reader runs or its server cannot be reached, and then none of
    // them is said.
    virtual void sayOverScreenReader(const QStringList &texts, std::function<void(bool said)> done)
    {
        Q_UNUSED(texts);
        done(false);
    }
    // Drops what is left to say of the texts after the first: the player has moved on.
    virtual void hushScreenReaderFollowers() { }
    // Stops all the screen reader is saying or has waiting, so that what the window shows next
    // is heard first; returns once its speech server has done so, or soon.
    virtual void silenceScreenReader() { }

    // The folder that holds the record files, as the system names it: it may or may not end with
    // a separator (GetSystemDir sees to that).
    virtual QString recordDirectory() = 0;
    // The folder an earlier version of the game kept the record files in, where that is another
    // one; empty when there is none.
    virtual QString formerRecordDirectory() { return {}; }
    // The folder that holds the program file, without a trailing separator unless it is a root.
    virtual QString programFolder() = 0;
    // Today's date in the system's short date format.
    virtual QString todayShortDate() = 0;

    // Runs work under the handlers' guard: a run-time error raised in it shows the error box and
    // ends the program.
    using Guard = std::function<void(const std::function<void()> &)>;
    // What the platform does later on the window's thread, outside the handler that asked for it
    // (a cue played behind the repaint), runs under this guard: the window passes its own while
    // it is up, an empty one when it goes.
    virtual void setGuard(Guard) { }

    // Shows the run-time error box; the caller ends the program afterwards.
    virtual void showRuntimeError(QWidget *parent, const RuntimeError &error) = 0;
    // Ends the program: the real one never returns; a scripted one records the end and returns.
    virtual void endProgram(int exitCode) = 0;
};
