#include "platform/numbers.h"

#include "platform/runtimeerror.h"

#include <charconv>
#include <cmath>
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
std::u16string squeezed(const QString &text)
{
    std::u16string out;
    out.reserve(size_t(text.size()));
    for (QChar qc : text) {
        const char16_t c = qc.unicode();
        if (!isSkipped(c))
            out.push_back(c);
    }
    return out;
}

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

double readDecimal(const std::u16string &s)
{
    size_t pos = 0;
    bool negative = false;
    if (pos < s.size() && (s[pos] == u'+' || s[pos] == u'-')) {
        negative = s[pos] == u'-';
        ++pos;
    }

    // The mantissa is rebuilt in plain ASCII for from_chars, which never looks at the locale.
    std::string mantissa;
    long long leadingPower = 0; // decimal power of the first significant digit, for the range test
    bool seenSignificant = false;
    bool anyDigit = false;
    long long intDigits = 0;
    for (; pos < s.size() && isDigit(s[pos]); ++pos) {
        anyDigit = true;
        if (s[pos] != u'0' || seenSignificant) {
            seenSignificant = true;
            mantissa.push_back(char(s[pos]));
            ++intDigits;
        }
    }
    if (seenSignificant)
        leadingPower = intDigits - 1;
    std::string fraction;
    if (pos < s.size() && s[pos] == u'.') {
        ++pos;
        long long zeros = 0;
        for (; pos < s.size() && isDigit(s[pos]); ++pos) {
            anyDigit = true;
            if (!seenSignificant) {
                if (s[pos] == u'0') {
                    ++zeros;
                    continue;
                }
                seenSignificant = true;
                leadingPower = -(zeros + 1);
                // Keep the zeros' place in the fraction so the value stays right.
                fraction.assign(size_t(zeros), '0');
            }
            fraction.push_back(char(s[pos]));
        }
    }
    if (!anyDigit || !seenSignificant)
        return 0.0;

    long long exponent = 0;
    if (pos < s.size() && (s[pos] == u'e' || s[pos] == u'E' || s[pos] == u'd' || s[pos] == u'D')) {
        size_t p = pos + 1;
        bool expNegative = false;
        if (p < s.size() && (s[p] == u'+' || s[p] == u'-')) {
            expNegative = s[p] == u'-';
            ++p;
        }
        // Clamped far beyond the double range, so a huge exponent cannot overflow the count.
        for (; p < s.size() && isDigit(s[p]); ++p)
            exponent = std::min<long long>(exponent * 10 + (s[p] - u'0'), 1000000);
        if (expNegative)
            exponent = -exponent;
    }

    std::string number = mantissa.empty() ? std::string("0") : mantissa;
    if (!fraction.empty())
        number += "." + fraction;
    number += "e" + std::to_string(exponent);

    double value = 0;
    const auto result = std::from_chars(number.data(), number.data() + number.size(), value,
                                        std::chars_format::general);
    if (result.ec == std::errc::result_out_of_range)
        value = (leadingPower + exponent > 0) ? std::numeric_limits<double>::infinity() : 0.0;
    return negative ? -value : value;
}

[[noreturn]] void overflow()
{
    throw RuntimeError(RuntimeError::Overflow);
}

qint16 checked16(double value)
{
    if (!(value >= -32768.0 && value <= 32767.0))
        overflow();
    return qint16(value);
}

qint16 checked16(int value)
{
    if (value < -32768 || value > 32767)
        overflow();
    return qint16(value);
}

} // namespace

double leadingNumber(const QString &text)
{
    const std::u16string s = squeezed(text);
    if (s.size() >= 2 && s[0] == u'&') {
        if (s[1] == u'h' || s[1] == u'H')
            return readRadix(s, 2, 16);
        if (s[1] == u'o' || s[1] == u'O')
            return readRadix(s, 2, 8);
        return 0;
    }
    return readDecimal(s);
}

qint16 roundToInt16(double value)
{
    if (std::isnan(value))
        overflow();
    // Done by hand rather than with nearbyint, which follows whatever rounding mode is set.
    double whole = std::floor(value);
    const double rest = value - whole;
    if (rest > 0.5 || (rest == 0.5 && std::fmod(whole, 2.0) != 0.0))
        whole += 1.0;
    return checked16(whole);
}

QString formatPlain(qint64 value)
{
    return QString::number(value);
}

QString formatTwoDigits(double value)
{
    // A mask rounds as the display does: a half goes away from zero.
    const double whole = std::round(value);
    if (!std::isfinite(whole))
        return QString::number(whole);
    QString digits = QString::number(std::fabs(whole), 'f', 0).rightJustified(2, u'0');
    return whole < 0 ? u'-' + digits : digits;
}

qint16 scaledDraw(float r, int k)
{
    return checked16(std::floor(double(r) * double(k)));
}

qint16 checkedAdd16(qint16 a, qint16 b)
{
    return checked16(int(a) + int(b));
}

qint16 checkedSub16(qint16 a, qint16 b)
{
    return checked16(int(a) - int(b));
}

qint16 checkedMul16(qint16 a, qint16 b)
{
    return checked16(int(a) * int(b));
}
