// What a screen reader is given to say: the question, the record line, the verdict, the
// counters, and when and how the time left is told.

#include "app/spoken.h"

#include <QTest>

// Compares fixed Italian sentences, character for character, with what the spoken functions return
// for plain arguments, so no window, voice or clock takes part. Qt Test runs each slot once per
// row of the matching _data slot; the row's values reach the slot through QFETCH, by column name
// and type, and one QCOMPARE judges them. A new case is therefore usually one more row. The slots
// share no state, and the order of the rows does not matter.
class SpokenTest : public QObject
{
    Q_OBJECT

private slots:
    void question();
    void record_data();
    void record();
    void verdict_data();
    void verdict();
    void counters_data();
    void counters();
    void timeLeft_data();
    void timeLeft();
    void boxText_data();
    void boxText();
    void timeLeftTold_data();
    void timeLeftTold();
};

void SpokenTest::question()
{
    QCOMPARE(spokenQuestion(2, 5), QStringLiteral("2 per 5"));
    // A zero factor is said like any other number.
    QCOMPARE(spokenQuestion(2, 0), QStringLiteral("2 per 0"));
}

void SpokenTest::record_data()
{
    QTest::addColumn<QString>("holder");
    QTest::addColumn<QString>("points");
    QTest::addColumn<QString>("said");
    // The labels show the files' lines as read, line ends included.
    QTest::newRow("as read from the files") << "Zeno\r\n"
                                            << "7\r\n"
                                            << QStringLiteral("Il record è di Zeno con punti 7.");
    // With both texts empty nothing is said at all, rather than a sentence with gaps. QCOMPARE
    // takes a null and an empty QString as equal.
    QTest::newRow("no record yet") << ""
                                   << "" << QString();
    // The name's line is there but blank, so the sentence is still said. Once the line end is
    // gone, a single blank stays between "di" and "con", where plain insertion would leave two.
    QTest::newRow("record of a player without a name")
            << "\r\n"
            << "3\r\n"
            << QStringLiteral("Il record è di con punti 3.");
    // The line end goes, but the blank inside the name must stay.
    QTest::newRow("a name of two words")
            << "Anna Maria\r\n"
            << "12\r\n"
            << QStringLiteral("Il record è di Anna Maria con punti 12.");
}

void SpokenTest::record()
{
    QFETCH(QString, holder);
    QFETCH(QString, points);
    QFETCH(QString, said);
    QCOMPARE(spokenRecord(holder, points), said);
}

void SpokenTest::verdict_data()
{
    QTest::addColumn<QString>("verdict");
    QTest::addColumn<QString>("said");
    // This text already closes with a mark, so nothing is added, unlike the wrong verdict, which
    // ends in a digit and gains a full stop.
    QTest::newRow("right") << "Esatto! Dora sei forte!"
                           << "Esatto! Dora sei forte!";
    // An empty name leaves two blanks, which a voice does not need.
    QTest::newRow("right, empty name") << "Esatto!  sei forte!"
                                       << "Esatto! sei forte!";
    // The product is not run into what follows.
    QTest::newRow("wrong") << "Sbagliato!! 10"
                           << "Sbagliato!! 10.";
}

void SpokenTest::verdict()
{
    QFETCH(QString, verdict);
    QFETCH(QString, said);
    QCOMPARE(spokenVerdict(verdict), said);
}

void SpokenTest::counters_data()
{
    QTest::addColumn<QString>("right");
    QTest::addColumn<QString>("wrong");
    QTest::addColumn<QString>("total");
    QTest::addColumn<QString>("said");
    QTest::newRow("after answers") << "3"
                                   << "1"
                                   << "4"
                                   << "Risposte esatte 3, errate 1, totali 4.";
    // Zeros are said as well; a counter is not left out for being zero.
    QTest::newRow("design texts") << "0"
                                  << "0"
                                  << "0"
                                  << "Risposte esatte 0, errate 0, totali 0.";
}

void SpokenTest::counters()
{
    QFETCH(QString, right);
    QFETCH(QString, wrong);
    QFETCH(QString, total);
    QFETCH(QString, said);
    QCOMPARE(spokenCounters(right, wrong, total), said);
}

void SpokenTest::timeLeft_data()
{
    QTest::addColumn<int>("minutes");
    QTest::addColumn<int>("seconds");
    QTest::addColumn<QString>("said");
    // With minutes to tell, zero seconds are left out: 4 and 0 give "4 minuti", without "e 0
    // secondi".
    QTest::newRow("4:00") << 4 << 0 << "Tempo restante 4 minuti.";
    // One takes the singular, for minutes here and for both parts in 1:01.
    QTest::newRow("1:00") << 1 << 0 << "Tempo restante 1 minuto.";
    QTest::newRow("3:58") << 3 << 58 << "Tempo restante 3 minuti e 58 secondi.";
    QTest::newRow("1:01") << 1 << 1 << "Tempo restante 1 minuto e 1 secondo.";
    // Zero minutes are left out in turn, and so is the joining "e".
    QTest::newRow("0:30") << 0 << 30 << "Tempo restante 30 secondi.";
    QTest::newRow("0:01") << 0 << 1 << "Tempo restante 1 secondo.";
    // With both at zero the seconds are still said, in the plural, so the sentence never lacks its
    // amount.
    QTest::newRow("0:00") << 0 << 0 << "Tempo restante 0 secondi.";
}

void SpokenTest::timeLeft()
{
    QFETCH(int, minutes);
    QFETCH(int, seconds);
    QFETCH(QString, said);
    QCOMPARE(spokenTimeLeft(minutes, seconds), said);
}

void SpokenTest::boxText_data()
{
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("said");
    // Two changes in one row: the eight single letters are joined into one word a voice can read,
    // and the colon before them becomes a comma.
    QTest::newRow("the congratulation") << "Ok! Ho registrato il tuo record: C A M P I O N E"
                                        << "Ok! Ho registrato il tuo record, CAMPIONE";
    // The slashes between the numbers turn into blanks; the order of the numbers stays.
    QTest::newRow("a short date") << "Data 25/12/26"
                                  << "Data 25 12 26";
    QTest::newRow("a long date, as it is") << "Data 25 Dec 2026"
                                           << "Data 25 Dec 2026";
    QTest::newRow("the farewell, as it is") << "Ciao a presto. Ore 600"
                                            << "Ciao a presto. Ore 600";
    // The double blank is kept here, while spokenVerdict reduces one to a single blank.
    QTest::newRow("the new game's question, as it is") << "INIZIAMO UNA NUOVA GARA  ?"
                                                       << "INIZIAMO UNA NUOVA GARA  ?";
    // Two letters alone are a name's initials, not a spelt word.
    QTest::newRow("initials, as they are") << "A B"
                                           << "A B";
    // This colon stands between digits with no blank after it and is kept, unlike the one in the
    // congratulation.
    QTest::newRow("a time, as it is") << "Ore 10:30"
                                      << "Ore 10:30";
}

void SpokenTest::boxText()
{
    QFETCH(QString, shown);
    QFETCH(QString, said);
    QCOMPARE(spokenBoxText(shown), said);
}

void SpokenTest::timeLeftTold_data()
{
    QTest::addColumn<int>("minutes");
    QTest::addColumn<int>("seconds");
    QTest::addColumn<bool>("told");
    QTest::newRow("5:00, the start") << 5 << 0 << true;
    QTest::newRow("4:59") << 4 << 59 << false;
    QTest::newRow("4:00") << 4 << 0 << true;
    // The seconds are those of 0:30, yet nothing is told: the half minute counts in the last
    // minute alone.
    QTest::newRow("1:30") << 1 << 30 << false;
    QTest::newRow("1:00") << 1 << 0 << true;
    QTest::newRow("0:59") << 0 << 59 << false;
    QTest::newRow("0:30") << 0 << 30 << true;
    QTest::newRow("0:20") << 0 << 20 << true;
    // Between the told marks of 20 and 10 seconds the voice stays silent, and so it does at 0:05.
    QTest::newRow("0:15") << 0 << 15 << false;
    QTest::newRow("0:10") << 0 << 10 << true;
    QTest::newRow("0:05") << 0 << 5 << false;
    // Zero seconds would pass as a full minute, as in 1:00, so 0:00 has to be an exception.
    QTest::newRow("0:00, the farewell says it") << 0 << 0 << false;
}

void SpokenTest::timeLeftTold()
{
    QFETCH(int, minutes);
    QFETCH(int, seconds);
    QFETCH(bool, told);
    QCOMPARE(isTimeLeftTold(minutes, seconds), told);
}

// The guiless main creates a QCoreApplication, so these tests run without a display.
QTEST_GUILESS_MAIN(SpokenTest)
#include "tst_spoken.moc"
