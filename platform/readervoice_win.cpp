#include "platform/readervoice.h"

namespace {

// Windows' screen readers each speak through a library of their own, which the game does not
// use: what they are given goes the window's way only.
class NoReaderVoice : public ReaderVoice
{
public:
    void say(const QStringList &, Done done) override { done(false); }
    void hushFollowers() override { }
};

} // namespace

std::unique_ptr<ReaderVoice> ReaderVoice::create()
{
    return std::make_unique<NoReaderVoice>();
}
