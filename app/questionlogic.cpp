/*
 * Works out a question's replacement digit, its background bands, the judgement of the typed
 * answer and the verdict's wording. The functions share no state: each result comes from the
 * arguments alone.
 */
#include "app/questionlogic.h"

#include "app/texts.h"
#include "rules/numbers.h"

#include <cmath>

qint16 zeroReplacement(qint16 replacementDraw)
{
    struct Row
    {
        int last;
        qint16 digit;
    };
    // The 5 comes up twice on purpose: 71..77 is a second row for it.
    static constexpr Row rows[] = {{10, 1}, {20, 2}, {30, 3}, {40, 4}, {50, 5}, {60, 6},
                                   {70, 7}, {77, 5}, {83, 8}, {89, 9}, {99, 0}};
    // Rows must stay in ascending order, since the first limit not below the draw wins: 73 passes
    // 70, stops at 77 and gives 5.
    for (const Row &row : rows) {
        if (replacementDraw <= row.last)
            return row.digit;
    }
    return 0;
}

QColor bandColor(qint16 bandShade, int band)
{
    // QColor takes components up to 255, so the shade must stay within 0..25.
    const qint16 redGreen = checkedMul16(10, bandShade);
    return QColor(redGreen, redGreen, band);
}

QRect bandRect(int band, int clientHeight, int rightEdge)
{
    // Two units of a 512-unit scale over the client area's height.
    const auto edge = [clientHeight](int units) {
        return int(std::lround(double(units) * clientHeight / 512.0));
    };
    const int top = edge(2 * band);
    // Rounding both edges, not the height, makes this the next band's top: at height 300, band 1
    // covers 1 to 2, band 2 covers 2 to 4.
    const int bottom = edge(2 * band + 2);
    return QRect(0, top, rightEdge, bottom - top);
}

bool isRightAnswer(const QString &boxText, qint16 expectedProduct)
{
    const double value = leadingNumber(boxText);
    if (!std::isfinite(value) || value < -32768.5 || value > 32767.5)
        return false;
    return roundToInt16(value) == expectedProduct;
}

QString verdictText(bool right, const QString &playerName, qint16 expectedProduct)
{
    if (right)
        return QString::fromUtf16(Texts::rightVerdict) + playerName
                + QString::fromUtf16(Texts::rightVerdictTail);
    return QString::fromUtf16(Texts::wrongVerdict) + formatPlain(expectedProduct);
}
