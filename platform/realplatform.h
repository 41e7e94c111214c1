#pragma once

#include "platform/platform.h"

#include <QObject>

#include <memory>
#include <random>

class CueCourier;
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
    QString recordDirectory() override;
    QString programFolder() override;
    QString todayShortDate() override;
    void showRuntimeError(QWidget *parent, const RuntimeError &error) override;
    [[noreturn]] void endProgram(int exitCode) override;

private:
    std::mt19937 m_generator;
    std::unique_ptr<WavePlayer> m_wavePlayer;
    // Gone before the player it hands the cues to.
    std::unique_ptr<CueCourier> m_courier;
};

// Plays wave files by path; one backend per system (libcanberra, winmm). Creating one is cheap
// and play() returns at once; what takes time happens off the window's thread.
class WavePlayer
{
public:
    virtual ~WavePlayer() = default;
    virtual void play(const QByteArray &path) = 0;
    static std::unique_ptr<WavePlayer> create();
};

// Takes cue requests to a player through the event queue, behind the repaint that the same
// answer asked for: the window shows the verdict first, and the sound system's threads do not
// wake up beside the painting. Qt queues a repaint at low priority; a cue goes just below it.
class CueCourier : public QObject
{
public:
    explicit CueCourier(WavePlayer &player) : m_player(player) { }

    void send(const QByteArray &path);

protected:
    bool event(QEvent *event) override;

private:
    WavePlayer &m_player;
};

// The directory that holds the records: the Windows directory on Windows; elsewhere the user's
// own data directory $XDG_DATA_HOME/contarella (by default ~/.local/share/contarella), created
// private when missing.
QString systemRecordDirectory();
