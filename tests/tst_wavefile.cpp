// Reading a wave file's header for the sound server: which files are cues of ours (PCM, 8 or 16
// bits, one or two channels) and where their samples lie, whatever the chunks around them.

#include "platform/wavefile.h"

#include <QFile>
#include <QTest>

namespace {

// Low byte first: 44100 is 0xAC44 and becomes 44 AC.
QByteArray le16(uint16_t value)
{
    return QByteArray(1, char(value & 0xff)) + char(value >> 8);
}

// Low half first, so 44100 becomes 44 AC 00 00.
QByteArray le32(uint32_t value)
{
    return le16(uint16_t(value & 0xffff)) + le16(uint16_t(value >> 16));
}

// A chunk with its pad byte; size overrides the size field.
QByteArray chunk(const char *id, const QByteArray &body, qint64 size = -1)
{
    // The size field excludes the pad byte: a body of "abc" has size 3 but fills 8 + 3 + 1 = 12
    // bytes. The parameter is 64 bits wide so that 0xffffffff remains distinct from the default
    // -1.
    QByteArray bytes = QByteArray(id) + le32(uint32_t(size < 0 ? body.size() : size)) + body;
    if (body.size() % 2)
        bytes += '\0';
    return bytes;
}

// The 16 bytes of a plain fmt body. Stereo at 16 bits gives a block of 4 bytes, and a rate of
// 22050 then gives 88200 bytes a second. Very high rates wrap around in 32 bits.
QByteArray format(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits)
{
    const uint16_t block = uint16_t(channels * bits / 8);
    return le16(tag) + le16(channels) + le32(rate) + le32(rate * block) + le16(block) + le16(bits);
}

// The length is passed because the bytes begin with zeros, at which a plain C string would end.
const QByteArray guidTail("\x00\x00\x00\x00\x10\x00\x80\x00\x00\xaa\x00\x38\x9b\x71", 14);

// WAVE_FORMAT_EXTENSIBLE's header around a sub-format's code and GUID tail.
QByteArray extensible(uint16_t channels, uint32_t rate, uint16_t bits, uint16_t subFormat,
                      const QByteArray &tail = guidTail, uint16_t extension = 22)
{
    // The 22 counts what follows the extension field: 2 + 4 + 2 + 14 bytes. The whole body is 16 +
    // 2 + 22 = 40 bytes long.
    return format(0xfffe, channels, rate, bits) + le16(extension) + le16(bits) + le32(3)
            + le16(subFormat) + tail;
}

QByteArray riff(const QByteArray &chunks)
{
    // The size covers "WAVE" and the chunks but not the 8 bytes before them. The first chunk
    // therefore starts at byte 12.
    return "RIFF" + le32(uint32_t(4 + chunks.size())) + "WAVE" + chunks;
}

// 8 + 16 = 24 bytes, so samples in a data chunk right behind it start at 12 + 24 + 8 = 44.
const QByteArray mono16 = chunk("fmt ", format(1, 1, 44100, 16));
// 1000 divides by the frame sizes 1, 2 and 4, so no row loses bytes unless it adds or cuts some.
const QByteArray samples(1000, '\x40');

} // namespace

class TestWaveFile : public QObject
{
    Q_OBJECT

private slots:
    void playable_data();
    void playable();
    void notAWave_data();
    void notAWave();
    void theGamesCues_data();
    void theGamesCues();
};

void TestWaveFile::playable_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<bool>("eightBit");
    QTest::addColumn<int>("channels");
    QTest::addColumn<int>("rate");
    // Counted in bytes from the start of the file; the length is in bytes as well, not in frames.
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("length");

    QTest::newRow("mono 16-bit") << riff(mono16 + chunk("data", samples)) << false << 1 << 44100
                                 << 44 << 1000;
    // 1002 bytes in frames of 4 leave 2 over, and 1000 remain.
    QTest::newRow("stereo 16-bit, a half frame at the end dropped")
            << riff(chunk("fmt ", format(1, 2, 22050, 16)) + chunk("data", samples + "ab")) << false
            << 2 << 22050 << 44 << 1000;
    QTest::newRow("mono 8-bit, odd data")
            << riff(chunk("fmt ", format(1, 1, 8000, 8)) + chunk("data", samples.left(7))) << true
            << 1 << 8000 << 44 << 7;
    QTest::newRow("stereo 8-bit, a half frame dropped")
            << riff(chunk("fmt ", format(1, 2, 11025, 8)) + chunk("data", samples.left(7))) << true
            << 2 << 11025 << 44 << 6;
    // The body of 40 bytes moves the samples to 12 + 48 + 8 = 68.
    QTest::newRow("extensible PCM")
            << riff(chunk("fmt ", extensible(2, 48000, 16, 1)) + chunk("data", samples)) << false
            << 2 << 48000 << 68 << 1000;
    QTest::newRow("fmt with an empty extension")
            << riff(chunk("fmt ", format(1, 1, 44100, 16) + le16(0)) + chunk("data", samples))
            << false << 1 << 44100 << 46 << 1000;
    // The LIST chunk takes 8 + 10 bytes, which moves 44 to 62.
    QTest::newRow("a LIST chunk before fmt")
            << riff(chunk("LIST", "INFOabcdef") + mono16 + chunk("data", samples)) << false << 1
            << 44100 << 62 << 1000;
    // The chunk takes 12 bytes with its pad, so 44 becomes 56. Without skipping the pad the next
    // header would be read one byte early.
    QTest::newRow("an odd chunk and its pad byte before data")
            << riff(mono16 + chunk("fact", "abc") + chunk("data", samples)) << false << 1 << 44100
            << 56 << 1000;
    QTest::newRow("chunks after data")
            << riff(mono16 + chunk("data", samples) + chunk("LIST", "INFO")) << false << 1 << 44100
            << 44 << 1000;
    // 101 sample bytes are left, and the odd one is half a 16-bit sample, so 100 count.
    QTest::newRow("data cut short by the end of the file")
            << riff(mono16 + chunk("data", samples)).left(44 + 101) << false << 1 << 44100 << 44
            << 100;
    // The size field is no proof of length: the result is limited to the 1000 bytes present.
    QTest::newRow("data of the largest size, the file holds less")
            << riff(mono16 + chunk("data", samples, 0xffffffff)) << false << 1 << 44100 << 44
            << 1000;
    QTest::newRow("a wrong RIFF size")
            << QByteArray("RIFF" + le32(0) + "WAVE" + mono16 + chunk("data", samples)) << false << 1
            << 44100 << 44 << 1000;
    // No samples is still a valid wave; the result has length 0 instead of being refused.
    QTest::newRow("empty data") << riff(mono16 + chunk("data", {})) << false << 1 << 44100 << 44
                                << 0;
    QTest::newRow("the highest rate")
            << riff(chunk("fmt ", format(1, 1, 384000, 16)) + chunk("data", samples)) << false << 1
            << 384000 << 44 << 1000;
}

void TestWaveFile::playable()
{
    QFETCH(QByteArray, file);
    QFETCH(bool, eightBit);
    QFETCH(int, channels);
    QFETCH(int, rate);
    QFETCH(int, offset);
    QFETCH(int, length);

    const auto sound = readWave(file);
    // Must come first, since the lines below dereference the result.
    QVERIFY(sound);
    QCOMPARE(sound->samples, eightBit ? WaveSound::Samples::U8 : WaveSound::Samples::S16LE);
    QCOMPARE(sound->channels, channels);
    QCOMPARE(sound->rate, rate);
    QCOMPARE(sound->dataOffset, offset);
    QCOMPARE(sound->dataLength, length);
    // Whoever plays the sound reads this range from the file's bytes, so it must not reach past
    // them.
    QVERIFY(sound->dataOffset + sound->dataLength <= file.size());
}

void TestWaveFile::notAWave_data()
{
    QTest::addColumn<QByteArray>("file");

    // A valid data chunk, so that the rows using it are refused for their other parts.
    const QByteArray data = chunk("data", samples);
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("text") << QByteArray("not a wave\n");
    // 11 bytes, one short of the 12-byte header. The length is given because of the zeros inside.
    QTest::newRow("RIFF header alone") << QByteArray("RIFF\0\0\0\0WAV", 11);
    QTest::newRow("big-endian RIFX") << "RIFX" + riff(mono16 + data).mid(4);
    QTest::newRow("RIFF but AVI") << "RIFF" + le32(4) + "AVI " + mono16 + data;
    QTest::newRow("no fmt") << riff(data);
    QTest::newRow("no data") << riff(mono16);
    // The samples cannot be described before the format is known, so this order is refused.
    QTest::newRow("data before fmt") << riff(data + mono16);
    QTest::newRow("32-bit float") << riff(chunk("fmt ", format(3, 1, 44100, 32)) + data);
    QTest::newRow("24-bit PCM") << riff(chunk("fmt ", format(1, 1, 44100, 24)) + data);
    QTest::newRow("32-bit PCM") << riff(chunk("fmt ", format(1, 2, 44100, 32)) + data);
    QTest::newRow("ADPCM") << riff(chunk("fmt ", format(2, 1, 44100, 4)) + data);
    QTest::newRow("zero channels") << riff(chunk("fmt ", format(1, 0, 44100, 16)) + data);
    QTest::newRow("three channels") << riff(chunk("fmt ", format(1, 3, 44100, 16)) + data);
    QTest::newRow("rate 0") << riff(chunk("fmt ", format(1, 1, 0, 16)) + data);
    QTest::newRow("rate beyond the server's")
            << riff(chunk("fmt ", format(1, 1, 400000, 16)) + data);
    QTest::newRow("rate of 4 GHz") << riff(chunk("fmt ", format(1, 1, 0xffffffff, 16)) + data);
    QTest::newRow("extensible float") << riff(chunk("fmt ", extensible(2, 44100, 16, 3)) + data);
    QTest::newRow("extensible with a foreign GUID")
            << riff(chunk("fmt ", extensible(2, 44100, 16, 1, QByteArray(14, 'x'))) + data);
    QTest::newRow("extensible without its extension")
            << riff(chunk("fmt ", format(0xfffe, 1, 44100, 16) + le16(0)) + data);
    // The 22 bytes are all there, but the field claims 10, and the field decides.
    QTest::newRow("extensible with too short an extension")
            << riff(chunk("fmt ", extensible(2, 44100, 16, 1, guidTail, 10)) + data);
    QTest::newRow("fmt of 14 bytes")
            << riff(chunk("fmt ", format(1, 1, 44100, 16).left(14)) + data);
    // Leaves 10 of the 16 format bytes.
    QTest::newRow("fmt cut off by the end of the file") << riff(mono16).left(12 + 8 + 10);
    // The next chunk would lie past the end of the file. In 32 bits 20 + 0xfffffff0 would wrap to
    // 4 and lead back into the header.
    QTest::newRow("a huge chunk before fmt")
            << riff(chunk("LIST", "INFO", 0xfffffff0) + mono16 + data);
    QTest::newRow("a huge fmt") << riff(chunk("fmt ", format(1, 1, 44100, 16), 0xfffffffe) + data);
    QTest::newRow("a chunk header cut short") << riff(mono16 + QByteArray("dat"));
}

void TestWaveFile::notAWave()
{
    QFETCH(QByteArray, file);
    QVERIFY(!readWave(file));
}

// The cues the game ships, as the build lays them beside the program.
void TestWaveFile::theGamesCues_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("Esatto.wav") << QStringLiteral("Esatto.wav");
    QTest::newRow("no.wav") << QStringLiteral("no.wav");
}

// Besides the format this asks for more than 44100 / 4 * 2 = 22050 bytes, a quarter of a second,
// so a nearly empty cue fails.
void TestWaveFile::theGamesCues()
{
    QFETCH(QString, name);
    // CUES_DIR is a string literal from the build, joined to the slash at compile time.
    QFile file(QStringLiteral(CUES_DIR "/") + name);
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.errorString()));
    const QByteArray bytes = file.readAll();

    const auto sound = readWave(bytes);
    QVERIFY(sound);
    QCOMPARE(sound->samples, WaveSound::Samples::S16LE);
    QCOMPARE(sound->channels, 1);
    QCOMPARE(sound->rate, 44100);
    // About half a second of sound, all the file holds after its header.
    QVERIFY(sound->dataLength > 44100 / 4 * 2);
    // Equality leaves no room for a chunk or a pad byte after the samples.
    QCOMPARE(sound->dataOffset + sound->dataLength, bytes.size());
}

// Reading bytes needs no window system, so this test runs without a GUI application.
QTEST_GUILESS_MAIN(TestWaveFile)
#include "tst_wavefile.moc"
