#pragma once

#include "platform/platform.h"

#include <QObject>

#include <memory>
#include <random>

class CueCourier;
class ReaderVoice;
class WavePlayer;

// The platform the program runs on: Qt's boxes, a Mersenne Twister, the system's sound, the
// user's data directory for the records.
class RealPlatform : public Platform
{
public:
    RealPlatform();
    ~RealPlatform() override;

    BoxButton messageBox(QWidget *parent, const MessageBoxRequest &request) override;
    QString inputBox(QWidget *parent, const QString &prompt, const QString &title) override;
    float nextRandom() override;
    void reseed() override;
    void playWave(const QByteArray &path) override;
    void prepareSound() override;
    void sayOverScreenReader(const QStringList &texts, std::function<void(bool said)> done) override;
    void hushScreenReaderFollowers() override;
    void silenceScreenReader() override;
    QString recordDirectory() override;
    QString formerRecordDirectory() override;
    QString programFolder() override;
    QString todayShortDate() override;
    void setGuard(Guard guard) override;
    void showRuntimeError(QWidget *parent, const RuntimeError &error) override;
    [[noreturn]] void endProgram(int exitCode) override;

private:
    // Under the window's guard; without a window, the error box is shown here.
    void guarded(const std::function<void()> &work);

    Guard m_guard;
    std::mt19937 m_generator;
    std::unique_ptr<WavePlayer> m_wavePlayer;
    // Gone before the player it hands the cues to.
    std::unique_ptr<CueCourier> m_courier;
    std::unique_ptr<ReaderVoice> m_readerVoice;
    // What the speech thread answers is handled only while the platform is there.
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};

// Plays wave files by path; one backend per system (libpulse or libcanberra, winmm). Creating one
// is cheap and play() returns at once; what takes time happens off the window's thread.
class WavePlayer
{
public:
    virtual ~WavePlayer() = default;
    // Where the cue is asked for, before it is sent on: raises the run-time error when the
    // system's sound call cannot be found, as the first cue finds out.
    virtual void ensureReady() { }
    // May raise as ensureReady() does.
    virtual void play(const QByteArray &path) = 0;
    static std::unique_ptr<WavePlayer> create();
};

// Takes cue requests to a player through the event queue, behind the repaint that the same
// answer asked for: the window shows the verdict first, and the sound system's threads do not
// wake up beside the painting. Qt queues a repaint at low priority; a cue goes just below it.
// Each cue plays under the guard: nothing the player raises may leave the event into Qt's loop,
// which on Windows ends the program without a word.
class CueCourier : public QObject
{
public:
    CueCourier(WavePlayer &player, Platform::Guard guard)
        : m_player(player), m_guard(std::move(guard))
    { }

    void send(const QByteArray &path);

protected:
    bool event(QEvent *event) override;

private:
    WavePlayer &m_player;
    Platform::Guard m_guard;
};

// The directory that holds the records. On Windows the machine's one folder that every account
// shares, %ProgramData%\Contarella, made when missing so that every account may write there (a
// standard account may not write in the Windows directory); the Windows directory itself only
// when the system names no such folder. Elsewhere the user's own data directory
// $XDG_DATA_HOME/contarella (by default ~/.local/share/contarella), created private when missing,
// unless the machine's record is installed (platform/sharedrecord.h).
QString systemRecordDirectory();
// Where an earlier version kept the records, when it was elsewhere: the Windows directory on
// Windows; elsewhere the user's own data directory while the machine's record is in use, and
// empty otherwise.
QString systemFormerRecordDirectory();
