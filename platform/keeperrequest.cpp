#include "platform/keeperrequest.h"

#include "rules/leadingnumber.h"

namespace Keeper {

namespace {

bool isAcceptedScore(std::string_view score)
{
    if (score.empty() || score.size() > maxScoreDigits || (score.size() > 1 && score[0] == '0'))
        return false;
    long value = 0;
    for (const char c : score) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + (c - '0');
    }
    return value <= maxScore;
}

// The code point of the UTF-8 sequence at the front of text, which it steps over; -1 when it is
// not the shortest encoding of a character (a surrogate half or beyond U+10FFFF included).
long takeCodePoint(std::string_view &text)
{
    const auto byte = [&text](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char first = byte(0);
    std::size_t length = 0;
    long point = 0;
    if (first < 0x80) {
        length = 1;
        point = first;
    } else if (first >= 0xc2 && first <= 0xdf) {
        length = 2;
        point = first & 0x1f;
    } else if (first >= 0xe0 && first <= 0xef) {
        length = 3;
        point = first & 0x0f;
    } else if (first >= 0xf0 && first <= 0xf4) {
        length = 4;
        point = first & 0x07;
    } else {
        return -1;
    }
    if (text.size() < length)
        return -1;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xc0) != 0x80)
            return -1;
        point = (point << 6) | (byte(i) & 0x3f);
    }
    constexpr long shortest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (point < shortest[length] || point > 0x10ffff || (point >= 0xd800 && point <= 0xdfff))
        return -1;
    text.remove_prefix(length);
    return point;
}

bool isControl(long point)
{
    return point < 0x20 || (point >= 0x7f && point <= 0x9f);
}

} // namespace

bool isAcceptedName(std::string_view name)
{
    if (name.size() > maxNameBytes)
        return false;
    std::size_t units = 0;
    while (!name.empty()) {
        const long point = takeCodePoint(name);
        if (point < 0 || isControl(point))
            return false;
        units += point >= 0x10000 ? 2 : 1;
        if (units > maxNameUnits)
            return false;
    }
    return true;
}

Request parseRequest(std::string_view input)
{
    Request request;
    const std::size_t scoreEnd = input.find('\n');
    if (input.size() > maxRequestBytes || scoreEnd == std::string_view::npos || input.back() != '\n'
        || scoreEnd == input.size() - 1) {
        request.refusal = Refusal::Form;
        return request;
    }
    const std::string_view score = input.substr(0, scoreEnd);
    // The name runs to the last line feed; one inside it is a control character.
    const std::string_view name = input.substr(scoreEnd + 1, input.size() - scoreEnd - 2);
    if (!isAcceptedScore(score))
        request.refusal = Refusal::Score;
    else if (!isAcceptedName(name))
        request.refusal = Refusal::Name;
    else {
        request.score = score;
        request.name = name;
    }
    return request;
}

double leadingNumber(std::string_view text)
{
    // Only ASCII takes part in the reading, so each byte may stand for a character of its own.
    std::u16string wide(text.size(), u'\0');
    for (std::size_t i = 0; i < text.size(); ++i)
        wide[i] = static_cast<unsigned char>(text[i]);
    return leadingNumberOf(wide);
}

bool beats(std::string_view recordBytes, std::string_view score)
{
    double value = 0;
    for (const char c : score)
        value = value * 10 + (c - '0');
    return leadingNumber(recordBytes) < value;
}

} // namespace Keeper
