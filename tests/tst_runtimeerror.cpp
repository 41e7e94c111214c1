// The run-time error: its number, its Italian text and the whole message of its box.

#include "rules/runtimeerror.h"

#include <QTest>

#include <type_traits>

// A bare number must not turn into an error where an error is expected.
static_assert(!std::is_convertible_v<int, RuntimeError>);

// Q_OBJECT and the private slots let Qt Test find the test function by introspection. As the class
// is defined in a .cpp file, its moc output has to be included at the end.
class TestRuntimeError : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test pairs this with runtimeErrorMessage through the _data suffix, so rename both
    // together.
    void runtimeErrorMessage_data();
    void runtimeErrorMessage();
};

void TestRuntimeError::runtimeErrorMessage_data()
{
    // Columns must exist before the first row, and each row streams its values in this order.
    // String literals are stored as QString, matching the column type.
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("detail");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");

    QTest::newRow("6") << 6 << QString() << "Overflow"
                       << "Errore di run-time '6':\n\nOverflow";
    QTest::newRow("13") << 13 << QString() << "Tipo non corrispondente"
                        << "Errore di run-time '13':\n\nTipo non corrispondente";
    // A non-empty detail follows the text after a blank line; with an empty one, as for 6, the
    // message ends at the text.
    QTest::newRow("48") << 48 << "winmm.dll"
                        << "Errore durante il caricamento della DLL"
                        << "Errore di run-time '48':\n\nErrore durante il caricamento della DLL"
                           "\n\nwinmm.dll";
    QTest::newRow("53") << 53 << "/x/tavrec2.txt: No such file or directory"
                        << "Impossibile trovare il file"
                        << "Errore di run-time '53':\n\nImpossibile trovare il file\n\n"
                           "/x/tavrec2.txt: No such file or directory";
    QTest::newRow("61") << 61 << QString() << "Disco pieno"
                        << "Errore di run-time '61':\n\nDisco pieno";
    QTest::newRow("70") << 70 << QString() << "Autorizzazione negata"
                        << "Errore di run-time '70':\n\nAutorizzazione negata";
    QTest::newRow("75") << 75 << QString() << "Errore di accesso al percorso/file"
                        << "Errore di run-time '75':\n\nErrore di accesso al percorso/file";
    // 11 stands for numbers without a text of their own: the generic text is expected, but the
    // message still shows '11'.
    QTest::newRow("11 (other)") << 11 << QString()
                                << "Errore definito dall'applicazione o dall'oggetto"
                                << "Errore di run-time '11':\n\n"
                                   "Errore definito dall'applicazione o dall'oggetto";
}

void TestRuntimeError::runtimeErrorMessage()
{
    QFETCH(int, number);
    QFETCH(QString, detail);
    QFETCH(QString, text);
    QFETCH(QString, message);
    const RuntimeError error(number, detail);
    // A failed QCOMPARE leaves the function, so the parts are checked before the message that
    // combines them.
    QCOMPARE(error.number(), number);
    QCOMPARE(error.detail(), detail);
    QCOMPARE(error.text(), text);
    QCOMPARE(error.message(), message);
}

// Runs on a QCoreApplication, so the test needs no display.
QTEST_GUILESS_MAIN(TestRuntimeError)
#include "tst_runtimeerror.moc"
