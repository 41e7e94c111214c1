#pragma once

#include "platform/platform.h"

#include <memory>
#include <random>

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
    class CueCourier;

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

// The directory that holds the records: the Windows directory on Windows; elsewhere the user's
// own data directory $XDG_DATA_HOME/contarella (by default ~/.local/share/contarella), created
// private when missing.
QString systemRecordDirectory();
