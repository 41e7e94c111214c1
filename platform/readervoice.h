#pragma once

#include <QByteArray>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>

// How Orca sets its voice on the speech server: the rate on the server's scale (-100 to 100),
// the voice's name and the synthesiser, either empty for the server's own choice.
struct ReaderVoiceSettings
{
    // What Orca sends for its default rate, 50 of 99.
    static constexpr int defaultRate = 2;

    int rate = defaultRate;
    QByteArray voiceName;
    QByteArray module;

    bool operator==(const ReaderVoiceSettings &) const = default;
};

// Orca's settings file (user-settings.conf, JSON) read as Orca applies it to the speech server:
// the voice of the profile it starts with, else its general one; Orca's defaults for whatever the
// file lacks or when it is no JSON at all.
ReaderVoiceSettings orcaVoiceSettings(const QByteArray &settingsFile);

// Speaks in the screen reader's voice, straight through its speech server, ahead of what the
// screen reader is saying: a screen reader queues what a program shows behind whatever it says
// already, which can be many seconds. One backend per system; where there is none, nothing is
// ever said and every request answers that it was not.
class ReaderVoice
{
public:
    // Called once per request, on whichever thread the backend answers on (its own, where it has
    // one).
    using Done = std::function<void(bool said)>;

    virtual ~ReaderVoice() = default;
    // The first text cuts whatever is being said and is said at once, whole, whatever keys come
    // meanwhile; the others follow it in order. done(true) once the speech server has them all;
    // done(false) when no screen reader runs or its speech server cannot be reached, and then
    // none of them is said. Returns at once.
    virtual void say(const QStringList &texts, Done done) = 0;
    // Drops what is left of the texts after the first of each request: a key moves the player
    // on, as it cuts the screen reader's own speech.
    virtual void hushFollowers() = 0;
    // Reaches the speech server ahead of the first request, if a screen reader runs now.
    virtual void prepare() { }
    // Stops all the speech server is saying or has waiting, the screen reader's too, so that what
    // comes next is heard first; waits for the server at most wait.
    virtual void silenceAll(std::chrono::milliseconds wait) { Q_UNUSED(wait); }

    static std::unique_ptr<ReaderVoice> create();
};
