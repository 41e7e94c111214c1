// The window as a player meets it: its controls, looks, menu and the Enter key.

#include "gamewindow.h"

#include "app/gamelabel.h"
#include "recordfiles.h"

#include <QHash>
#include <QMenuBar>
#include <QPainter>
#include <QTimer>
#include <QToolButton>

// Drives a real GameWindow the way a player would and compares what shows with a design given in
// twips, along with exact texts, fonts and colours. Each test builds its own window, starts it,
// then sends answers, key presses or new window sizes, so no state passes from one test to the
// next. Tests that concern layout then measure label geometry, and some count coloured pixels in a
// grab. Effects outside the window are read from the game's platform object, which records draws
// taken, end codes and boxes, and names the folder holding the record files.
class WindowTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs the private slots in the order declared here. A slot ending in _data is not a
    // test itself: it fills the table for the slot of the same name, which then runs once per row,
    // so a pair has to be renamed together.
    void controls_data();
    void controls();
    void looks();
    void buttons();
    void menu();
    void window();
    void timer();
    void labelsFitTheirText();
    void labelsFitHoweverTheTextIsSet_data();
    void labelsFitHoweverTheTextIsSet();
    void verdictShowsWhole_data();
    void verdictShowsWhole();
    void verdictFollowsTheWindowSize();
    void recordLineKeepsClear_data();
    void recordLineKeepsClear();
    void playerNameStaysInside_data();
    void playerNameStaysInside();
    void enterKey_data();
    void enterKey();
    void minimizedCaption();
    void systemCloseEndsWithoutRecordCheck();
};

namespace {
// Converts a design length to pixels: 1440 twips make an inch, so at 96 dots per inch 15 twips are
// one pixel, and 6615 gives 441. Results are rounded to the nearest pixel, so convert each design
// coordinate on its own rather than adding converted parts. It needs a running QApplication, as it
// asks the primary screen for its density.
int px(int twips)
{
    return qRound(twips * QApplication::primaryScreen()->logicalDotsPerInchX() / 1440.0);
}
} // namespace

// One row per label. Positions stay in twips here and controls() converts them, so the table reads
// the same at any screen density.
void WindowTest::controls_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QPoint>("twips");
    QTest::addColumn<QString>("family");
    QTest::addColumn<double>("points");

    // The name is used twice: as the row's tag in the test report and as the first column, which
    // controls() uses to look the label up.
    const auto row = [](const char *name, const QString &text, int left, int top,
                        const char *family, double points) {
        QTest::newRow(name) << QString::fromLatin1(name) << text << QPoint(left, top)
                            << QString::fromLatin1(family) << points;
    };
    row("lblNum1", "2", 840, 0, "Arial", 48);
    row("Label2", "X", 2400, 0, "Arial", 48);
    row("lblNum2", "4", 4155, 0, "Arial", 48);
    row("Label4", "=", 5880, 0, "Arial", 48);
    row("Label11", "Tempo restante", 0, 1320, "Microsoft Sans Serif", 9.75);
    row("lblMessage", "", 1680, 2040, "Microsoft Sans Serif", 24);
    row("lblconto", "00:05:00", 0, 2280, "Arial Black", 12);
    row("Label6", "Risposte esatte", 240, 3360, "Microsoft Sans Serif", 18);
    row("Label1", "Risposte errate", 3840, 3360, "Microsoft Sans Serif", 18);
    row("Label3", "Risposte totali", 7440, 3360, "Microsoft Sans Serif", 18);
    row("lblScore", "0", 1080, 4080, "Times New Roman", 36);
    row("lblScore1", "0", 4830, 4080, "Times New Roman", 36);
    row("lblScore2", "0", 8310, 4080, "Times New Roman", 36);
    row("Label14", "Sfidante", 600, 5520, "Microsoft Sans Serif", 13.5);
    row("lblnome1", "Anna", 240, 6480, "Microsoft Sans Serif", 13.5);
    // Texts are compared exactly, so the doubled space and the trailing one are part of what is
    // expected.
    row("Label12", "Il record  è di ", 120, 7560, "Microsoft Sans Serif", 24);
    // This test puts nothing into the record files, so the holder's name here and the points in
    // lblpunti are expected to be empty.
    row("lblnome", "", 3120, 7560, "Microsoft Sans Serif", 24);
    row("Label13", "con punti", 8160, 7560, "Microsoft Sans Serif", 24);
    row("lblpunti", "", 10560, 7560, "Microsoft Sans Serif", 24);
}

// Every label by its name, where the design puts it, in its face; texts as after start-up.
void WindowTest::controls()
{
    QFETCH(QString, name);
    QFETCH(QString, text);
    QFETCH(QPoint, twips);
    QFETCH(QString, family);
    QFETCH(double, points);
    GameWindow game;
    QVERIFY(game.start(QStringLiteral("Anna"), 3, 4));
    auto *label = game.control<QLabel>(name.toLatin1().constData());
    // QVERIFY leaves the function on failure, so a label that is not found fails its row here
    // instead of being dereferenced below.
    QVERIFY(label);
    QCOMPARE(label->text(), text);
    QCOMPARE(label->pos(), QPoint(px(twips.x()), px(twips.y())));
    // families() gives the faces asked for, not the one the system finally picked, so this holds
    // even on a machine where the font is not installed.
    QCOMPARE(label->font().families().first(), family);
    QCOMPARE(label->font().pointSizeF(), points);
    QVERIFY(label->isVisible());
}

// Covers colours, borders, tool tips and the answer box. A label's background counts only when
// autoFillBackground is on, which is why that flag is tested along with the palette.
void WindowTest::looks()
{
    GameWindow game;
    QVERIFY(game.start());
    // Fetched as GameLabel rather than QLabel because hasBorder() is asked of it below.
    auto *factor = game.control<GameLabel>("lblNum1");
    QVERIFY(factor->autoFillBackground());
    QCOMPARE(factor->palette().color(QPalette::Window), QColor(255, 255, 0));
    QCOMPARE(factor->palette().color(QPalette::WindowText), QColor(0, 0, 255));
    QVERIFY(factor->hasBorder());
    QVERIFY(factor->font().bold());
    // Clear labels let the bands through.
    for (const char *clear :
         {"Label2", "lblMessage", "lblconto", "lblScore", "Label12", "lblpunti"})
        QVERIFY2(!game.control<QLabel>(clear)->autoFillBackground(), clear);
    QCOMPARE(game.control<QLabel>("lblMessage")->palette().color(QPalette::WindowText),
             QColor(255, 0, 0));
    QVERIFY(game.control<QLabel>("lblMessage")->font().italic());
    // The label has no text at this point, yet it has its full design box (441 by 41 pixels at 96
    // dots per inch), so its size does not come from its text.
    QCOMPARE(game.control<QLabel>("lblMessage")->size(), QSize(px(6615), px(615)));
    QCOMPARE(game.control<QLabel>("Label6")->palette().color(QPalette::WindowText),
             QColor(0, 192, 0));
    QCOMPARE(game.control<QLabel>("Label14")->palette().color(QPalette::WindowText),
             QColor(0, 255, 255));

    QLineEdit *box = game.answerBox();
    QCOMPARE(box->geometry(), QRect(px(8160), 0, px(2775), px(1200)));
    QCOMPARE(box->maxLength(), 4);
    QCOMPARE(box->palette().color(QPalette::Base), QColor(255, 255, 128));
    QCOMPARE(box->palette().color(QPalette::Text), QColor(0, 0, 255));
    QCOMPARE(box->toolTip(), QStringLiteral("Inserisci il risultato e  premi il tasto  Invio"));
    QCOMPARE(game.control<QLabel>("lblScore")->toolTip(),
             QStringLiteral("Questo è il tuo punteggio. Forza con il  record"));
    QCOMPARE(game.control<QLabel>("Image1")->toolTip(),
             QStringLiteral("Clicca sotto di me per impostare il Timer"));
    QVERIFY(!game.control<QLabel>("Image1")->pixmap().isNull());
    QCOMPARE(game.control<QLabel>("lblScore")->accessibleDescription(),
             QStringLiteral("risposte esatte"));
}

// Checks both push buttons right after start-up: captions, tool tips, places, colours and icons.
void WindowTest::buttons()
{
    GameWindow game;
    QVERIFY(game.start());
    QAbstractButton *next = game.button("cmdNext");
    QAbstractButton *exit = game.button("cmdExit");
    // text() returns the caption with its ampersand, which marks the letter for the Alt shortcut:
    // N here, x for the exit button.
    QCOMPARE(next->text(), QStringLiteral("&Nuovo calcolo"));
    QCOMPARE(exit->text(), QStringLiteral("E&xit"));
    QCOMPARE(next->toolTip(), QStringLiteral("Go"));
    QCOMPARE(exit->toolTip(),
             QStringLiteral("Ti prego resta ancora, forse riuscirai a farmi uscire "));
    QCOMPARE(next->geometry(), QRect(px(4200), px(5280), px(1815), px(1095)));
    QCOMPARE(exit->geometry(), QRect(px(7680), px(5280), px(2055), px(1095)));
    QCOMPARE(next->palette().color(QPalette::Button), QColor(0, 192, 192));
    QCOMPARE(exit->palette().color(QPalette::Button), QColor(192, 0, 192));
    // A neutral face while disabled, a smiling one while enabled.
    const QImage disabled = next->icon().pixmap(32, QIcon::Disabled).toImage();
    const QImage normal = next->icon().pixmap(32, QIcon::Normal).toImage();
    // Checked before the comparison, since a null image would also differ from the disabled one
    // and let the test pass without a smiling face.
    QVERIFY(!normal.isNull());
    QVERIFY(disabled != normal);
    QVERIFY(!exit->icon().isNull());
}

// The menu bar has four entries. The first opens a submenu with a single action, while the last is
// found by its object name and carries the text for a new question.
void WindowTest::menu()
{
    GameWindow game;
    QVERIFY(game.start());
    const QList<QAction *> entries = game.window->menuBar()->actions();
    QCOMPARE(entries.size(), 4);
    QVERIFY(entries.first()->menu());
    QCOMPARE(entries.first()->menu()->actions().size(), 1);
    QCOMPARE(entries.last()->objectName(), QStringLiteral("Next"));
    QCOMPARE(entries.last()->text(), QStringLiteral("nuovo"));
}

void WindowTest::window()
{
    GameWindow game;
    QCOMPARE(game.window->windowTitle(), QStringLiteral("Gioca con la Contarella"));
    // Has to be read before start(), which leaves the window maximized, as the last check here
    // shows. At 96 dots per inch the design size is 792 by 554 pixels, a size that the layout
    // tests below use as well.
    QCOMPARE(game.window->geometry(), QRect(px(2040), px(1320), px(11880), px(8310)));
    QVERIFY(game.start());
    QVERIFY(!game.window->windowIcon().isNull());
    QCOMPARE(game.window->cursor().shape(), Qt::BitmapCursor);
    QVERIFY(game.window->windowState() & Qt::WindowMaximized);
}

// The interval and precision are already set on construction; the timer has to be running once the
// game has started.
void WindowTest::timer()
{
    GameWindow game;
    auto *timer = game.window->findChild<QTimer *>(QStringLiteral("Timer1"));
    QVERIFY(timer);
    QCOMPARE(timer->interval(), 1000);
    QCOMPARE(timer->timerType(), Qt::PreciseTimer);
    QVERIFY(game.start());
    QVERIFY(timer->isActive());
}

void WindowTest::labelsFitTheirText()
{
    GameWindow game;
    QVERIFY(game.start(QStringLiteral("Bartolomeo Massimiliano")));
    auto *name = game.control<QLabel>("lblnome1");
    QVERIFY(name->width() >= name->fontMetrics().horizontalAdvance(name->text()));
    // The text stands at the top of its box, whole: blue ink from the glyph's top to its foot.
    {
        // lblNum1 suits a pixel scan because its text is pure blue on yellow: ink has high blue
        // and low red, the ground the reverse.
        auto *factor = game.control<QLabel>("lblNum1");
        const QImage image = factor->grab().toImage();
        int firstInk = -1;
        int lastInk = -1;
        // The margins of two rows and three columns keep the label's border out of the scan.
        for (int y = 2; y < image.height() - 2; ++y) {
            for (int x = 3; x < image.width() - 3; ++x) {
                const QColor c(image.pixel(x, y));
                if (c.blue() > 200 && c.red() < 100) {
                    // The first inked row is kept once found, while the last one moves down with
                    // each further inked row. Both stay at -1 if no ink is found.
                    firstInk = firstInk < 0 ? y : firstInk;
                    lastInk = y;
                }
            }
        }
        const QFontMetrics metrics(factor->font());
        // Fails both when no ink was found and when the scan came up empty because the grab was
        // too small.
        QVERIFY(firstInk > 0);
        // Ink starting within the upper half of the ascent shows that the text stands at the top;
        // text pushed down in its box would start lower.
        QVERIFY2(firstInk < metrics.ascent() / 2, qPrintable(QString::number(firstInk)));
        // The scan ends at row height - 3, so ink in that last row means the glyph may run on into
        // the border. With a height of 76, ink in row 73 fails and row 72 passes.
        QVERIFY2(lastInk < image.height() - 3, qPrintable(QString::number(lastInk)));
    }
    // The factors' boxes end above the caption under them.
    for (const char *factor : {"lblNum1", "lblNum2"}) {
        auto *label = game.control<QLabel>(factor);
        QVERIFY2(label->geometry().bottom() < game.control<QLabel>("Label11")->y(), factor);
        QVERIFY2(label->width() >= label->fontMetrics().horizontalAdvance(label->text()), factor);
    }
    // The label held "0" until now, so five digits must widen it if it sizes itself to its text.
    auto *score = game.control<GameLabel>("lblScore");
    const int narrow = score->width();
    score->setText(QStringLiteral("32767"));
    QVERIFY(score->width() > narrow);
}

// The row tags say how the text is set; the short key in the column picks the branch in the test.
void WindowTest::labelsFitHoweverTheTextIsSet_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("on the label") << "label";
    QTest::newRow("through a QLabel reference") << "reference";
    QTest::newRow("through the meta-object system") << "invoke";
    QTest::newRow("through the text property") << "property";
}

// An auto-sizing label fits "12345678" whole, whichever way the text is set.
void WindowTest::labelsFitHoweverTheTextIsSet()
{
    QFETCH(QString, how);
    GameWindow game;
    QVERIFY(game.start());
    auto *score = game.control<GameLabel>("lblScore2");
    const QString text = QStringLiteral("12345678");
    if (how == QLatin1String("label")) {
        score->setText(text);
    } else if (how == QLatin1String("reference")) {
        // QLabel::setText is not virtual, so a call through the base reference runs QLabel's own
        // version. Fitting therefore cannot depend on a setText declared in GameLabel alone.
        QLabel &label = *score;
        label.setText(text);
    } else if (how == QLatin1String("invoke")) {
        // invokeMethod returns false when no matching slot is found, so the call itself is checked
        // as well as its effect. setProperty is checked in the same way below.
        QVERIFY(QMetaObject::invokeMethod(score, "setText", Q_ARG(QString, text)));
    } else {
        QVERIFY(score->setProperty("text", text));
    }
    QCOMPARE(score->text(), text);
    const int border = 2;
    // The expected box is exactly the text's size plus two pixels of border in each direction, so
    // a box that is too large fails as well as one that cuts the text.
    QCOMPARE(score->width(), score->fontMetrics().size(0, text).width() + border);
    QCOMPARE(score->height(), score->fontMetrics().size(0, text).height() + border);
}

void WindowTest::verdictShowsWhole_data()
{
    QTest::addColumn<QSize>("window");
    QTest::addColumn<QString>("name");
    const QString forty = QStringLiteral("Maria Vittoria Niccolò Pèrsico Bonaventu");
    const QString fortyInOne = QStringLiteral("Mariavittorianiccolòpèrsicobonaventurari");
    // The two long names have equal length but different wrapping: the first can break at its
    // spaces, while the second offers no break inside the name. The length checks guard against an
    // edit that would make the row tags untrue.
    QCOMPARE(forty.size(), 40);
    QCOMPARE(fortyInOne.size(), 40);
    // A 60-character verdict, in wide letters.
    const QString capitals = QStringLiteral("MASSIMILIANO WOLFGANG AMADEUS MONTEMAGNOW");
    // The sizes run from wide screens down to 640 by 480, which is smaller than the design window
    // at 96 dots per inch.
    for (const QSize &window : {QSize(1280, 720), QSize(1920, 1080), QSize(1366, 768),
                                QSize(1024, 768), QSize(792, 554), QSize(640, 480)}) {
        const QByteArray size
                = QByteArray::number(window.width()) + 'x' + QByteArray::number(window.height());
        QTest::newRow(size + ", short name") << window << QStringLiteral("Dora");
        QTest::newRow(size + ", Niccolò Pèrsico") << window << QStringLiteral("Niccolò Pèrsico");
        QTest::newRow(size + ", 40 characters") << window << forty;
        QTest::newRow(size + ", 40 characters in one word") << window << fortyInOne;
        QTest::newRow(size + ", a 60-character verdict in capitals") << window << capitals;
    }
}

// The verdict label keeps the design's place and, for a short verdict, its box and face; a long
// name makes it grow to show the whole verdict inside the window, above the captions under it,
// in a smaller face where the lines would not fit there.
void WindowTest::verdictShowsWhole()
{
    QFETCH(QSize, window);
    QFETCH(QString, name);
    GameWindow game;
    QVERIFY(game.start(name));
    QVERIFY(game.restoreTo(window));
    game.answer(QStringLiteral("8"));
    auto *verdict = game.control<QLabel>("lblMessage");
    // The fixed words add 8 characters before the name and 11 after it, so the 41 capitals from
    // the table give a verdict of 60 characters.
    const QString text = QStringLiteral("Esatto! ") + name + QStringLiteral(" sei forte!");
    QCOMPARE(verdict->text(), text);
    QCOMPARE(verdict->pos(), QPoint(px(1680), px(2040)));
    QVERIFY(verdict->width() >= px(6615));
    QVERIFY(verdict->height() >= px(615));
    const QFontMetrics metrics = verdict->fontMetrics();
    // Only a verdict that fits the design width on one line in the face shown has to keep the
    // design box and 24 points. Longer ones may grow or shrink, within the limits checked below.
    if (metrics.horizontalAdvance(text) <= px(6615)) {
        QCOMPARE(verdict->size(), QSize(px(6615), px(615)));
        QCOMPARE(verdict->font().pointSizeF(), 24.0);
    }
    QWidget *canvas = verdict->parentWidget();
    QVERIFY2(verdict->geometry().right() < canvas->width(),
             qPrintable(QStringLiteral("%1 in %2")
                                .arg(verdict->geometry().right())
                                .arg(canvas->width())));
    // Label6 heads the captions under the verdict, so a verdict that wraps onto more lines has to
    // end above it.
    QVERIFY(verdict->geometry().bottom() < game.control<QLabel>("Label6")->y());

    // Every glyph inside the label: the red ink of the text reaches no edge of it, as a cut
    // glyph does, and there is about as much of it as of the same text on one unbounded line.
    const auto ink = [](const QImage &image) {
        int count = 0;
        bool atEdge = false;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                // Counts clearly red pixels and leaves out the faintest smoothed edges. Ink in the
                // first or last column or in the bottom row sets atEdge.
                if (c.red() > 128 && c.green() < 100 && c.blue() < 100) {
                    ++count;
                    atEdge = atEdge || x == 0 || x == image.width() - 1 || y == image.height() - 1;
                }
            }
        }
        return std::pair{count, atEdge};
    };
    // On black, as the reference below.
    game.window->canvas()->setBackgroundColor(Qt::black);
    const QImage shown = verdict->grab().toImage();
    const auto [shownInk, touches] = ink(shown);
    QVERIFY(!touches);
    // The same text on one unbounded line, in the face shown, on the ground the grab shows: the
    // canvas's black, or on Windows the palette's window colour, which the glyphs' smoothed edges
    // mix with.
    QHash<QRgb, int> grounds;
    // Takes the commonest colour of the grab as its ground, since the glyphs cover far less of the
    // label than the space around them.
    for (int y = 0; y < shown.height(); ++y) {
        for (int x = 0; x < shown.width(); ++x)
            ++grounds[shown.pixel(x, y)];
    }
    QRgb ground = qRgb(0, 0, 0);
    for (auto it = grounds.cbegin(); it != grounds.cend(); ++it) {
        // value() returns 0 for a colour that is not in the table and inserts nothing, so the
        // search may start from black even if the grab has none, and the table stays unchanged
        // while it is walked.
        if (it.value() > grounds.value(ground))
            ground = it.key();
    }
    // Four spare pixels on each side keep glyphs that reach past their measured box from being cut
    // in the reference image.
    QImage whole(metrics.size(0, text) + QSize(8, 8), QImage::Format_RGB32);
    whole.fill(ground);
    {
        QPainter painter(&whole);
        painter.setFont(verdict->font());
        painter.setPen(QColor(255, 0, 0));
        // drawText with a point takes the baseline, not the top, hence the ascent added to the
        // margin.
        painter.drawText(QPoint(4, 4 + metrics.ascent()), text);
    }
    // Wrapping drops only spaces, which have no ink, so the count should match however many lines
    // are shown. With 1000 red pixels in the reference, 900 to 1100 pass, whereas losing one line
    // of two would fall far short.
    const int wholeInk = ink(whole).first;
    // No line is missing (the ways of drawing differ a little at the glyphs' edges).
    QVERIFY2(qAbs(shownInk - wholeInk) <= wholeInk / 10,
             qPrintable(QStringLiteral("%1 of %2").arg(shownInk).arg(wholeInk)));

    // The next question shows the design's empty box again, in the design face.
    game.next();
    QCOMPARE(verdict->geometry(), QRect(px(1680), px(2040), px(6615), px(615)));
    QCOMPARE(verdict->font().pointSizeF(), 24.0);
}

// Crosses six window sizes with five names, the last without any space to break at. The extra row
// per size pairs a 40-character name with a five-digit record, which makes lblpunti wider as well.
void WindowTest::recordLineKeepsClear_data()
{
    QTest::addColumn<QSize>("window");
    QTest::addColumn<QString>("holder");
    QTest::addColumn<QByteArray>("points");
    const QString names[] = {
            QStringLiteral("Anna Rossi"),
            QStringLiteral("Maria Sofia Lombardi Dore"),
            QStringLiteral("Francesca Benedetta Maria Sofia Lombardi"),
            QStringLiteral("Francesca Benedetta Maria Sofia Lombardi de Medici Tornabuo"),
            QStringLiteral("Mariavittorianiccolòpèrsicobonaventurarinaldeschi"),
    };
    for (const QSize &window : {QSize(1920, 1080), QSize(1366, 768), QSize(1280, 720),
                                QSize(1024, 700), QSize(792, 554), QSize(700, 600)}) {
        const QByteArray size
                = QByteArray::number(window.width()) + 'x' + QByteArray::number(window.height());
        for (const QString &name : names)
            QTest::newRow(size + ", " + QByteArray::number(name.size()) + " characters")
                    << window << name << QByteArray("4\r\n");
        QTest::newRow(size + ", 40 characters, five-digit record")
                << window << names[2] << QByteArray("32767\r\n");
    }
}

// The record line at any size: no two of its labels share a pixel of the window; while the
// holder's name fits, each stands at its design place in its design face; the texts are the
// files' own.
void WindowTest::recordLineKeepsClear()
{
    QFETCH(QSize, window);
    QFETCH(QString, holder);
    QFETCH(QByteArray, points);
    GameWindow game;
    // The name goes into the file in the system's 8-bit encoding with a line end, and the label is
    // expected to show the text with that line end still on it.
    const QByteArray nameBytes = holder.toLocal8Bit() + "\r\n";
    // Both record files have to be in place before start(), because the labels are checked against
    // their contents right after it.
    QVERIFY(RecordFiles::putBytes(game.platform.recordDir + QStringLiteral("/tavrec2.txt"),
                                  points));
    QVERIFY(RecordFiles::putBytes(game.platform.recordDir + QStringLiteral("/ntavrec2.txt"),
                                  nameBytes));
    QVERIFY(game.start());
    QVERIFY(game.restoreTo(window));

    auto *name = game.control<GameLabel>("lblnome");
    QCOMPARE(name->text(), holder + QStringLiteral("\r\n"));
    QCOMPARE(game.label("lblpunti"), QString::fromLatin1(points));
    QWidget *canvas = name->parentWidget();
    const QRect area = canvas->rect();
    const char *line[] = {"Label12", "lblnome", "Label13", "lblpunti"};
    for (int i = 0; i < 4; ++i) {
        for (int j = i + 1; j < 4; ++j) {
            // Geometries are clipped to the canvas first, so labels that meet only outside the
            // visible area do not count as overlapping. A label wholly outside gives an empty
            // rectangle, which intersects nothing.
            const QRect first = game.control(line[i])->geometry() & area;
            const QRect second = game.control(line[j])->geometry() & area;
            QVERIFY2(!first.intersects(second),
                     qPrintable(QStringLiteral("%1 %2 and %3 %4 overlap")
                                        .arg(QLatin1String(line[i]))
                                        .arg(QVariant(first).toString())
                                        .arg(QLatin1String(line[j]))
                                        .arg(QVariant(second).toString())));
        }
    }
    // The name's text fits its box in the face it shows.
    const QFontMetrics shown(name->font());
    // However long the name, its face never goes below 8 points. Where the whole text in the shown
    // face is wider than the box, it must either stand on more than one line or be smaller than
    // the 24-point design face.
    QVERIFY(name->font().pointSizeF() >= 8);
    if (name->fontMetrics().size(0, name->text()).width() + 2 > name->width())
        QVERIFY(name->height() > shown.lineSpacing() + 2 || name->font().pointSizeF() < 24);

    // The line stands at its design height, or higher by as much as a shorter window needs to
    // show one line of its face whole.
    const int top = game.control("Label12")->y();
    const int lineHeight = game.control<GameLabel>("Label13")->oneLineHeight();
    QCOMPARE(top, qMin(px(7560), area.height() - lineHeight));
    // The name starts at 3120 twips and Label13 at 8160, so at 96 dots per inch the name fits
    // while it is narrower than 544 - 208 = 336 pixels. Beyond that, Label13 and lblpunti may move
    // sideways, though not off the line's top.
    const bool fits = px(3120) + name->naturalSize().width() < px(8160);
    if (fits) {
        QCOMPARE(game.control("Label13")->pos(), QPoint(px(8160), top));
        QCOMPARE(game.control("lblpunti")->pos(), QPoint(px(10560), top));
        QCOMPARE(name->font().pointSizeF(), 24.0);
    }
    for (const char *label : {"Label13", "lblpunti"})
        QCOMPARE(game.control(label)->y(), top);
    // A name on one line, in whatever face, sits on the line's baseline; on more, it begins at
    // the line's top.
    if (name->height() < 2 * shown.lineSpacing())
        QCOMPARE(name->y() + shown.ascent(), top + QFontMetrics(name->designFont()).ascent());
    else
        QCOMPARE(name->y(), top);
}

void WindowTest::playerNameStaysInside_data()
{
    QTest::addColumn<QSize>("window");
    QTest::addColumn<QString>("player");
    // The 43-character phrase repeated five times is cut from 215 to 200 characters, and the
    // 20-character word repeated ten times gives 200 as well.
    const QString names[] = {
            QStringLiteral("Leo"),
            QString(QStringLiteral("Giovanni Battista Maria Lorenzo Tornabuoni ").repeated(5))
                    .left(200),
            QString(QStringLiteral("Mariavittorianiccolò").repeated(10)),
    };
    for (const QSize &window : {QSize(1920, 1080), QSize(1280, 720), QSize(792, 554)}) {
        const QByteArray size
                = QByteArray::number(window.width()) + 'x' + QByteArray::number(window.height());
        // Two names have the same length, so the tag also says whether there is a space in it;
        // otherwise those rows could not be told apart.
        for (const QString &name : names)
            QTest::newRow(size + ", " + QByteArray::number(name.size()) + " characters"
                          + (name.contains(u' ') ? "" : " in one word"))
                    << window << name;
    }
}

// The player's name under "Sfidante" shows whole inside the window, on more lines where one is
// too long for it, and covers no other control; a short name keeps its design place and face.
void WindowTest::playerNameStaysInside()
{
    QFETCH(QSize, window);
    QFETCH(QString, player);
    GameWindow game;
    QVERIFY(game.start(player));
    QVERIFY(game.restoreTo(window));

    auto *name = game.control<GameLabel>("lblnome1");
    QCOMPARE(name->text(), player);
    QWidget *canvas = name->parentWidget();
    QVERIFY2(canvas->rect().contains(name->geometry()),
             qPrintable(QVariant(name->geometry()).toString()));
    // Compares against the canvas's direct children, whose geometries share the name's
    // coordinates. Hidden and empty ones are passed over because they cover nothing on screen.
    for (auto *other : canvas->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        if (other == name || other->isHidden() || other->geometry().isEmpty())
            continue;
        QVERIFY2(!other->geometry().intersects(name->geometry()),
                 qPrintable(other->objectName() + QStringLiteral(" under the player's name")));
    }
    const int oneLine = name->oneLineHeight();
    // The room for one line runs from the label's left edge to the canvas's right edge. A name
    // that fits there must have exactly its natural size at the design place.
    if (name->naturalSize().width() <= canvas->width() - name->x()) {
        QCOMPARE(name->geometry(), QRect(QPoint(px(240), px(6480)), name->naturalSize()));
        QCOMPARE(name->font().pointSizeF(), 13.5);
    } else {
        // The text on lines as wide as the window leaves it.
        QVERIFY(name->height() > oneLine);
    }
}

// A verdict on screen when the window changes its size keeps showing whole.
void WindowTest::verdictFollowsTheWindowSize()
{
    GameWindow game;
    QVERIFY(game.start(QStringLiteral("Maria Vittoria Niccolò Pèrsico Bonaventu")));
    // The window is taken out of the maximized state first, so that the sizes set below can apply.
    // The system may apply them later, hence the QTRY checks that wait for each one.
    game.window->setWindowState(Qt::WindowNoState);
    game.window->resize(1920, 1080);
    QTRY_COMPARE(game.window->width(), 1920);
    game.answer(QStringLiteral("8"));
    auto *verdict = game.control<QLabel>("lblMessage");
    // At 1920 pixels wide this height is the measure for the narrower window.
    const int oneLine = verdict->height();
    for (const QSize &size : {QSize(792, 554), QSize(1920, 1080)}) {
        game.window->resize(size);
        QTRY_COMPARE(game.window->size(), size);
        QTRY_VERIFY(verdict->geometry().right() < verdict->parentWidget()->width());
        QVERIFY(verdict->width() > px(6615));
        // Compares two truth values: taller than before at 792 pixels, and not taller once back at
        // 1920. The second pass shows that the label also shrinks again and does not keep its
        // wrapped height.
        QCOMPARE(verdict->height() > oneLine, size.width() < 1000);
    }
}

// Each row pairs a focus and a state of cmdNext with the one effect that Enter must have; an empty
// focus means that no widget has it.
void WindowTest::enterKey_data()
{
    QTest::addColumn<QString>("focus");
    QTest::addColumn<bool>("nextEnabled");
    QTest::addColumn<QString>("outcome");
    QTest::newRow("box, next disabled: judged") << "txtAnswer" << false << "judged";
    QTest::newRow("box, next enabled: next question") << "txtAnswer" << true << "next";
    QTest::newRow("next button: next question") << "cmdNext" << true << "next";
    QTest::newRow("exit button, next enabled: exit") << "cmdExit" << true << "exit";
    QTest::newRow("exit button, next disabled: exit") << "cmdExit" << false << "exit";
    QTest::newRow("no focus, next enabled: next question") << "" << true << "next";
    QTest::newRow("no focus, next disabled: nothing") << "" << false << "nothing";
}

void WindowTest::enterKey()
{
    QFETCH(QString, focus);
    QFETCH(bool, nextEnabled);
    QFETCH(QString, outcome);
    GameWindow game;
    QVERIFY(game.start(QStringLiteral("Anna"), 1, 4));
    // Answering the first question is what enables cmdNext, so the rows with it disabled skip this
    // step.
    if (nextEnabled)
        game.answer(QStringLiteral("8"));
    // Taken after the answer above, which already counts towards the total and may have used
    // draws, so that only the effect of Enter is measured.
    const int judged = game.label("lblScore2").toInt();
    const int draws = game.platform.drawsTaken;
    QWidget *target = game.window.get();
    if (focus.isEmpty()) {
        QApplication::focusWidget()->clearFocus();
        QVERIFY(!QApplication::focusWidget());
    } else {
        target = game.control(focus.toLatin1().constData());
        target->setFocus();
        QCOMPARE(QApplication::focusWidget(), target);
    }
    // Without a focused widget the key goes to the window itself.
    QTest::keyClick(target, Qt::Key_Return);

    // The outcome is compared on all three counters, so an Enter that did two things at once would
    // fail. The comparison adds 1 when true, and a new question takes three draws.
    QCOMPARE(game.label("lblScore2").toInt(), judged + (outcome == QLatin1String("judged")));
    QCOMPARE(game.platform.drawsTaken, draws + (outcome == QLatin1String("next") ? 3 : 0));
    QCOMPARE(game.platform.endCodes.size(), outcome == QLatin1String("exit") ? 1 : 0);
}

// Minimizing replaces the caption seen at start-up, and the new one stays when the window is
// maximized again.
void WindowTest::minimizedCaption()
{
    GameWindow game;
    QVERIFY(game.start());
    game.window->setWindowState(Qt::WindowMinimized);
    QTRY_COMPARE(game.window->windowTitle(), QStringLiteral("Giocare con la tavola pitagorica"));
    game.window->setWindowState(Qt::WindowMaximized);
    QCOMPARE(game.window->windowTitle(), QStringLiteral("Giocare con la tavola pitagorica"));
}

void WindowTest::systemCloseEndsWithoutRecordCheck()
{
    GameWindow game;
    QVERIFY(game.start());
    game.answer(QStringLiteral("8"));
    // Closes the window directly instead of through cmdExit; the game still ends exactly once,
    // with code 0.
    game.window->close();
    QCOMPARE(game.platform.endCodes, QList<int>({0}));
    // Record 0, score 1, yet nothing stored and no congratulation.
    QFile score(game.platform.recordDir + QStringLiteral("/tavrec2.txt"));
    // Opening for reading fails if the file is missing, so the score file has to exist and be
    // empty.
    QVERIFY(score.open(QIODevice::ReadOnly));
    QCOMPARE(score.readAll(), QByteArray());
    // The list holds every box up to this point, so a congratulation on closing would raise the
    // count above two.
    QCOMPARE(game.platform.boxes.size(), 2);
}

// Supplies a main() that creates the QApplication before any test runs. The moc file is included
// below because the Q_OBJECT class is declared in this source file rather than in a header.
QTEST_MAIN(WindowTest)
#include "tst_window.moc"
