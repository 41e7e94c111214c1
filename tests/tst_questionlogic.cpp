/*
 * Checks the functions behind a question: the digit that replaces a zero, the colour and rectangle
 * of the background bands, and the verdict on a typed answer. The slots whose names end in _data
 * fill tables, and Qt Test runs the slot of the matching name once per row, which fetches its
 * columns by name and type. A renamed or retyped column must therefore change in both.
 */
#include "app/questionlogic.h"
#include "rules/runtimeerror.h"

#include <QTest>

class QuestionLogicTest : public QObject
{
    Q_OBJECT

private slots:
    void zeroReplacement_data();
    void zeroReplacement();
    void replacementChances();
    void bandColor_data();
    void bandColor();
    void bandsCoverTheClientArea_data();
    void bandsCoverTheClientArea();
    void rightAnswer_data();
    void rightAnswer();
};

void QuestionLogicTest::zeroReplacement_data()
{
    QTest::addColumn<int>("draw");
    QTest::addColumn<int>("digit");
    // Each range of draws appears as its first and last draw, so a limit shifted by one fails. The
    // digit 5 has two ranges, 41 to 50 and 71 to 77.
    const int edges[][2] = {{0, 1},  {10, 1}, {11, 2}, {20, 2}, {21, 3}, {30, 3}, {31, 4}, {40, 4},
                            {41, 5}, {50, 5}, {51, 6}, {60, 6}, {61, 7}, {70, 7}, {71, 5}, {77, 5},
                            {78, 8}, {83, 8}, {84, 9}, {89, 9}, {90, 0}, {99, 0}};
    for (const auto &[draw, digit] : edges)
        QTest::addRow("draw %d gives %d", draw, digit) << draw << digit;
}

void QuestionLogicTest::zeroReplacement()
{
    QFETCH(int, draw);
    QFETCH(int, digit);
    // The leading :: picks the tested function; the bare name would find this slot, which takes no
    // arguments.
    QCOMPARE(::zeroReplacement(qint16(draw)), digit);
}

// Uniform replacement draws give the second factor its designed chances.
void QuestionLogicTest::replacementChances()
{
    int perDigit[10] = {};
    for (int draw = 0; draw < 100; ++draw)
        ++perDigit[::zeroReplacement(qint16(draw))];
    // Indexed by digit and adding up to the 100 draws. 1 has 11 because its range is 0 to 10, and
    // 5 has 10 + 7 = 17 from its two ranges.
    const int expected[10] = {10, 11, 10, 10, 10, 17, 10, 10, 6, 6};
    for (int digit = 0; digit < 10; ++digit)
        QCOMPARE(perDigit[digit], expected[digit]);
}

void QuestionLogicTest::bandColor_data()
{
    QTest::addColumn<int>("shade");
    QTest::addColumn<int>("band");
    QTest::addColumn<QColor>("color");
    QTest::newRow("shade 0 top") << 0 << 0 << QColor(0, 0, 0);
    QTest::newRow("shade 0 bottom") << 0 << 255 << QColor(0, 0, 255);
    // Red and green are ten times the shade and blue is the band itself, so shade 7 at band 128
    // gives 70, 70, 128.
    QTest::newRow("shade 7 middle") << 7 << 128 << QColor(70, 70, 128);
    QTest::newRow("shade 14 top") << 14 << 0 << QColor(140, 140, 0);
    QTest::newRow("shade 14 bottom") << 14 << 255 << QColor(140, 140, 255);
}

void QuestionLogicTest::bandColor()
{
    QFETCH(int, shade);
    QFETCH(int, band);
    QFETCH(QColor, color);
    QCOMPARE(::bandColor(qint16(shade), band), color);
}

void QuestionLogicTest::bandsCoverTheClientArea_data()
{
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("width");
    QTest::newRow("tiny 1x1") << 1 << 1;
    QTest::newRow("fewer rows than bands 100") << 100 << 300;
    QTest::newRow("exactly 256") << 256 << 400;
    QTest::newRow("restored 530") << 530 << 792;
    QTest::newRow("full hd 1055") << 1055 << 1920;
    QTest::newRow("4k 2135") << 2135 << 3840;
}

// Edge to edge from the top edge to the bottom edge, no row twice, none left out.
void QuestionLogicTest::bandsCoverTheClientArea()
{
    QFETCH(int, height);
    QFETCH(int, width);
    // The right edge goes in as fifteen times the width, 4500 for 300, while the width check in
    // the loop uses the plain width.
    const int rightEdge = width * 15;
    QCOMPARE(bandRect(0, height, rightEdge).top(), 0);
    QCOMPARE(bandRect(bandCount - 1, height, rightEdge).y()
                     + bandRect(bandCount - 1, height, rightEdge).height(),
             height);
    int nextTop = 0;
    for (int band = 0; band < bandCount; ++band) {
        const QRect rect = bandRect(band, height, rightEdge);
        QCOMPARE(rect.y(), nextTop);
        // With fewer rows than bands some must be empty, so height 0 is allowed; 530 rows allow at
        // most 530 / 256 + 1 = 3 in a band.
        QVERIFY(rect.height() >= 0);
        QVERIFY(rect.height() <= height / 256 + 1);
        QCOMPARE(rect.x(), 0);
        QVERIFY(rect.x() + rect.width() >= width);
        nextTop = rect.y() + rect.height();
    }
}

void QuestionLogicTest::rightAnswer_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("product");
    QTest::addColumn<bool>("right");
    QTest::newRow("plain 8") << "8" << 8 << true;
    QTest::newRow("leading zero 08") << "08" << 8 << true;
    QTest::newRow("empty is 0, right for 0") << "" << 0 << true;
    QTest::newRow("empty is 0, wrong for 6") << "" << 6 << false;
    QTest::newRow("12ab reads 12") << "12ab" << 12 << true;
    QTest::newRow("ab12 reads 0") << "ab12" << 12 << false;
    QTest::newRow("1 2 reads 12") << "1 2" << 12 << true;
    // Halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
    QTest::newRow("2.5 rounds to 2") << "2.5" << 2 << true;
    QTest::newRow("3.5 rounds to 4") << "3.5" << 4 << true;
    QTest::newRow("-4 is not 4") << "-4" << 4 << false;
    QTest::newRow("1e1 reads 10") << "1e1" << 10 << true;
    QTest::newRow("9999 is wrong") << "9999" << 18 << false;
    QTest::newRow("1e5 beyond 16 bits is wrong") << "1e5" << 18 << false;
    // The product is 0 here so that a value out of range cannot pass by being read as 0.
    QTest::newRow("-1e5 beyond 16 bits is wrong") << "-1e5" << 0 << false;
    QTest::newRow("1e999 is wrong") << "1e999" << 18 << false;
    QTest::newRow("&H12 reads 18") << "&H12" << 18 << true;
}

// A pasted value beyond the 16-bit range is judged wrong instead of ending the game.
void QuestionLogicTest::rightAnswer()
{
    QFETCH(QString, text);
    QFETCH(int, product);
    QFETCH(bool, right);
    QCOMPARE(isRightAnswer(text, qint16(product)), right);
}

QTEST_GUILESS_MAIN(QuestionLogicTest)
#include "tst_questionlogic.moc"
