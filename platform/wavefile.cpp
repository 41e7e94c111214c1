#include "platform/wavefile.h"

#include <algorithm>
#include <cstdint>

namespace {

uint32_t littleEndian(QByteArrayView bytes, qsizetype at, int size)
{
    uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i)
        value = value << 8 | static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + i]));
    return value;
}

constexpr uint16_t formatPcm = 1;
constexpr uint16_t formatExtensible = 0xfffe;
// The sound server's highest rate.
constexpr uint32_t highestRate = 384000;

// The KSDATAFORMAT_SUBTYPE_PCM GUID as it is stored, after its leading format code.
constexpr char pcmSubFormatTail[] = "\x00\x00\x00\x00\x10\x00\x80\x00\x00\xaa\x00\x38\x9b\x71";

std::optional<WaveSound> readFormat(QByteArrayView chunk)
{
    if (chunk.size() < 16)
        return std::nullopt;
    auto format = littleEndian(chunk, 0, 2);
    if (format == formatExtensible) {
        // The sub-format follows the two extra fields of the extended header.
        if (chunk.size() < 40 || littleEndian(chunk, 16, 2) < 22
            || chunk.sliced(26, 14) != QByteArrayView(pcmSubFormatTail, 14))
            return std::nullopt;
        format = littleEndian(chunk, 24, 2);
    }
    const auto channels = littleEndian(chunk, 2, 2);
    const auto rate = littleEndian(chunk, 4, 4);
    const auto bits = littleEndian(chunk, 14, 2);
    if (format != formatPcm || channels < 1 || channels > 2 || rate < 1 || rate > highestRate
        || (bits != 8 && bits != 16))
        return std::nullopt;
    WaveSound sound;
    sound.samples = bits == 8 ? WaveSound::Samples::U8 : WaveSound::Samples::S16LE;
    sound.channels = static_cast<int>(channels);
    sound.rate = static_cast<int>(rate);
    return sound;
}

} // namespace

std::optional<WaveSound> readWave(QByteArrayView file)
{
    if (file.size() < 12 || file.first(4) != "RIFF" || file.sliced(8, 4) != "WAVE")
        return std::nullopt;
    // The RIFF size is not trusted: writers that stream leave it wrong, and the chunks say it all.
    std::optional<WaveSound> sound;
    qsizetype at = 12;
    while (file.size() - at >= 8) {
        const QByteArrayView id = file.sliced(at, 4);
        const qsizetype declared = littleEndian(file, at + 4, 4);
        at += 8;
        const qsizetype held = std::min(declared, file.size() - at);
        if (id == "fmt ") {
            if (!sound)
                sound = readFormat(file.sliced(at, held));
            if (!sound)
                return std::nullopt;
        } else if (id == "data") {
            // The samples are read as the format before them says.
            if (!sound)
                return std::nullopt;
            sound->dataOffset = at;
            sound->dataLength = held - held % sound->frameBytes();
            return sound;
        }
        // A chunk of odd size is followed by a pad byte.
        at += declared + (declared & 1);
    }
    return std::nullopt;
}
