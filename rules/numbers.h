#pragma once

#include <QString>
#include <QtGlobal>

// Number reading, formatting and 16-bit arithmetic as the game defines them. Every function that
// can leave the 16-bit signed range raises RuntimeError(Overflow).

// Reads the number at the start of a text: blanks, tabs and line feeds are skipped wherever they
// stand; "&H"/"&O" read hexadecimal/octal; otherwise sign, digits, "." and digits, an exponent
// with E or D. Stops at the first character that fits none of these; no number gives 0. The
// decimal point is always a full stop.
double leadingNumber(const QString &text);

// Rounds to the nearest whole number, a half to the even neighbour; outside -32768..32767 (or
// not a number) raises Overflow.
qint16 roundToInt16(double value);

// The masks "#0", "###0" and "####0": plain decimal digits, "-" for negatives, "0" for zero.
QString formatPlain(qint64 value);
// The mask "00": the value rounded to a whole number, at least two digits.
QString formatTwoDigits(double value);

// floor(r * k) of a draw 0 <= r < 1, as a 16-bit signed integer.
qint16 scaledDraw(float r, int k);

qint16 checkedAdd16(qint16 a, qint16 b);
qint16 checkedSub16(qint16 a, qint16 b);
qint16 checkedMul16(qint16 a, qint16 b);
