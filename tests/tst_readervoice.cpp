// The screen reader's voice as the game reads it from Orca's settings, and the voice itself on a
// desktop where no screen reader runs.

#include "platform/readervoice.h"

#include <QTest>

#include <atomic>
#include <chrono>
#include <thread>

// Test columns hold their values as QVariant, so the settings type has to be known to the metatype
// system.
Q_DECLARE_METATYPE(ReaderVoiceSettings)

class ReaderVoiceTest : public QObject
{
    Q_OBJECT

private slots:
    void orcaSettings_data();
    void orcaSettings();
    void nothingSaidWithoutAScreenReader();
};

namespace {

ReaderVoiceSettings voice(int rate, const char *name = "", const char *module = "")
{
    return {rate, QByteArray(name), QByteArray(module)};
}

} // namespace

// A rate is expected as twice Orca's less 98, with 100 as the top: 70 gives 42, 30 gives -38, and
// 150 would give 202 but gives 100. 10.25 comes to -77.5 and gives -77. Where no rate can be read,
// 2 is expected, the same as for 50.
void ReaderVoiceTest::orcaSettings_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<ReaderVoiceSettings>("expected");
    QTest::newRow("no file") << QByteArray() << voice(2);
    QTest::newRow("not JSON") << QByteArray("rate = 80") << voice(2);
    QTest::newRow("defaults as Orca saves them")
            << QByteArray(R"({"general": {"startingProfile": ["Default", "default"],
                "voices": {"default": {"established": false}},
                "speechServerInfo": ["Sintetizzatore predefinito", "default"]},
                "profiles": {"default": {"profile": ["Default", "default"]}}})")
            << voice(2);
    QTest::newRow("general rate 70") << QByteArray(R"({"general": {"voices":
                {"default": {"rate": 70}}}, "profiles": {"default": {}}})")
                                     << voice(42);
    // Without a startingProfile the profile called default applies, and its 30 wins over the
    // general 70.
    QTest::newRow("profile over general")
            << QByteArray(R"({"general": {"voices": {"default": {"rate": 70}}},
                "profiles": {"default": {"voices": {"default": {"rate": 30}}}}})")
            << voice(-38);
    // The second item of startingProfile is the key into profiles, so scuola's 90 wins over both
    // the default profile's 30 and the general 70.
    QTest::newRow("starting profile")
            << QByteArray(R"({"general": {"startingProfile": ["Scuola", "scuola"],
                "voices": {"default": {"rate": 70}}},
                "profiles": {"default": {"voices": {"default": {"rate": 30}}},
                             "scuola": {"voices": {"default": {"rate": 90}}}}})")
            << voice(82);
    QTest::newRow("rate past the end") << QByteArray(R"({"general": {"voices":
                {"default": {"rate": 150}}}})")
                                       << voice(100);
    QTest::newRow("fractional rate") << QByteArray(R"({"general": {"voices":
                {"default": {"rate": 10.25}}}})")
                                     << voice(-77);
    // The synthesiser is taken from the second item of speechServerInfo, not from the readable
    // name before it.
    QTest::newRow("voice and synthesiser")
            << QByteArray(R"({"general": {"voices": {"default": {"rate": 50,
                "family": {"name": "italian", "lang": "it"}}},
                "speechServerInfo": ["eSpeak NG", "espeak-ng"]}})")
            << voice(2, "italian", "espeak-ng");
    QTest::newRow("the synthesiser's default voice")
            << QByteArray(R"({"general": {"voices": {"default":
                {"family": {"name": "espeak-ng default voice"}}}}})")
            << voice(2);
}

void ReaderVoiceTest::orcaSettings()
{
    QFETCH(QByteArray, file);
    QFETCH(ReaderVoiceSettings, expected);
    const ReaderVoiceSettings settings = orcaVoiceSettings(file);
    // Compared field by field, so a failing row tells which setting differs.
    QCOMPARE(settings.rate, expected.rate);
    QCOMPARE(settings.voiceName, expected.voiceName);
    QCOMPARE(settings.module, expected.module);
}

// Here no desktop bus runs, so no screen reader either: every request answers that nothing was
// said, soon, and nothing of the speech server is started.
void ReaderVoiceTest::nothingSaidWithoutAScreenReader()
{
    // Both variables are changed before create(), so that the reader finds no bus from the start.
    // The accessibility bus has an address of its own, which could otherwise lead to a running
    // screen reader.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus");
    qunsetenv("AT_SPI_BUS_ADDRESS");
    std::unique_ptr<ReaderVoice> reader = ReaderVoice::create();
    reader->prepare();
    // Atomic, so that answers may arrive on another thread than the one waiting here.
    std::atomic<int> answers = 0;
    std::atomic<bool> anySaid = false;
    for (int request = 0; request < 2; ++request)
        reader->say({QStringLiteral("Tempo restante 4 minuti."), QStringLiteral("2 per 4")},
                    [&](bool said) {
                        // Noted before the count goes up, so once answers reads 2 both results are
                        // in.
                        anySaid = anySaid || said;
                        ++answers;
                    });
    reader->hushFollowers();
    // Both requests must be answered even though hushFollowers() came after them. The macro keeps
    // the event loop running while it waits, for up to two seconds.
    QTRY_COMPARE_WITH_TIMEOUT(answers.load(), 2, 2000);
    QVERIFY(!anySaid);
}

// No window is involved, so an application object without a GUI is enough.
QTEST_GUILESS_MAIN(ReaderVoiceTest)
#include "tst_readervoice.moc"
