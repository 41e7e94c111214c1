// A game label draws its text itself, from a layout it keeps, so that a repaint does not shape the
// text again. What it draws must be what Qt draws for the same text: QLabel's own painting for a
// label on one line, and the painter's drawText line by line for a wrapped one.

#include "app/gamelabel.h"

#include <QPainter>
#include <QTest>

// Compares a GameLabel pixel for pixel with a reference that Qt paints. Each test puts the two on
// grounds of the same colour, one above the other in one window, gives them the same font, colours
// and geometry, and grabs both once the window is exposed. The reference takes its geometry from
// the game label after that has settled its size, so what is compared is the drawing and not the
// choice of size.
class GameLabelTest : public QObject
{
    Q_OBJECT

private slots:
    void likeQLabel_data();
    void likeQLabel();
    void repaintedAfterChange();
    void wrappedLikeDrawText();
};

namespace {

// A parent of a colour of its own, as the canvas is under the game's clear labels.
QWidget *ground(QWidget *owner, const QColor &colour, QSize size)
{
    auto *widget = new QWidget(owner);
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, colour);
    widget->setPalette(palette);
    // A plain child widget doesn't paint its palette's window colour unless this is set, and the
    // ground would not be black.
    widget->setAutoFillBackground(true);
    // Every ground starts in the window's corner, so a test that needs a second one must move it
    // below the first.
    widget->setGeometry(QRect(QPoint(0, 0), size));
    return widget;
}

void dress(QLabel *label, const QFont &font, const QColor &text, const QColor &background,
           Qt::Alignment alignment)
{
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, text);
    // An invalid colour stands for a clear label: nothing is filled and the ground shows through.
    if (background.isValid()) {
        palette.setColor(QPalette::Window, background);
        label->setAutoFillBackground(true);
    }
    label->setPalette(palette);
    // The top alignment is added for both labels because QLabel centres its text vertically by
    // default.
    label->setAlignment(alignment | Qt::AlignTop);
}

QImage pixels(QWidget *parent, QWidget *child)
{
    // The parent is grabbed and cut to the child's rectangle, so that the ground under a clear
    // label is in the picture. RGB32 has no alpha, so only visible colour counts in a comparison.
    return parent->grab(child->geometry()).toImage().convertToFormat(QImage::Format_RGB32);
}

void drawBorder(QImage &image, const QColor &colour)
{
    QPainter painter(&image);
    painter.setPen(colour);
    // A rectangle drawn with a pen one pixel wide covers one column and one row more than its
    // size. In an image of 40 by 60 the adjusted 39 by 59 reaches columns 0 to 39 and rows 0 to
    // 59, right to the edge.
    painter.drawRect(image.rect().adjusted(0, 0, -1, -1));
}

// The lines of a wrapped label as the painter draws them one under the other.
class Lines : public QWidget
{
public:
    Lines(QWidget *parent, QStringList lines) : QWidget(parent), m_lines(std::move(lines)) { }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setPen(palette().color(QPalette::WindowText));
        painter.setFont(font());
        const QRect box = contentsRect();
        // Each line gets a box one line spacing high and starts that much below the last: with a
        // spacing of 40 the tops are 0, 40, 80. A wrapped game label must step by the same amount.
        const int lineHeight = fontMetrics().lineSpacing();
        int top = box.top();
        for (const QString &line : m_lines) {
            painter.drawText(QRect(box.left(), top, box.width(), lineHeight),
                             Qt::AlignHCenter | Qt::AlignTop, line);
            top += lineHeight;
        }
    }

private:
    QStringList m_lines;
};

} // namespace

void GameLabelTest::likeQLabel_data()
{
    QTest::addColumn<QFont>("font");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("centred");
    QTest::addColumn<bool>("border");
    QTest::addColumn<bool>("autoSize");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QColor>("background");
    QTest::addColumn<int>("margin");

    QFont factor(QStringLiteral("Sans Serif"), 48, QFont::Bold);
    QFont verdict(QStringLiteral("Sans Serif"), 24, QFont::Bold, true);
    QFont counter(QStringLiteral("Serif"), 36, QFont::Bold);
    QFont small(QStringLiteral("Sans Serif"), 9);
    const QColor yellow(255, 255, 0);
    const QColor none;

    // Rows that size themselves pass an empty QSize(), which is invalid, so the test does not
    // resize the label. The others give a fixed size, and a background of none leaves the label
    // clear.
    QTest::newRow("factor, centred on its own ground, bordered")
            << factor << "7" << true << true << true << QSize() << yellow << 0;
    QTest::newRow("two digits, centred, bordered")
            << factor << "14" << true << true << true << QSize() << yellow << 0;
    QTest::newRow("verdict, centred in a wide label")
            << verdict << QString::fromUtf8("Sbagliato!! 14") << true << false << false
            << QSize(441, 41) << none << 0;
    QTest::newRow("counter, centred, bordered, clear")
            << counter << "12" << true << true << true << QSize() << none << 0;
    QTest::newRow("left, bordered, clear")
            << small << "Risposte esatte" << false << true << true << QSize() << none << 0;
    // Spaces at the start, doubled inside and at the end all take up width, so dropping one would
    // move the text.
    QTest::newRow("left, spaces inside and at the end")
            << small << QString::fromUtf8(" Il record  è di ") << false << false << false
            << QSize(200, 30) << none << 0;
    QTest::newRow("centred, spaces at both ends")
            << verdict << "  Esatto!  " << true << false << false << QSize(300, 41) << none << 0;
    QTest::newRow("ampersand") << small << "Anna & Bea" << false << true << true << QSize() << none
                               << 0;
    // The text is wider than the space left for it, so these rows compare where it starts and
    // where it is cut off, first without and then with border and margin.
    QTest::newRow("wider than its label, left") << verdict << "Bartolomeo Massimiliano" << false
                                                << false << false << QSize(120, 20) << none << 0;
    QTest::newRow("wider than its label, centred, bordered")
            << verdict << "Bartolomeo Massimiliano" << true << true << false << QSize(120, 50)
            << yellow << 0;
    QTest::newRow("wider than its label, inside a margin, left")
            << verdict << "Bartolomeo Massimiliano" << false << false << false << QSize(160, 60)
            << none << 8;
    QTest::newRow("wider than its label, inside a margin, centred, bordered")
            << verdict << "Bartolomeo Massimiliano" << true << true << false << QSize(160, 60)
            << yellow << 5;
    // With no text there is still the yellow ground and the border to compare, hence a fixed size.
    QTest::newRow("empty") << factor << QString() << true << true << false << QSize(40, 60)
                           << yellow << 0;
}

void GameLabelTest::likeQLabel()
{
    QFETCH(QFont, font);
    QFETCH(QString, text);
    QFETCH(bool, centred);
    QFETCH(bool, border);
    QFETCH(bool, autoSize);
    QFETCH(QSize, size);
    QFETCH(QColor, background);
    QFETCH(int, margin);

    QWidget window;
    window.resize(1000, 400);
    const QColor blue(0, 0, 255);
    const Qt::Alignment alignment = centred ? Qt::AlignHCenter : Qt::AlignLeft;

    QWidget *gameGround = ground(&window, Qt::black, {1000, 200});
    auto *game = new GameLabel(gameGround);
    dress(game, font, blue, background, alignment);
    game->setMargin(margin);
    game->move(10, 10);
    if (size.isValid())
        game->resize(size);
    game->setBorder(border);
    game->setText(text);
    // Comes after text, font, margin and border, which all bear on the size, and before the
    // geometry is copied to the QLabel.
    game->setAutoSize(autoSize);

    QWidget *qtGround = ground(&window, Qt::black, {1000, 200});
    qtGround->move(0, 200);
    auto *qt = new QLabel(qtGround);
    dress(qt, font, blue, background, alignment);
    // By default QLabel guesses whether a text is rich text; the reference must take it as it
    // stands.
    qt->setTextFormat(Qt::PlainText);
    qt->setMargin(margin);
    // The QLabel gets no border of its own, only the pixel of room on each side that the border
    // takes, so that its text lies in the same place. drawBorder() adds the lines to the grabbed
    // picture.
    qt->setContentsMargins(border ? QMargins(1, 1, 1, 1) : QMargins());
    qt->setGeometry(game->geometry());
    qt->setText(text);

    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    QImage expected = pixels(qtGround, qt);
    if (border)
        drawBorder(expected, blue);
    const QImage painted = pixels(gameGround, game);
    // Sizes are compared first, so that a difference in size is reported as such and not as
    // different pixels.
    QCOMPARE(painted.size(), expected.size());
    QVERIFY2(painted == expected, qPrintable(QStringLiteral("%1 differs from QLabel").arg(text)));
    // Although the label draws its text itself, text() must still return what was set.
    QCOMPARE(game->text(), text);
}

// The kept layout follows the text, the font and the size: a repaint after a change shows the
// change, as QLabel would.
void GameLabelTest::repaintedAfterChange()
{
    QWidget window;
    window.resize(600, 200);
    QWidget *gameGround = ground(&window, Qt::black, {600, 100});
    auto *game = new GameLabel(gameGround);
    QWidget *qtGround = ground(&window, Qt::black, {600, 100});
    qtGround->move(0, 100);
    auto *qt = new QLabel(qtGround);
    // The cast gives both list entries the same type, which a braced list in a range-for needs.
    for (QLabel *label : {static_cast<QLabel *>(game), qt}) {
        dress(label, QFont(QStringLiteral("Sans Serif"), 24, QFont::Bold, true), Qt::red, {},
              Qt::AlignHCenter);
        label->setGeometry(10, 10, 400, 41);
        label->setText(QStringLiteral("Esatto! Anna"));
    }
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Also makes the game label paint once before the first change, so that there is a kept layout
    // that could be out of date.
    QCOMPARE(pixels(gameGround, game), pixels(qtGround, qt));

    // The changes add up: each call starts from the state the earlier ones left, and both labels
    // must still agree after it.
    const auto both = [&](const auto &change) {
        change(game);
        change(qt);
        QCOMPARE(pixels(gameGround, game), pixels(qtGround, qt));
    };
    both([](QLabel *label) { label->setText(QStringLiteral("Sbagliato!! 6")); });
    both([](QLabel *label) { label->setFont(QFont(QStringLiteral("Serif"), 18)); });
    // The text is still centred here, so going from 400 to 250 pixels moves it 75 to the left,
    // though neither text nor font has changed.
    both([](QLabel *label) { label->resize(250, 41); });
    both([](QLabel *label) { label->setAlignment(Qt::AlignLeft | Qt::AlignTop); });
    // A new colour leaves the shape of the text alone but must show in the next repaint.
    both([](QLabel *label) {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, Qt::green);
        label->setPalette(palette);
    });
    both([](QLabel *label) { label->setEnabled(false); });
}

// A verdict too long for the window's width goes onto more lines, centred one under the other.
void GameLabelTest::wrappedLikeDrawText()
{
    const QFont font(QStringLiteral("Sans Serif"), 24, QFont::Bold, true);
    // A name that fits on no line with the rest, so that the lines break around it.
    const QString name(12, u'W');
    // The label gets both lines joined by one space, and that space, between the two names, is
    // where it must break.
    const QStringList lines{QStringLiteral("Esatto! ") + name,
                            name + QStringLiteral(" sei forte!")};
    const QFontMetrics metrics(font);
    // The lines leave room for the slanted face's overhang.
    const int room = qMax(metrics.horizontalAdvance(lines[0]), metrics.horizontalAdvance(lines[1]))
            + qMax(0, -metrics.minRightBearing()) + 4;

    QWidget window;
    window.resize(room, 400);
    QWidget *gameGround = ground(&window, Qt::black, {room, 200});
    auto *game = new GameLabel(gameGround);
    dress(game, font, Qt::red, {}, Qt::AlignHCenter);
    // Starts at half the window's width, too narrow for the longer line, so the label has to grow
    // before it wraps.
    game->setGeometry(0, 10, room / 2, 41);
    game->setGrowing(true);
    game->setText(lines.join(u' '));
    // Two lines, no more and no fewer, before the pixels are compared.
    QCOMPARE(game->height(), 2 * game->fontMetrics().lineSpacing());

    QWidget *qtGround = ground(&window, Qt::black, {room, 200});
    qtGround->move(0, 200);
    auto *reference = new Lines(qtGround, lines);
    reference->setFont(font);
    QPalette palette = reference->palette();
    palette.setColor(QPalette::WindowText, Qt::red);
    reference->setPalette(palette);
    // Copied only now, since setText() on a growing label has changed its geometry.
    reference->setGeometry(game->geometry());

    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(pixels(gameGround, game), pixels(qtGround, reference));
}

QTEST_MAIN(GameLabelTest)
#include "tst_gamelabel.moc"
