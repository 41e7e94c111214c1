// Number reading and formatting, rounding, the scaled draw and checked 16-bit arithmetic.

#include "rules/numbers.h"
#include "rules/runtimeerror.h"

#include <QLocale>
#include <QTest>

#include <clocale>
#include <cmath>
#include <limits>
#include <string>

namespace {

// Checks the free number functions one table at a time: reading a leading number from text,
// rounding to 16 bits, formatting, scaling a random fraction and the three checked operations. Qt
// Test fills a table in the _data slot and then runs the slot of the same name once per row.
// Tables for functions that can overflow carry an overflows column; where it is true the test
// wants a RuntimeError with the Overflow number and does not read the expected column, so its 0
// there is only a filler. The locale tests change settings of the whole process and put them back
// for the tests that follow.
constexpr double inf = std::numeric_limits<double>::infinity();
// Every ordering comparison with NaN is false, so a range check written as "too small or too
// large" would let it through. Its row in the rounding table wants the overflow error all the
// same.
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();

} // namespace

class TestNumbers : public QObject
{
    Q_OBJECT

private slots:
    void leadingNumber_data();
    void leadingNumber();
    void leadingNumberIgnoresLocale();
    void roundToInt16_data();
    void roundToInt16();
    void formatPlain_data();
    void formatPlain();
    void formatTwoDigits_data();
    void formatTwoDigits();
    void scaledDraw_data();
    void scaledDraw();
    void checkedArithmetic_data();
    void checkedArithmetic();
};

void TestNumbers::leadingNumber_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("expected");

    // Texts a player may paste into the answer box.
    QTest::newRow("12ab") << "12ab" << 12.0;
    QTest::newRow("ab12") << "ab12" << 0.0;
    // Blanks are skipped inside the number too, not just before it, so the two digits join into
    // 12.
    QTest::newRow("1 2") << "1 2" << 12.0;
    QTest::newRow("2.5") << "2.5" << 2.5;
    QTest::newRow("3.5") << "3.5" << 3.5;
    QTest::newRow("-4") << "-4" << -4.0;
    QTest::newRow("1e3") << "1e3" << 1000.0;

    QTest::newRow("empty") << "" << 0.0;
    QTest::newRow("blanks only") << " \t\n " << 0.0;
    QTest::newRow("08") << "08" << 8.0;
    QTest::newRow("9999") << "9999" << 9999.0;
    QTest::newRow("+3") << "+3" << 3.0;
    // The blank skipping also applies between the sign and the first digit.
    QTest::newRow("- 4 (blank after sign)") << "- 4" << -4.0;
    QTest::newRow(".5") << ".5" << 0.5;
    QTest::newRow("5.") << "5." << 5.0;
    QTest::newRow("0.05") << "0.05" << 0.05;
    QTest::newRow("1.2.3") << "1.2.3" << 1.2;
    QTest::newRow("sign alone") << "-" << 0.0;
    QTest::newRow("point alone") << "." << 0.0;
    QTest::newRow("1E3") << "1E3" << 1000.0;
    // D and d introduce an exponent just as E and e do, so this is 1 x 10^2.
    QTest::newRow("1d2") << "1d2" << 100.0;
    QTest::newRow("1D2") << "1D2" << 100.0;
    QTest::newRow("1e+2") << "1e+2" << 100.0;
    QTest::newRow("25e-1") << "25e-1" << 2.5;
    // An exponent mark counts only if digits follow it. Without them the number ends before the
    // mark and keeps its value, also when a sign stands there as in the next row.
    QTest::newRow("1e (no exponent digits)") << "1e" << 1.0;
    QTest::newRow("1e-") << "1e-" << 1.0;
    QTest::newRow("1e3.5") << "1e3.5" << 1000.0;
    QTest::newRow("1 e 3") << "1 e 3" << 1000.0;
    QTest::newRow("1e5") << "1e5" << 100000.0;
    // Too large a number reads as infinity and raises no error here; the overflow comes later if
    // the value goes through roundToInt16(), whose table has rows for both infinities.
    QTest::newRow("1e999") << "1e999" << inf;
    QTest::newRow("-1e999") << "-1e999" << -inf;
    QTest::newRow("1e-999") << "1e-999" << 0.0;
    // The exponent itself has 20 digits and would not fit a 64-bit integer, so adding up its
    // digits needs a limit.
    QTest::newRow("huge exponent") << "1e99999999999999999999" << inf;
    // Zero digits win over any exponent: the result must be 0, not infinity, nor the NaN that 0
    // times infinity would give.
    QTest::newRow("0e999") << "0e999" << 0.0;
    QTest::newRow("0.0e999") << "0.0e999" << 0.0;
    // The fraction shifts the exponent by two, to 1e997, which is still far beyond the largest
    // double, about 1.8e308.
    QTest::newRow("0.01e999 (fraction beyond the range)") << "0.01e999" << inf;
    QTest::newRow("1000e-999") << "1000e-999" << 0.0;
    QTest::newRow("0.001e300") << "0.001e300" << 1e297;
    QTest::newRow("00012.50") << "00012.50" << 12.5;
    QTest::newRow("000.0025") << "000.0025" << 0.0025;
    // Each as the compiler reads the same digits: rounded once, to the nearest double.
    QTest::newRow("0.1") << "0.1" << 0.1;
    QTest::newRow("0.3") << "0.3" << 0.3;
    QTest::newRow("123.456e-5") << "123.456e-5" << 123.456e-5;
    QTest::newRow("2^53") << "9007199254740992" << 9007199254740992.0;
    // Above 2^53 doubles are 2 apart, so this value lies halfway between ...992 and ...994 and
    // goes to ...992, whose significand is even.
    QTest::newRow("2^53 + 1 (rounds to even)") << "9007199254740993" << 9007199254740993.0;
    QTest::newRow("2^53 - 1, e-22") << "9007199254740991e-22" << 9007199254740991e-22;
    // 10^22 is the largest power of ten that a double holds exactly. Up to it, digits below 2^53
    // can be scaled by one multiplication or division with a single rounding; 1e23 and 1e-23 lie
    // past that limit.
    QTest::newRow("1e22") << "1e22" << 1e22;
    QTest::newRow("1e23 (not a double)") << "1e23" << 1e23;
    QTest::newRow("1e-22") << "1e-22" << 1e-22;
    QTest::newRow("1e-23") << "1e-23" << 1e-23;
    QTest::newRow("2.5e22") << "2.5e22" << 2.5e22;
    QTest::newRow("8.5e-23") << "8.5e-23" << 8.5e-23;
    // Any 19 digits fit an unsigned 64-bit integer, and some 20-digit numbers do too. The 30
    // digits further down do not, so they cannot be gathered in one such integer.
    QTest::newRow("19 digits") << "9999999999999999999" << 9999999999999999999.0;
    QTest::newRow("20 digits") << "12345678901234567890" << 12345678901234567890.0;
    QTest::newRow("30 digits") << "123456789012345678901234567890"
                               << 123456789012345678901234567890.0;
    QTest::newRow("21 digits of pi") << "3.14159265358979323846" << 3.14159265358979323846;
    QTest::newRow("0.30000000000000004") << "0.30000000000000004" << 0.30000000000000004;
    // The zeros after the point carry no digits of the value but still move the exponent, here to
    // -30.
    QTest::newRow("many leading zeros") << "0.000000000000000000000000000001" << 1e-30;
    QTest::newRow("1000000000000000000000000 (trailing zeros)")
            << "1000000000000000000000000" << 1e24;
    QTest::newRow("largest double") << "1.7976931348623157e308" << 1.7976931348623157e308;
    // This lies just under the smallest normal double, 2.2250738585072014e-308, at the border
    // where subnormals begin and precision starts to shrink.
    QTest::newRow("smallest normal, hard to round")
            << "2.2250738585072011e-308" << 2.2250738585072011e-308;
    QTest::newRow("smallest subnormal") << "4.9e-324" << 4.9e-324;
    QTest::newRow("&HFF") << "&HFF" << 255.0;
    QTest::newRow("&hff") << "&hff" << 255.0;
    // Hexadecimal digits are read up to the first character that is not one, so 1 remains.
    QTest::newRow("&H1g") << "&H1g" << 1.0;
    // Octal: 1 x 8 + 7 = 15. In &o8 below, 8 is not an octal digit, so nothing is read and the
    // result is 0.
    QTest::newRow("&O17") << "&O17" << 15.0;
    QTest::newRow("&o17") << "&o17" << 15.0;
    QTest::newRow("&o8") << "&o8" << 0.0;
    QTest::newRow("&H alone") << "&H" << 0.0;
    QTest::newRow("& H10 (blank inside)") << "& H10" << 16.0;
    QTest::newRow("&X1") << "&X1" << 0.0;
    QTest::newRow("12\\r\\n") << "12\r\n" << 12.0;
    // Space, tab and line feed are skipped, but a carriage return ends the number. Before the
    // first digit that leaves 0; in 1\r2 it leaves 1.
    QTest::newRow("\\r12 (CR is not skipped)") << "\r12" << 0.0;
    QTest::newRow("1\\r2") << "1\r2" << 1.0;
    QTest::newRow("\\n\\t 7") << "\n\t 7" << 7.0;
    QTest::newRow("7\\n8") << "7\n8" << 78.0;
    QTest::newRow("comma") << "2,5" << 2.0;
    // Only plain ASCII blanks and digits count. A test for Unicode spaces or digits, such as
    // QChar::isSpace() or QChar::isDigit(), would accept this character and the full-width 2
    // below.
    QTest::newRow("non-breaking space stops") << QStringLiteral("1\u00a02") << 1.0;
    QTest::newRow("full-width digit stops") << QStringLiteral("1\uff12") << 1.0;
}

void TestNumbers::leadingNumber()
{
    QFETCH(QString, text);
    QFETCH(double, expected);
    // The leading :: is needed because the slot of the same name hides the free function inside
    // the class.
    QCOMPARE(::leadingNumber(text), expected);
}

void TestNumbers::leadingNumberIgnoresLocale()
{
    const QLocale oldDefault;
    // Copied into a string because the pointer setlocale() returns may be overwritten by the next
    // call to it.
    const std::string oldC = std::setlocale(LC_ALL, nullptr);
    QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));
    // The C locale too, where the machine has it; the reading must not depend on either.
    std::setlocale(LC_ALL, "it_IT.UTF-8") || std::setlocale(LC_ALL, "it_IT");

    // In Italian the comma is the decimal mark and the point groups thousands, so a reading that
    // followed the locale would give 2.5 here and 1000 for "1.000".
    QCOMPARE(::leadingNumber(QStringLiteral("2,5")), 2.0);
    QCOMPARE(::leadingNumber(QStringLiteral("2.5")), 2.5);
    QCOMPARE(::leadingNumber(QStringLiteral("1.000")), 1.0);

    std::setlocale(LC_ALL, oldC.c_str());
    QLocale::setDefault(oldDefault);
}

void TestNumbers::roundToInt16_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("expected");
    QTest::addColumn<bool>("overflows");

    QTest::newRow("0") << 0.0 << 0 << false;
    QTest::newRow("2.5 to even") << 2.5 << 2 << false;
    QTest::newRow("3.5 to even") << 3.5 << 4 << false;
    QTest::newRow("0.5") << 0.5 << 0 << false;
    QTest::newRow("1.5") << 1.5 << 2 << false;
    QTest::newRow("-0.5") << -0.5 << 0 << false;
    QTest::newRow("-1.5") << -1.5 << -2 << false;
    QTest::newRow("-2.5") << -2.5 << -2 << false;
    QTest::newRow("2.4999") << 2.4999 << 2 << false;
    QTest::newRow("2.5001") << 2.5001 << 3 << false;
    QTest::newRow("-2.6") << -2.6 << -3 << false;
    QTest::newRow("12") << 12.0 << 12 << false;
    QTest::newRow("32767") << 32767.0 << 32767 << false;
    // Rounding comes before the range check, so a value slightly past the limit still fits if it
    // rounds back to it.
    QTest::newRow("32767.4") << 32767.4 << 32767 << false;
    QTest::newRow("32766.5") << 32766.5 << 32766 << false;
    // The tie goes to the even neighbour, 32768, which no longer fits. One lower, 32766.5 goes
    // down to the even 32766.
    QTest::newRow("32767.5") << 32767.5 << 0 << true;
    QTest::newRow("32768") << 32768.0 << 0 << true;
    QTest::newRow("-32768") << -32768.0 << -32768 << false;
    QTest::newRow("-32768.4") << -32768.4 << -32768 << false;
    // At the lower end the even neighbour is -32768 itself, so this tie fits, while -32768.6
    // rounds to -32769 and overflows. The limits are therefore not symmetric.
    QTest::newRow("-32768.5 to even") << -32768.5 << -32768 << false;
    QTest::newRow("-32768.6") << -32768.6 << 0 << true;
    QTest::newRow("-32769") << -32769.0 << 0 << true;
    QTest::newRow("1e5") << 1e5 << 0 << true;
    QTest::newRow("inf") << inf << 0 << true;
    QTest::newRow("-inf") << -inf << 0 << true;
    QTest::newRow("nan") << notANumber << 0 << true;
}

void TestNumbers::roundToInt16()
{
    QFETCH(double, value);
    QFETCH(int, expected);
    QFETCH(bool, overflows);
    if (overflows) {
        // QFAIL records the failure and leaves the slot, so a call that returns normally cannot
        // pass. Only RuntimeError is caught, and its number is compared, so another error is not
        // taken for an overflow.
        try {
            ::roundToInt16(value);
            QFAIL("no overflow raised");
        } catch (const RuntimeError &error) {
            QCOMPARE(error.number(), int(RuntimeError::Overflow));
        }
    } else {
        QCOMPARE(int(::roundToInt16(value)), expected);
    }
}

void TestNumbers::formatPlain_data()
{
    QTest::addColumn<qint64>("value");
    QTest::addColumn<QString>("expected");
    QTest::newRow("0") << qint64(0) << "0";
    QTest::newRow("7") << qint64(7) << "7";
    QTest::newRow("18") << qint64(18) << "18";
    QTest::newRow("1000 (no grouping)") << qint64(1000) << "1000";
    QTest::newRow("32767") << qint64(32767) << "32767";
    // Twice 32767: the value has to stay in a type wider than 16 bits on its way to the text.
    QTest::newRow("65534") << qint64(65534) << "65534";
    QTest::newRow("-5") << qint64(-5) << "-5";
    QTest::newRow("-32768") << qint64(-32768) << "-32768";
}

void TestNumbers::formatPlain()
{
    QFETCH(qint64, value);
    QFETCH(QString, expected);
    const QLocale oldDefault;
    // Italian groups thousands with a point, so text made by the default locale would show 32767
    // as 32.767.
    QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));
    QCOMPARE(::formatPlain(value), expected);
    QLocale::setDefault(oldDefault);
}

void TestNumbers::formatTwoDigits_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("expected");
    QTest::newRow("0") << 0.0 << "00";
    QTest::newRow("5") << 5.0 << "05";
    QTest::newRow("9") << 9.0 << "09";
    QTest::newRow("10") << 10.0 << "10";
    QTest::newRow("59") << 59.0 << "59";
    QTest::newRow("60") << 60.0 << "60";
    QTest::newRow("100") << 100.0 << "100";
    // The sign is not counted in the width: the digits are padded to two and the minus goes in
    // front.
    QTest::newRow("-5") << -5.0 << "-05";
    QTest::newRow("-12") << -12.0 << "-12";
    // The value is rounded to a whole number before padding: 4.4 gives 04 and 4.6 gives 05.
    QTest::newRow("4.4") << 4.4 << "04";
    QTest::newRow("4.6") << 4.6 << "05";
    // Negative zero must lose its sign, or the text would be -00.
    QTest::newRow("-0.0") << -0.0 << "00";
    QTest::newRow("float 59") << double(59.0f) << "59";
    QTest::newRow("1e15") << 1e15 << "1000000000000000";
    QTest::newRow("2^53 + 2") << 9007199254740994.0 << "9007199254740994";
    QTest::newRow("-1e18") << -1e18 << "-1000000000000000000";
    QTest::newRow("largest below 2^63") << 9223372036854774784.0 << "9223372036854774784";
    // One past the largest qint64. Converting such a double to qint64 is undefined in C++, so from
    // here on the digits have to come by another way.
    QTest::newRow("2^63") << 9223372036854775808.0 << "9223372036854775808";
    QTest::newRow("1e20") << 1e20 << "100000000000000000000";
    QTest::newRow("-1e19") << -1e19 << "-10000000000000000000";
}

void TestNumbers::formatTwoDigits()
{
    QFETCH(double, value);
    QFETCH(QString, expected);
    QCOMPARE(::formatTwoDigits(value), expected);
}

void TestNumbers::scaledDraw_data()
{
    QTest::addColumn<float>("r");
    QTest::addColumn<int>("k");
    QTest::addColumn<int>("expected");
    QTest::addColumn<bool>("overflows");

    // The largest float below 1, 1 - 2^-24, stands for the highest draw. Its result must be k - 1:
    // for 15 the product is about 14.999999, which is cut to 14.
    const float belowOne = std::nextafter(1.0f, 0.0f);
    QTest::newRow("0 of 15") << 0.0f << 15 << 0 << false;
    QTest::newRow("largest of 15") << belowOne << 15 << 14 << false;
    QTest::newRow("largest of 10") << belowOne << 10 << 9 << false;
    QTest::newRow("largest of 100") << belowOne << 100 << 99 << false;
    QTest::newRow("0.5 of 10") << 0.5f << 10 << 5 << false;
    QTest::newRow("0.1f of 10") << 0.1f << 10 << 1 << false;
    // 0.7f is really about 0.69999999, so the double product is about 6.9999999 and is cut to 6.
    // Multiplied as float it would round to 7.
    QTest::newRow("0.7f of 10 (double product)") << 0.7f << 10 << 6 << false;
    QTest::newRow("smallest of 10") << std::numeric_limits<float>::denorm_min() << 10 << 0 << false;
    // The check is on the result, not on k: 32768 is itself too large for 16 bits, but the product
    // is about 32767.998 and is cut to 32767. With 32769 the result is 32768 and overflows.
    QTest::newRow("largest of 32768") << belowOne << 32768 << 32767 << false;
    QTest::newRow("0.99 of 40000") << 0.99f << 40000 << 0 << true;
    QTest::newRow("largest of 32769") << belowOne << 32769 << 0 << true;
}

void TestNumbers::scaledDraw()
{
    QFETCH(float, r);
    QFETCH(int, k);
    QFETCH(int, expected);
    QFETCH(bool, overflows);
    if (overflows) {
        try {
            ::scaledDraw(r, k);
            QFAIL("no overflow raised");
        } catch (const RuntimeError &error) {
            QCOMPARE(error.number(), int(RuntimeError::Overflow));
        }
    } else {
        QCOMPARE(int(::scaledDraw(r, k)), expected);
    }
}

void TestNumbers::checkedArithmetic_data()
{
    QTest::addColumn<QChar>("op");
    QTest::addColumn<int>("a");
    QTest::addColumn<int>("b");
    QTest::addColumn<int>("expected");
    QTest::addColumn<bool>("overflows");

    QTest::newRow("1+1") << QChar('+') << 1 << 1 << 2 << false;
    QTest::newRow("32766+1") << QChar('+') << 32766 << 1 << 32767 << false;
    QTest::newRow("32767+1") << QChar('+') << 32767 << 1 << 0 << true;
    QTest::newRow("16384+16384") << QChar('+') << 16384 << 16384 << 0 << true;
    QTest::newRow("-32767+-1") << QChar('+') << -32767 << -1 << -32768 << false;
    QTest::newRow("-32768+-1") << QChar('+') << -32768 << -1 << 0 << true;
    QTest::newRow("32767+-32768") << QChar('+') << 32767 << -32768 << -1 << false;
    QTest::newRow("5-3") << QChar('-') << 5 << 3 << 2 << false;
    QTest::newRow("-32767-1") << QChar('-') << -32767 << 1 << -32768 << false;
    QTest::newRow("-32768-1") << QChar('-') << -32768 << 1 << 0 << true;
    // The negative range reaches one further than the positive, so negating -32768 gives 32768,
    // which does not fit. The row -32768*-1 meets the same limit by multiplication.
    QTest::newRow("0--32768") << QChar('-') << 0 << -32768 << 0 << true;
    QTest::newRow("32767--1") << QChar('-') << 32767 << -1 << 0 << true;
    QTest::newRow("2*9") << QChar('*') << 2 << 9 << 18 << false;
    QTest::newRow("181*181") << QChar('*') << 181 << 181 << 32761 << false;
    QTest::newRow("182*181") << QChar('*') << 182 << 181 << 0 << true;
    // The product -32768 just fits, while the same factors with a positive sign give 32768 and
    // overflow.
    QTest::newRow("-256*128") << QChar('*') << -256 << 128 << -32768 << false;
    QTest::newRow("256*128") << QChar('*') << 256 << 128 << 0 << true;
    QTest::newRow("-32768*-1") << QChar('*') << -32768 << -1 << 0 << true;
    QTest::newRow("-32768*1") << QChar('*') << -32768 << 1 << -32768 << false;
    QTest::newRow("14*17") << QChar('*') << 14 << 17 << 238 << false;
}

void TestNumbers::checkedArithmetic()
{
    QFETCH(QChar, op);
    QFETCH(int, a);
    QFETCH(int, b);
    QFETCH(int, expected);
    QFETCH(bool, overflows);
    // Wrapped in a lambda so that the call happens where run() is written: inside the try block
    // for overflow rows, outside it for the others.
    const auto run = [&] {
        // The table holds int because the expected values are compared as int; its operands lie
        // within -32768 to 32767, so this narrowing changes none of them.
        const qint16 x = qint16(a), y = qint16(b);
        if (op == u'+')
            return checkedAdd16(x, y);
        if (op == u'-')
            return checkedSub16(x, y);
        return checkedMul16(x, y);
    };
    if (overflows) {
        try {
            run();
            QFAIL("no overflow raised");
        } catch (const RuntimeError &error) {
            QCOMPARE(error.number(), int(RuntimeError::Overflow));
        }
    } else {
        QCOMPARE(int(run()), expected);
    }
}

// No window is needed, so a QCoreApplication is enough. The .moc file below brings in the
// meta-object code, which a Q_OBJECT class declared in a .cpp file needs there.
QTEST_GUILESS_MAIN(TestNumbers)
#include "tst_numbers.moc"
