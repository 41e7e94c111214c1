/*
 * Converts file names between raw bytes and QString so that the round trip is exact. nameText
 * walks the bytes through sequenceAt, which accepts only sequences that toUtf8 would write back
 * unchanged, and escapes the rest one byte at a time. nameBytes encodes the runs between escapes
 * and puts each escaped byte back in its place.
 */
#include "platform/systemname_unix.h"

namespace {

constexpr char16_t firstEscape = 0xDC80;
constexpr char16_t lastEscape = 0xDCFF;

// The length of the UTF-8 sequence that starts at i, or 0 when none does: overlong forms,
// surrogates and values beyond U+10FFFF are no characters.
size_t sequenceAt(const std::string &bytes, size_t i, char32_t &value)
{
    const auto byte = [&](size_t at) { return static_cast<unsigned char>(bytes[at]); };
    const unsigned char lead = byte(i);
    size_t length = 0;
    char32_t least = 0;
    if (lead < 0x80) {
        value = lead;
        return 1;
    }
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        value = lead & 0x1Fu;
        least = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        value = lead & 0x0Fu;
        least = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        value = lead & 0x07u;
        least = 0x10000;
    } else {
        return 0;
    }
    if (i + length > bytes.size())
        return 0;
    for (size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0u) != 0x80u)
            return 0;
        value = (value << 6) | (byte(i + k) & 0x3Fu);
    }
    // The lead byte alone can't rule these out: F4 90 80 80 yields 0x110000, and ED B2 80 yields
    // 0xDC80, which would pass for an escape.
    if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return 0;
    return length;
}

} // namespace

QString nameText(const std::string &bytes)
{
    QString text;
    text.reserve(qsizetype(bytes.size()));
    for (size_t i = 0; i < bytes.size();) {
        char32_t value = 0;
        const size_t length = sequenceAt(bytes, i, value);
        if (length == 0) {
            // Bytes below 0x80 always decode, so this one is 0x80 to 0xFF and stays in the escape
            // range: 0xE9 becomes U+DCE9.
            text.append(QChar(char16_t(firstEscape + (static_cast<unsigned char>(bytes[i]) - 0x80))));
            // Only one byte is consumed, so a valid character right after a broken lead is still
            // decoded.
            ++i;
            continue;
        }
        text.append(QString::fromUcs4(&value, 1));
        i += length;
    }
    return text;
}

std::string nameBytes(const QString &text)
{
    std::string bytes;
    bytes.reserve(size_t(text.size()));
    qsizetype start = 0;
    const auto flush = [&](qsizetype end) {
        if (end > start)
            bytes += text.sliced(start, end - start).toUtf8().toStdString();
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t unit = text.at(i).unicode();
        if (unit < firstEscape || unit > lastEscape)
            continue;
        // Half of a pair is a character's, not an escape.
        if (i > 0 && QChar::isHighSurrogate(text.at(i - 1).unicode()))
            continue;
        // Text before the escape must go out first to keep the order.
        flush(i);
        bytes += static_cast<char>(0x80 + (unit - firstEscape));
        start = i + 1;
    }
    flush(text.size());
    return bytes;
}
