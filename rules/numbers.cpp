#include "rules/numbers.h"

#include "rules/leadingnumber.h"
#include "rules/runtimeerror.h"

#include <cmath>
#include <limits>
#include <string_view>

namespace {

[[noreturn]] void overflow()
{
    throw RuntimeError(RuntimeError::Overflow);
}

constexpr int lowest16 = std::numeric_limits<qint16>::min();
constexpr int highest16 = std::numeric_limits<qint16>::max();

qint16 checked16(double value)
{
    // Written so that a NaN fails too.
    if (!(value >= lowest16 && value <= highest16))
        overflow();
    return qint16(value);
}

qint16 checked16(int value)
{
    if (value < lowest16 || value > highest16)
        overflow();
    return qint16(value);
}

} // namespace

double leadingNumber(const QString &text)
{
    return leadingNumberOf(
            std::u16string_view(reinterpret_cast<const char16_t *>(text.utf16()), size_t(text.size())));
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
    // Below 2^63 the integer formatting spells the same digits, without the pages of the double
    // formatting's code and tables.
    constexpr double integerLimit = 9223372036854775808.0;
    const double magnitude = std::fabs(whole);
    QString digits = (magnitude < integerLimit ? QString::number(qint64(magnitude))
                                               : QString::number(magnitude, 'f', 0))
                             .rightJustified(2, u'0');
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
