#include "rules/leadingnumber.h"

#include <algorithm>
#include <charconv>
#include <iterator>
#include <limits>
#include <string>

namespace {

bool isSkipped(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\n';
}

bool isDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

int digitValue(char16_t c, int base)
{
    int v = -1;
    if (c >= u'0' && c <= u'9')
        v = c - u'0';
    else if (c >= u'a' && c <= u'f')
        v = c - u'a' + 10;
    else if (c >= u'A' && c <= u'F')
        v = c - u'A' + 10;
    return v < base ? v : -1;
}

// The text with its blanks, tabs and line feeds taken out: the reading ignores them wherever
// they stand, so "1 2" is 12.
std::u16string squeezed(std::u16string_view text)
{
    std::u16string out;
    out.reserve(text.size());
    for (const char16_t c : text) {
        if (!isSkipped(c))
            out.push_back(c);
    }
    return out;
}

constexpr int hexadecimal = 16;
constexpr int octal = 8;

double readRadix(const std::u16string &s, size_t pos, int base)
{
    // Summed in double, so a long run of digits grows towards infinity instead of wrapping.
    double value = 0;
    for (; pos < s.size(); ++pos) {
        const int d = digitValue(s[pos], base);
        if (d < 0)
            break;
        value = value * base + d;
    }
    return value;
}

// A reading position in the squeezed text.
struct Reader
{
    const std::u16string &text;
    size_t pos = 0;

    bool digitAhead() const { return pos < text.size() && isDigit(text[pos]); }
    char16_t takeDigit() { return text[pos++]; }
    // Steps over the next character if it is one of those given.
    bool take(std::u16string_view any)
    {
        if (pos >= text.size() || any.find(text[pos]) == std::u16string_view::npos)
            return false;
        ++pos;
        return true;
    }
};

// An optional sign; true for a minus.
bool readSign(Reader &reader)
{
    if (reader.take(u"-"))
        return true;
    reader.take(u"+");
    return false;
}

// The digits of a decimal number in plain ASCII for from_chars, which never looks at the locale.
struct Mantissa
{
    std::string integer; // from the first significant digit on
    std::string fraction; // every digit after the point, so the zeros keep their place
    bool significant = false; // a digit other than 0 was read
    long long leadingPower = 0; // decimal power of the first significant digit, for the range test
};

void readIntegerPart(Reader &reader, Mantissa &mantissa)
{
    while (reader.digitAhead()) {
        const char16_t digit = reader.takeDigit();
        if (digit != u'0' || mantissa.significant) {
            mantissa.significant = true;
            mantissa.integer.push_back(char(digit));
        }
    }
    if (mantissa.significant)
        mantissa.leadingPower = static_cast<long long>(mantissa.integer.size()) - 1;
}

void readFraction(Reader &reader, Mantissa &mantissa)
{
    while (reader.digitAhead()) {
        const char16_t digit = reader.takeDigit();
        mantissa.fraction.push_back(char(digit));
        if (digit != u'0' && !mantissa.significant) {
            mantissa.significant = true;
            mantissa.leadingPower = -static_cast<long long>(mantissa.fraction.size());
        }
    }
}

// Far beyond the double range, so a huge exponent cannot overflow the count.
constexpr long long exponentCeiling = 1000000;

// The exponent after E or D; 0 when there is none or it has no digits.
long long readExponent(Reader &reader)
{
    if (!reader.take(u"eEdD"))
        return 0;
    const bool negative = readSign(reader);
    long long exponent = 0;
    while (reader.digitAhead())
        exponent = std::min(exponent * 10 + (reader.takeDigit() - u'0'), exponentCeiling);
    return negative ? -exponent : exponent;
}

// The powers of ten that a double holds exactly.
constexpr double exactPowersOfTen[]
        = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
           1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
constexpr unsigned long long exactIntegers = 1ULL << 53; // every whole number up to here is exact

// The value of a mantissa of at most 2^53 times a power of ten up to 10^22, either way: both are
// exact doubles, so one multiplication or division rounds it once, to the nearest, as from_chars
// does. False for any other number. The answers and records a game reads are all such numbers,
// and they need not page in the library's reading of the rest.
bool exactDecimalValue(const Mantissa &mantissa, long long exponent, double &value)
{
    constexpr size_t mostDigits = 19; // 10^19 - 1 still fits the sum below
    unsigned long long digits = 0;
    size_t count = 0;
    for (const std::string *part : {&mantissa.integer, &mantissa.fraction}) {
        for (const char digit : *part) {
            if (count == 0 && digit == '0')
                continue; // the fraction's zeros before the first significant digit
            if (++count > mostDigits)
                return false;
            digits = digits * 10 + static_cast<unsigned long long>(digit - '0');
        }
    }
    const long long power = exponent - static_cast<long long>(mantissa.fraction.size());
    constexpr auto mostPower = static_cast<long long>(std::size(exactPowersOfTen)) - 1;
    if (digits > exactIntegers || power < -mostPower || power > mostPower)
        return false;
    const double whole = static_cast<double>(digits);
    value = power >= 0 ? whole * exactPowersOfTen[power] : whole / exactPowersOfTen[-power];
    return true;
}

// The magnitude of a mantissa with a significant digit; beyond the double range it is infinity
// or 0.
double decimalValue(const Mantissa &mantissa, long long exponent)
{
    double exact = 0;
    if (exactDecimalValue(mantissa, exponent, exact))
        return exact;
    // Appended piece by piece: GCC 12 at -O3 takes "e" + std::to_string() for an overlapping
    // copy (-Wrestrict), a false alarm that would still break a build with warnings as errors.
    std::string number = mantissa.integer.empty() ? std::string("0") : mantissa.integer;
    if (!mantissa.fraction.empty()) {
        number += '.';
        number += mantissa.fraction;
    }
    number += 'e';
    number += std::to_string(exponent);

    double value = 0;
    const auto result = std::from_chars(number.data(), number.data() + number.size(), value,
                                        std::chars_format::general);
    if (result.ec == std::errc::result_out_of_range)
        value = (mantissa.leadingPower + exponent > 0) ? std::numeric_limits<double>::infinity()
                                                       : 0.0;
    return value;
}

double readDecimal(const std::u16string &s)
{
    Reader reader{s};
    const bool negative = readSign(reader);
    Mantissa mantissa;
    readIntegerPart(reader, mantissa);
    if (reader.take(u"."))
        readFraction(reader, mantissa);
    if (!mantissa.significant)
        return 0.0;
    const double value = decimalValue(mantissa, readExponent(reader));
    return negative ? -value : value;
}

} // namespace

double leadingNumberOf(std::u16string_view text)
{
    const std::u16string s = squeezed(text);
    constexpr size_t afterPrefix = 2; // "&H" or "&O"
    if (s.size() >= afterPrefix && s[0] == u'&') {
        if (s[1] == u'h' || s[1] == u'H')
            return readRadix(s, afterPrefix, hexadecimal);
        if (s[1] == u'o' || s[1] == u'O')
            return readRadix(s, afterPrefix, octal);
        return 0;
    }
    return readDecimal(s);
}
