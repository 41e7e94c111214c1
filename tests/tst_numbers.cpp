// The platform layer: number reading and formatting, checked 16-bit arithmetic, the run-time
// error, and the parts of RealPlatform that can be checked without a person: its boxes (answered
// through their own API), the random source and the record directory.

#include "platform/numbers.h"
#include "platform/realplatform.h"
#include "platform/runtimeerror.h"

#include <QApplication>
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QInputDialog>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <clocale>
#include <cmath>
#include <functional>
#include <limits>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <unistd.h>
#endif

Q_DECLARE_METATYPE(BoxButtons)
Q_DECLARE_METATYPE(BoxIcon)
Q_DECLARE_METATYPE(BoxButton)

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();

// Runs the check as soon as a modal box is open; the box itself waits in its own loop.
void whenBoxOpens(std::function<void(QWidget *)> check)
{
    auto *poll = new QTimer;
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, check] {
        if (QWidget *box = QApplication::activeModalWidget()) {
            poll->stop();
            poll->deleteLater();
            check(box);
            // A failed check leaves the box open; close it so the test reports instead of hanging.
            if (box->isVisible())
                box->close();
        }
    });
    poll->start();
}

// Sets an environment variable for the length of a test and puts the old value back.
class EnvGuard
{
public:
    explicit EnvGuard(const char *name)
        : m_name(name), m_had(qEnvironmentVariableIsSet(name)), m_old(qgetenv(name))
    { }
    ~EnvGuard()
    {
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }

private:
    const char *m_name;
    bool m_had;
    QByteArray m_old;
};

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
    void runtimeErrorMessage_data();
    void runtimeErrorMessage();

    void nextRandomStaysBelowOne();
    void reseedChangesTheSequence();

    void messageBox_data();
    void messageBox();
    void inputBoxReturnsTypedText();
    void inputBoxCancelledGivesEmptyText();
    void runtimeErrorBox();
    void programFolderAndDate();

#ifdef Q_OS_UNIX
    void recordDirectoryFollowsXdgDataHome();
    void recordDirectoryFallsBackToHome();
    void recordDirectoryIsMadePrivate();
#endif
};

void TestNumbers::leadingNumber_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("expected");

    // Texts a player may paste into the answer box.
    QTest::newRow("12ab") << "12ab" << 12.0;
    QTest::newRow("ab12") << "ab12" << 0.0;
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
    QTest::newRow("- 4 (blank after sign)") << "- 4" << -4.0;
    QTest::newRow(".5") << ".5" << 0.5;
    QTest::newRow("5.") << "5." << 5.0;
    QTest::newRow("0.05") << "0.05" << 0.05;
    QTest::newRow("1.2.3") << "1.2.3" << 1.2;
    QTest::newRow("sign alone") << "-" << 0.0;
    QTest::newRow("point alone") << "." << 0.0;
    QTest::newRow("1E3") << "1E3" << 1000.0;
    QTest::newRow("1d2") << "1d2" << 100.0;
    QTest::newRow("1D2") << "1D2" << 100.0;
    QTest::newRow("1e+2") << "1e+2" << 100.0;
    QTest::newRow("25e-1") << "25e-1" << 2.5;
    QTest::newRow("1e (no exponent digits)") << "1e" << 1.0;
    QTest::newRow("1e-") << "1e-" << 1.0;
    QTest::newRow("1e3.5") << "1e3.5" << 1000.0;
    QTest::newRow("1 e 3") << "1 e 3" << 1000.0;
    QTest::newRow("1e5") << "1e5" << 100000.0;
    QTest::newRow("1e999") << "1e999" << inf;
    QTest::newRow("-1e999") << "-1e999" << -inf;
    QTest::newRow("1e-999") << "1e-999" << 0.0;
    QTest::newRow("huge exponent") << "1e99999999999999999999" << inf;
    QTest::newRow("0e999") << "0e999" << 0.0;
    QTest::newRow("&HFF") << "&HFF" << 255.0;
    QTest::newRow("&hff") << "&hff" << 255.0;
    QTest::newRow("&H1g") << "&H1g" << 1.0;
    QTest::newRow("&O17") << "&O17" << 15.0;
    QTest::newRow("&o17") << "&o17" << 15.0;
    QTest::newRow("&o8") << "&o8" << 0.0;
    QTest::newRow("&H alone") << "&H" << 0.0;
    QTest::newRow("& H10 (blank inside)") << "& H10" << 16.0;
    QTest::newRow("&X1") << "&X1" << 0.0;
    QTest::newRow("12\\r\\n") << "12\r\n" << 12.0;
    QTest::newRow("\\r12 (CR is not skipped)") << "\r12" << 0.0;
    QTest::newRow("1\\r2") << "1\r2" << 1.0;
    QTest::newRow("\\n\\t 7") << "\n\t 7" << 7.0;
    QTest::newRow("7\\n8") << "7\n8" << 78.0;
    QTest::newRow("comma") << "2,5" << 2.0;
    QTest::newRow("non-breaking space stops") << QStringLiteral("1\u00a02") << 1.0;
    QTest::newRow("full-width digit stops") << QStringLiteral("1\uff12") << 1.0;
}

void TestNumbers::leadingNumber()
{
    QFETCH(QString, text);
    QFETCH(double, expected);
    QCOMPARE(::leadingNumber(text), expected);
}

void TestNumbers::leadingNumberIgnoresLocale()
{
    const QLocale oldDefault;
    const std::string oldC = std::setlocale(LC_ALL, nullptr);
    QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));
    // The C locale too, where the machine has it; the reading must not depend on either.
    std::setlocale(LC_ALL, "it_IT.UTF-8") || std::setlocale(LC_ALL, "it_IT");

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
    QTest::newRow("32767.4") << 32767.4 << 32767 << false;
    QTest::newRow("32766.5") << 32766.5 << 32766 << false;
    QTest::newRow("32767.5") << 32767.5 << 0 << true;
    QTest::newRow("32768") << 32768.0 << 0 << true;
    QTest::newRow("-32768") << -32768.0 << -32768 << false;
    QTest::newRow("-32768.4") << -32768.4 << -32768 << false;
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
    QTest::newRow("65534") << qint64(65534) << "65534";
    QTest::newRow("-5") << qint64(-5) << "-5";
    QTest::newRow("-32768") << qint64(-32768) << "-32768";
}

void TestNumbers::formatPlain()
{
    QFETCH(qint64, value);
    QFETCH(QString, expected);
    const QLocale oldDefault;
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
    QTest::newRow("-5") << -5.0 << "-05";
    QTest::newRow("-12") << -12.0 << "-12";
    QTest::newRow("4.4") << 4.4 << "04";
    QTest::newRow("4.6") << 4.6 << "05";
    QTest::newRow("-0.0") << -0.0 << "00";
    QTest::newRow("float 59") << double(59.0f) << "59";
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

    const float belowOne = std::nextafter(1.0f, 0.0f);
    QTest::newRow("0 of 15") << 0.0f << 15 << 0 << false;
    QTest::newRow("largest of 15") << belowOne << 15 << 14 << false;
    QTest::newRow("largest of 10") << belowOne << 10 << 9 << false;
    QTest::newRow("largest of 100") << belowOne << 100 << 99 << false;
    QTest::newRow("0.5 of 10") << 0.5f << 10 << 5 << false;
    QTest::newRow("0.1f of 10") << 0.1f << 10 << 1 << false;
    QTest::newRow("0.7f of 10 (double product)") << 0.7f << 10 << 6 << false;
    QTest::newRow("smallest of 10") << std::numeric_limits<float>::denorm_min() << 10 << 0 << false;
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
    QTest::newRow("0--32768") << QChar('-') << 0 << -32768 << 0 << true;
    QTest::newRow("32767--1") << QChar('-') << 32767 << -1 << 0 << true;
    QTest::newRow("2*9") << QChar('*') << 2 << 9 << 18 << false;
    QTest::newRow("181*181") << QChar('*') << 181 << 181 << 32761 << false;
    QTest::newRow("182*181") << QChar('*') << 182 << 181 << 0 << true;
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
    const auto run = [&] {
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

void TestNumbers::runtimeErrorMessage_data()
{
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("detail");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");

    QTest::newRow("6") << 6 << QString() << "Overflow"
                       << "Errore di run-time '6':\n\nOverflow";
    QTest::newRow("13") << 13 << QString() << "Tipo non corrispondente"
                        << "Errore di run-time '13':\n\nTipo non corrispondente";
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
    QTest::newRow("11 (other)") << 11 << QString()
                                << "Errore definito dall'applicazione o dall'oggetto"
                                << "Errore di run-time '11':\n\n"
                                   "Errore definito dall'applicazione o dall'oggetto";
}

void TestNumbers::runtimeErrorMessage()
{
    QFETCH(int, number);
    QFETCH(QString, detail);
    QFETCH(QString, text);
    QFETCH(QString, message);
    const RuntimeError error(number, detail);
    QCOMPARE(error.number(), number);
    QCOMPARE(error.detail(), detail);
    QCOMPARE(error.text(), text);
    QCOMPARE(error.message(), message);
}

void TestNumbers::nextRandomStaysBelowOne()
{
    RealPlatform platform;
    double sum = 0;
    float lowest = 1, highest = 0;
    const int draws = 2000000;
    for (int i = 0; i < draws; ++i) {
        const float r = platform.nextRandom();
        if (!(r >= 0.0f && r < 1.0f))
            QFAIL(qPrintable(QStringLiteral("draw %1 out of [0,1)").arg(double(r), 0, 'g', 10)));
        // The scaled draws of the game must stay within their ranges.
        QVERIFY(::scaledDraw(r, 15) <= 14);
        lowest = std::min(lowest, r);
        highest = std::max(highest, r);
        sum += r;
    }
    QVERIFY(lowest < 0.001f);
    QVERIFY(highest > 0.999f);
    QVERIFY(std::fabs(sum / draws - 0.5) < 0.005);
}

void TestNumbers::reseedChangesTheSequence()
{
    RealPlatform platform;
    platform.reseed();
    const float first = platform.nextRandom();
    const float second = platform.nextRandom();
    QTest::qWait(2); // sub-second resolution: a few milliseconds later is another seed
    platform.reseed();
    const float third = platform.nextRandom();
    const float fourth = platform.nextRandom();
    QVERIFY(first != third || second != fourth);
}

void TestNumbers::messageBox_data()
{
    QTest::addColumn<BoxButtons>("buttons");
    QTest::addColumn<BoxIcon>("icon");
    QTest::addColumn<BoxButton>("defaultButton");
    QTest::addColumn<BoxButton>("press");

    QTest::newRow("ok") << BoxButtons::Ok << BoxIcon::None << BoxButton::Ok << BoxButton::Ok;
    QTest::newRow("yes/no, question, yes default, yes")
            << BoxButtons::YesNo << BoxIcon::Question << BoxButton::Yes << BoxButton::Yes;
    QTest::newRow("yes/no, question, no default, no")
            << BoxButtons::YesNo << BoxIcon::Question << BoxButton::No << BoxButton::No;
    QTest::newRow("yes/no, no icon, yes default, no")
            << BoxButtons::YesNo << BoxIcon::None << BoxButton::Yes << BoxButton::No;
}

void TestNumbers::messageBox()
{
    QFETCH(BoxButtons, buttons);
    QFETCH(BoxIcon, icon);
    QFETCH(BoxButton, defaultButton);
    QFETCH(BoxButton, press);

    QWidget parent;
    RealPlatform platform;
    MessageBoxRequest request;
    request.text = QStringLiteral("Vuoi <b>giocare</b> ancora?");
    request.title = QStringLiteral("Contarella");
    request.buttons = buttons;
    request.icon = icon;
    request.defaultButton = defaultButton;

    bool checked = false;
    whenBoxOpens([&](QWidget *widget) {
        auto *box = qobject_cast<QMessageBox *>(widget);
        QVERIFY(box);
        checked = true;
        QCOMPARE(box->parentWidget(), &parent);
        QCOMPARE(box->windowTitle(), request.title);
        QCOMPARE(box->text(), request.text);
        QCOMPARE(box->textFormat(), Qt::PlainText);
        QCOMPARE(box->icon(),
                 icon == BoxIcon::Question ? QMessageBox::Question : QMessageBox::NoIcon);
        const auto expectedButtons = buttons == BoxButtons::Ok
                ? QMessageBox::StandardButtons(QMessageBox::Ok)
                : QMessageBox::Yes | QMessageBox::No;
        QCOMPARE(box->standardButtons(), expectedButtons);
        const auto standard = [](BoxButton b) {
            return b == BoxButton::Yes   ? QMessageBox::Yes
                    : b == BoxButton::No ? QMessageBox::No
                                         : QMessageBox::Ok;
        };
        QCOMPARE(box->defaultButton(), box->button(standard(defaultButton)));
        if (buttons == BoxButtons::YesNo) {
            QCOMPARE(box->button(QMessageBox::Yes)->text(), QStringLiteral("&Sì"));
            QCOMPARE(box->button(QMessageBox::No)->text(), QStringLiteral("&No"));
        }
        box->button(standard(press))->click();
    });
    const BoxButton answer = platform.messageBox(&parent, request);
    QVERIFY(checked);
    QCOMPARE(answer, press);
}

void TestNumbers::inputBoxReturnsTypedText()
{
    QWidget parent;
    RealPlatform platform;
    bool checked = false;
    whenBoxOpens([&](QWidget *widget) {
        auto *dialog = qobject_cast<QInputDialog *>(widget);
        QVERIFY(dialog);
        checked = true;
        QCOMPARE(dialog->parentWidget(), &parent);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Sfida"));
        QCOMPARE(dialog->labelText(), QStringLiteral("Come ti chiami?"));
        QCOMPARE(dialog->textValue(), QString());
        QCOMPARE(dialog->inputMode(), QInputDialog::TextInput);
        QLabel *label = dialog->findChild<QLabel *>();
        QVERIFY(label);
        QCOMPARE(label->textFormat(), Qt::PlainText);
        dialog->setTextValue(QStringLiteral("Anna <i>"));
        dialog->accept();
    });
    QCOMPARE(platform.inputBox(&parent, QStringLiteral("Come ti chiami?"), QStringLiteral("Sfida")),
             QStringLiteral("Anna <i>"));
    QVERIFY(checked);
}

void TestNumbers::inputBoxCancelledGivesEmptyText()
{
    RealPlatform platform;
    whenBoxOpens([](QWidget *widget) {
        auto *dialog = qobject_cast<QInputDialog *>(widget);
        QVERIFY(dialog);
        dialog->setTextValue(QStringLiteral("typed, then cancelled"));
        dialog->reject();
    });
    QCOMPARE(platform.inputBox(nullptr, QStringLiteral("Nome"), QStringLiteral("Contarella")),
             QString());
}

void TestNumbers::runtimeErrorBox()
{
    QWidget parent;
    RealPlatform platform;
    const RuntimeError error(RuntimeError::Overflow);
    bool checked = false;
    whenBoxOpens([&](QWidget *widget) {
        auto *box = qobject_cast<QMessageBox *>(widget);
        QVERIFY(box);
        checked = true;
        QCOMPARE(box->parentWidget(), &parent);
        QCOMPARE(box->windowTitle(), QStringLiteral("Contarella"));
        QCOMPARE(box->text(), QStringLiteral("Errore di run-time '6':\n\nOverflow"));
        QCOMPARE(box->icon(), QMessageBox::Critical);
        QCOMPARE(box->standardButtons(), QMessageBox::StandardButtons(QMessageBox::Ok));
        box->button(QMessageBox::Ok)->click();
    });
    platform.showRuntimeError(&parent, error);
    QVERIFY(checked);
}

void TestNumbers::programFolderAndDate()
{
    RealPlatform platform;
    QCOMPARE(platform.programFolder(),
             QDir::toNativeSeparators(QCoreApplication::applicationDirPath()));
    QVERIFY(!platform.programFolder().endsWith(QDir::separator()));
    QCOMPARE(platform.todayShortDate(),
             QLocale::system().toString(QDate::currentDate(), QLocale::ShortFormat));
}

#ifdef Q_OS_UNIX
void TestNumbers::recordDirectoryFollowsXdgDataHome()
{
    QTemporaryDir temp;
    QVERIFY(temp.isValid());
    EnvGuard xdg("XDG_DATA_HOME");
    EnvGuard home("HOME");
    qputenv("HOME", QFile::encodeName(temp.filePath(QStringLiteral("home"))));
    const QString data = temp.filePath(QStringLiteral("nested/data"));
    qputenv("XDG_DATA_HOME", QFile::encodeName(data + u'/'));

    const QString directory = systemRecordDirectory();
    QCOMPARE(directory, data + QStringLiteral("/contarella/"));
    QVERIFY(QFileInfo(directory).isDir());
    struct stat info
    { };
    QCOMPARE(stat(QFile::encodeName(directory).constData(), &info), 0);
    QCOMPARE(info.st_mode & 07777, mode_t(0700));
    // The missing parents are made private too, and nothing appears in HOME.
    QCOMPARE(stat(QFile::encodeName(data).constData(), &info), 0);
    QCOMPARE(info.st_mode & 0077, mode_t(0));
    QVERIFY(!QFileInfo::exists(temp.filePath(QStringLiteral("home"))));

    // A second call finds the folder and gives the same answer.
    QCOMPARE(systemRecordDirectory(), directory);
    RealPlatform platform;
    QCOMPARE(platform.recordDirectory(), directory);
}

void TestNumbers::recordDirectoryFallsBackToHome()
{
    QTemporaryDir temp;
    QVERIFY(temp.isValid());
    EnvGuard xdg("XDG_DATA_HOME");
    EnvGuard home("HOME");
    qputenv("HOME", QFile::encodeName(temp.path()));

    const QString expected = temp.path() + QStringLiteral("/.local/share/contarella/");
    // A relative XDG_DATA_HOME is invalid and ignored, and so is an empty one.
    qputenv("XDG_DATA_HOME", "relative/data");
    QCOMPARE(systemRecordDirectory(), expected);
    QVERIFY(!QFileInfo::exists(QStringLiteral("relative")));
    qputenv("XDG_DATA_HOME", "");
    QCOMPARE(systemRecordDirectory(), expected);
    qunsetenv("XDG_DATA_HOME");
    QCOMPARE(systemRecordDirectory(), expected);
    QVERIFY(QFileInfo(expected).isDir());
}

void TestNumbers::recordDirectoryIsMadePrivate()
{
    QTemporaryDir temp;
    QVERIFY(temp.isValid());
    EnvGuard xdg("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", QFile::encodeName(temp.path()));
    const QByteArray folder = QFile::encodeName(temp.filePath(QStringLiteral("contarella")));
    QCOMPARE(mkdir(folder.constData(), 0700), 0);
    QCOMPARE(chmod(folder.constData(), 0777), 0);

    QCOMPARE(systemRecordDirectory(), temp.path() + QStringLiteral("/contarella/"));
    struct stat info
    { };
    QCOMPARE(stat(folder.constData(), &info), 0);
    QCOMPARE(info.st_mode & 07777, mode_t(0700));

    // A folder that cannot be made is still the answer; the record files then fail to open.
    QCOMPARE(rmdir(folder.constData()), 0);
    QFile blocker(QString::fromLocal8Bit(folder));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QCOMPARE(systemRecordDirectory(), temp.path() + QStringLiteral("/contarella/"));
}
#endif

QTEST_MAIN(TestNumbers)
#include "tst_numbers.moc"
