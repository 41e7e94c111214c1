#pragma once

#include "platform/platform.h"

#include <QByteArray>
#include <QList>
#include <QQueue>
#include <QString>
#include <QStringList>

#include <functional>

// A platform for tests: boxes are answered from queues and recorded, draws come from a list,
// sounds are recorded instead of played, and the program end is recorded instead of exiting.
class ScriptedPlatform : public Platform
{
public:
    struct ShownBox
    {
        enum Kind { Message, Input, RuntimeErrorBox } kind = Message;
        QString text;
        QString title;
        BoxButtons buttons = BoxButtons::Ok;
        BoxIcon icon = BoxIcon::None;
        BoxButton defaultButton = BoxButton::Ok;
        int errorNumber = 0;
    };

    BoxButton messageBox(QWidget *parent, const MessageBoxRequest &request) override;
    QString inputBox(QWidget *parent, const QString &prompt, const QString &title) override;
    float nextRandom() override;
    void reseed() override;
    void playWave(const QByteArray &path) override;
    void prepareSound() override;
    void sayOverScreenReader(const QStringList &texts, std::function<void(bool said)> done) override;
    void hushScreenReaderFollowers() override { ++readerHushes; }
    void silenceScreenReader() override { readerSilences.append(int(boxes.size())); }
    QString recordDirectory() override;
    QString formerRecordDirectory() override { return formerRecordDir; }
    QString programFolder() override;
    QString todayShortDate() override;
    void setGuard(Guard newGuard) override { guard = std::move(newGuard); }
    void showRuntimeError(QWidget *parent, const RuntimeError &error) override;
    void endProgram(int exitCode) override;

    // The guard the window gave for work done later; run work through it as the real platform
    // runs a cue.
    Guard guard;

    // Answers: message boxes take the next button (Ok when the queue is empty), input boxes the
    // next text (empty when the queue is empty).
    QQueue<BoxButton> buttonAnswers;
    QQueue<QString> inputAnswers;
    // Runs inside every box before it returns (e.g. to deliver timer ticks while a box is open).
    std::function<void(const ShownBox &)> whileBoxOpen;

    // Draws, in order; when exhausted, 0.5.
    QQueue<float> draws;
    int drawsTaken = 0;
    int reseeds = 0;
    // Each reseed or draw appends "draw" or "reseed", to check their order.
    QStringList randomCalls;

    QString recordDir;
    QString formerRecordDir;
    // As the real platform names the program's folder: in the system's own form.
#ifdef Q_OS_WIN
    QString programDir = QStringLiteral("C:\\Program Files\\Contarella");
#else
    QString programDir = QStringLiteral("/opt/contarella");
#endif
    QString shortDate = QStringLiteral("22/12/2026");

    QList<ShownBox> boxes;
    QList<QByteArray> playedWaves;
    // When set, playWave raises the error a sound call that cannot be found raises.
    bool soundCallMissing = false;
    // For each preparation of the sound, how many boxes had been shown by then.
    QList<int> soundPreparations;
    QList<int> endCodes;

    // Whether a screen reader runs with a speech server the game reaches; each request to it,
    // said or not, and how often what follows a request's first text was dropped.
    bool readerReached = false;
    QList<QStringList> readerRequests;
    int readerHushes = 0;
    // For each silencing of the screen reader, how many boxes had been shown by then.
    QList<int> readerSilences;

    // Queues a draw giving the scaled value v of k values (floor(r * k) == v).
    void queueScaled(int v, int k) { draws.enqueue((float(v) + 0.5f) / float(k)); }
    // Queues the three draws of one question: shade (of 15), factor (of 10), replacement (of 100).
    void queueQuestion(int shade, int factor, int replacement = 50)
    {
        queueScaled(shade, 15);
        queueScaled(factor, 10);
        queueScaled(replacement, 100);
    }
};
