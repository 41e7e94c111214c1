/*
 * Turns one table of design data into the live controls of the game window, and makes its menu
 * bar. Each table row is converted from twips to pixels, created as a child of the canvas, dressed
 * by the function for its kind, and stored in the TavolaControls member that the row points to.
 * Tool tip, pointer and description are then applied alike to every kind. Last come the parts that
 * no row can express: the changing face of the next button and the line of labels that shows the
 * record. The window must exist first, since its resolution and pixel ratio set all measures.
 */
#include "app/tavolacontrols.h"

#include "app/answerbox.h"
#include "app/canvas.h"
#include "app/focusringstyle.h"
#include "app/gamelabel.h"
#include "app/gamemenubar.h"
#include "app/pictures.h"
#include "app/recordline.h"
#include "app/texts.h"

#include <QMainWindow>
#include <QMenuBar>
#include <QPainter>
#include <QToolButton>

#include <span>

namespace {

// Null stands for "no text" in the table and becomes an empty string, so a row such as lblNum1,
// which gives no text, can pass through the same code as the others.
QString text(const char16_t *s)
{
    return s ? QString::fromUtf16(s) : QString();
}

// The standard faces, with the free faces that stand in for them where they are missing.
enum class Face { Arial, ArialBlack, SansSerif, Times };

// Qt tries the families in the order listed, so the second name counts only where the first is not
// installed.
QFont face(Face which, qreal points, bool bold, bool italic)
{
    QFont font;
    switch (which) {
    case Face::Arial:
        font.setFamilies({QStringLiteral("Arial"), QStringLiteral("Liberation Sans")});
        break;
    case Face::ArialBlack:
        font.setFamilies({QStringLiteral("Arial Black"), QStringLiteral("Liberation Sans")});
        break;
    case Face::SansSerif:
        font.setFamilies(
                {QStringLiteral("Microsoft Sans Serif"), QStringLiteral("Liberation Sans")});
        break;
    case Face::Times:
        font.setFamilies({QStringLiteral("Times New Roman"), QStringLiteral("Liberation Serif")});
        break;
    }
    font.setPointSizeF(points);
    font.setWeight(which == Face::ArialBlack ? QFont::Black : bold ? QFont::Bold : QFont::Normal);
    font.setItalic(italic);
    return font;
}

// The pointer the verdict and the next button show: a small square in a square.
QCursor iconPointer()
{
    QPixmap pixmap(16, 16);
    // A new pixmap starts with undefined content, so it is cleared before drawing; otherwise the
    // rim outside the square could show stray pixels.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setPen(Qt::black);
    painter.setBrush(Qt::white);
    // With a one-pixel pen drawRect covers one pixel more than the size given: this square spans
    // pixels 1 to 14, the inner one 5 to 10. Both centre on the hot spot at 7, 7.
    painter.drawRect(1, 1, 13, 13);
    painter.setBrush(Qt::black);
    painter.drawRect(5, 5, 5, 5);
    // The painter lets go of the pixmap before the cursor copies it; a pixmap should not be copied
    // while it is still being painted on.
    painter.end();
    return QCursor(pixmap, 7, 7);
}

// One control of the window as designed. Exactly one of the four members is set; its kind
// decides which of the other fields count. Places are in twips; a label of no width sizes itself
// from its text.
struct Control
{
    // These are pointers to members, not to widgets: a row says which member of TavolaControls to
    // fill, so one constant table serves without any object at hand. The rows use designated
    // initializers, which must follow the order of the fields here; moving a field means
    // reordering the rows.
    GameLabel *TavolaControls::*label = nullptr;
    AnswerBox *TavolaControls::*box = nullptr;
    QLabel *TavolaControls::*picture = nullptr;
    QToolButton *TavolaControls::*button = nullptr;
    // Becomes the widget's object name, by which findChild can look it up.
    const char *name = nullptr;
    // A place left out of a row is 0: lblNum1 gives no top and so stands at the upper edge of the
    // canvas.
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    // A label's design text, a button's caption.
    const char16_t *text = nullptr;
    // Face and size apply where a row is silent: cmdNext sets only bold, so its caption is 8.25
    // point bold sans serif.
    Face face = Face::SansSerif;
    qreal points = 8.25;
    bool bold = false;
    bool italic = false;
    // A label's text, the box's text; black where none is given.
    QColor foreground = QColor();
    // The box's and the buttons' ground; a label without one is clear.
    QColor background = QColor();
    // Border, centring and autoSize are read for labels only; setting them on a box, picture or
    // button row has no effect.
    bool border = false;
    bool centred = false;
    bool autoSize = false;
    // A label that widens and wraps for a long text.
    bool growing = false;
    // Read for every kind of control, as are the tool tip and the description.
    bool iconPointer = false;
    // The picture shown, a button's face.
    const char *image = nullptr;
    const char16_t *toolTip = nullptr;
    // What a screen reader says of the control, beside its text.
    const char16_t *description = nullptr;
};

// The window's controls as designed, in the design's order, which is the order of Tab too.
std::span<const Control> designControls()
{
    using C = TavolaControls;
    // The table below is a static local, built on the first call and kept until the program ends,
    // which is why a span over it may be returned. These colours are read only during that first
    // build.
    const QColor yellow(255, 255, 0);
    const QColor blue(0, 0, 255);
    const QColor red(255, 0, 0);
    const QColor cyan(0, 255, 255);
    const QColor green(0, 192, 0);
    // One row a control, as its properties read.
    // clang-format off
    static const Control controls[] = {
        {.label = &C::lblNum1, .name = "lblNum1", .left = 840, .face = Face::Arial, .points = 48,
         .bold = true, .foreground = blue, .background = yellow, .border = true, .centred = true,
         .autoSize = true, .description = Texts::firstFactorDescription},
        {.label = &C::Label2, .name = "Label2", .left = 2400, .width = 615, .height = 975,
         .text = Texts::times, .face = Face::Arial, .points = 48, .foreground = yellow,
         .centred = true},
        {.label = &C::lblNum2, .name = "lblNum2", .left = 4155, .face = Face::Arial, .points = 48,
         .bold = true, .foreground = blue, .background = yellow, .border = true, .centred = true,
         .autoSize = true, .description = Texts::secondFactorDescription},
        {.label = &C::Label4, .name = "Label4", .left = 5880, .width = 615, .height = 975,
         .text = Texts::equals, .face = Face::Arial, .points = 48, .bold = true,
         .foreground = yellow, .centred = true},
        {.box = &C::txtAnswer, .name = "txtAnswer", .left = 8160, .width = 2775, .height = 1200,
         .face = Face::Arial, .points = 48, .bold = true, .foreground = blue,
         .background = QColor(255, 255, 128), .toolTip = Texts::answerTip,
         .description = Texts::answerDescription},
        {.label = &C::Label11, .name = "Label11", .top = 1320, .text = Texts::timeLeft,
         .points = 9.75, .foreground = yellow, .autoSize = true},
        {.picture = &C::Image1, .name = "Image1", .left = 480, .top = 1680, .width = 480,
         .height = 480, .image = "stopwatch", .toolTip = Texts::stopwatchTip},
        {.label = &C::lblMessage, .name = "lblMessage", .left = 1680, .top = 2040, .width = 6615,
         .height = 615, .points = 24, .bold = true, .italic = true, .foreground = red,
         .centred = true, .growing = true, .iconPointer = true,
         .description = Texts::verdictDescription},
        {.label = &C::lblconto, .name = "lblconto", .top = 2280, .width = 1575, .height = 495,
         .text = Texts::clockDesign, .face = Face::ArialBlack, .points = 12, .bold = true,
         .foreground = yellow, .border = true, .description = Texts::clockDescription},
        {.label = &C::Label6, .name = "Label6", .left = 240, .top = 3360,
         .text = Texts::rightAnswers, .points = 18, .foreground = green, .border = true,
         .centred = true, .autoSize = true},
        {.label = &C::Label1, .name = "Label1", .left = 3840, .top = 3360,
         .text = Texts::wrongAnswers, .points = 18, .foreground = red, .border = true,
         .autoSize = true},
        {.label = &C::Label3, .name = "Label3", .left = 7440, .top = 3360,
         .text = Texts::totalAnswers, .points = 18, .foreground = blue, .border = true,
         .autoSize = true},
        {.label = &C::lblScore, .name = "lblScore", .left = 1080, .top = 4080, .text = Texts::zero,
         .face = Face::Times, .points = 36, .bold = true, .border = true, .centred = true,
         .autoSize = true, .toolTip = Texts::scoreTip, .description = Texts::rightCountDescription},
        {.label = &C::lblScore1, .name = "lblScore1", .left = 4830, .top = 4080,
         .text = Texts::zero, .face = Face::Times, .points = 36, .bold = true, .foreground = red,
         .border = true, .centred = true, .autoSize = true,
         .description = Texts::wrongCountDescription},
        {.label = &C::lblScore2, .name = "lblScore2", .left = 8310, .top = 4080,
         .text = Texts::zero, .face = Face::Times, .points = 36, .bold = true, .foreground = blue,
         .border = true, .centred = true, .autoSize = true,
         .description = Texts::totalCountDescription},
        {.button = &C::cmdNext, .name = "cmdNext", .left = 4200, .top = 5280, .width = 1815,
         .height = 1095, .text = Texts::nextCaption, .bold = true,
         .background = QColor(0, 192, 192), .iconPointer = true, .image = "next_smile",
         .toolTip = Texts::nextTip, .description = Texts::nextDescription},
        {.button = &C::cmdExit, .name = "cmdExit", .left = 7680, .top = 5280, .width = 2055,
         .height = 1095, .text = Texts::exitCaption, .bold = true,
         .background = QColor(192, 0, 192), .image = "exit_noentry", .toolTip = Texts::exitTip,
         .description = Texts::exitDescription},
        {.label = &C::Label14, .name = "Label14", .left = 600, .top = 5520,
         .text = Texts::challenger, .points = 13.5, .foreground = cyan, .border = true,
         .centred = true, .autoSize = true},
        {.label = &C::lblnome1, .name = "lblnome1", .left = 240, .top = 6480, .points = 13.5,
         .bold = true, .foreground = cyan, .border = true, .autoSize = true, .growing = true,
         .description = Texts::playerDescription},
        {.label = &C::Label12, .name = "Label12", .left = 120, .top = 7560, .width = 2775,
         .height = 615, .text = Texts::recordIs, .points = 24, .foreground = yellow},
        {.label = &C::lblnome, .name = "lblnome", .left = 3120, .top = 7560,
         .text = Texts::recordNameDesign, .points = 24, .bold = true, .foreground = yellow,
         .autoSize = true, .description = Texts::recordNameDescription},
        {.label = &C::Label13, .name = "Label13", .left = 8160, .top = 7560,
         .text = Texts::withPoints, .points = 24, .foreground = yellow, .autoSize = true},
        {.label = &C::lblpunti, .name = "lblpunti", .left = 10560, .top = 7560,
         .text = Texts::zero, .points = 24, .foreground = yellow, .autoSize = true,
         .description = Texts::recordPointsDescription},
    };
    // clang-format on
    return controls;
}

// The window's measures: twips to its pixels, and its pictures at its pixel ratio.
struct Scale
{
    // Horizontal and vertical resolution are kept apart, as a screen may report different values
    // for the two.
    qreal dpiX;
    qreal dpiY;
    qreal ratio;

    // A twip is 1/1440 inch. A left of 840 gives 56 pixels at 96 dpi and 70 at 120 dpi.
    int x(int twips) const { return qRound(twips * dpiX / 1440.0); }
    int y(int twips) const { return qRound(twips * dpiY / 1440.0); }
    // Position and size are each rounded on their own. At 96 dpi cmdNext lands at 280, 352 and
    // measures 121 by 73.
    QRect place(const Control &row) const
    {
        return QRect(x(row.left), y(row.top), x(row.width), y(row.height));
    }
    QPixmap face(const QString &name) const { return picture(name, faceSize, ratio); }

    // Shared by the pictures loaded for the next and exit buttons and by the icon size set on
    // them, so the two agree.
    static constexpr QSize faceSize{32, 32};
};

// The canvas becomes the parent and so owns the widget; nothing here deletes it. Qt's default Tab
// order follows creation, so the order of the rows matters.
template<typename Widget>
Widget *create(QWidget *canvas, const Control &row)
{
    auto *widget = new Widget(canvas);
    widget->setObjectName(QLatin1String(row.name));
    return widget;
}

QFont face(const Control &row)
{
    return face(row.face, row.points, row.bold, row.italic);
}

// Handles fixed and self-sizing labels alike. In the table a label gives either a width or
// autoSize, not both.
QWidget *dressLabel(GameLabel *label, const Control &row, const Scale &scale)
{
    label->setFont(face(row));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText,
                     row.foreground.isValid() ? row.foreground : QColor(Qt::black));
    // An invalid colour means no ground was given: the label is then left unfilled and the canvas
    // shows through it. The palette colour alone would not be painted without the auto-fill.
    if (row.background.isValid()) {
        palette.setColor(QPalette::Window, row.background);
        label->setAutoFillBackground(true);
    }
    label->setPalette(palette);
    label->setBorder(row.border);
    label->setAlignment(row.centred ? Qt::AlignHCenter | Qt::AlignTop
                                    : Qt::AlignLeft | Qt::AlignTop);
    // Position is set apart from size because a self-sizing label has only a position; giving it
    // the row's size would shrink it to 0 by 0.
    label->move(scale.x(row.left), scale.y(row.top));
    if (row.width > 0)
        label->resize(scale.x(row.width), scale.y(row.height));
    label->setText(text(row.text));
    label->setAutoSize(row.autoSize);
    // A long name would cut the verdict at both ends, or run off the window.
    if (row.growing)
        label->setGrowing(true);
    return label;
}

QWidget *dressBox(AnswerBox *box, const Control &row, const Scale &scale)
{
    // QWidget::setStyle does not take ownership, so how long the style lives depends on what
    // FocusRingStyle does with the widget passed to it. The buttons do the same.
    box->setStyle(new FocusRingStyle(box));
    box->setGeometry(scale.place(row));
    box->setFont(face(row));
    // Counts characters of any kind: 1000 fits, a fifth character does not.
    box->setMaxLength(4);
    QPalette palette = box->palette();
    // Base and Text are the roles for entry fields, where labels use Window and WindowText. Both
    // colours are taken unchecked, without the labels' fallback to black, so a box row must give
    // them.
    palette.setColor(QPalette::Base, row.background);
    palette.setColor(QPalette::Text, row.foreground);
    box->setPalette(palette);
    // Labels and buttons are named by their text; the box has none of its own.
    box->setAccessibleName(text(Texts::answerName));
    return box;
}

QWidget *dressPicture(QLabel *label, const Control &row, const Scale &scale)
{
    // The geometry comes first because the next step asks for a picture of the label's size: for
    // Image1, 480 twips square, that is 32 by 32 pixels at 96 dpi.
    label->setGeometry(scale.place(row));
    label->setPixmap(picture(QLatin1String(row.image), label->size(), scale.ratio));
    return label;
}

QWidget *dressButton(QToolButton *button, const Control &row, const Scale &scale)
{
    button->setStyle(new FocusRingStyle(button));
    button->setGeometry(scale.place(row));
    // The ampersand in a caption is not shown as such; it makes the next letter the shortcut, so
    // "E&xit" answers to Alt+X.
    button->setText(text(row.text));
    // A tool button shows only its icon by default; without this the caption would not be seen.
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    // A tool button by default takes focus from Tab but not from a click; StrongFocus allows both.
    button->setFocusPolicy(Qt::StrongFocus);
    button->setFont(face(row));
    button->setIconSize(Scale::faceSize);
    QPalette palette = button->palette();
    palette.setColor(QPalette::Button, row.background);
    button->setPalette(palette);
    button->setIcon(QIcon(scale.face(QLatin1String(row.image))));
    return button;
}

} // namespace

void TavolaControls::buildMenu(QMainWindow *window)
{
    // The window takes ownership of the bar, and menuBar() then returns this same object.
    window->setMenuBar(new GameMenuBar(window));
    QMenuBar *bar = window->menuBar();
    // Three entries that only tell, then the new game.
    QMenu *table = bar->addMenu(text(Texts::tableMenu));
    table->setObjectName(QStringLiteral("mnuTabellina"));
    table->addAction(text(Texts::instructionsMenu))->setObjectName(QStringLiteral("mnuIstruzioni"));
    bar->addAction(text(Texts::timeMenu))->setObjectName(QStringLiteral("mnuTempo"));
    bar->addAction(text(Texts::recordMenu))->setObjectName(QStringLiteral("mnuRecord"));
    // The one entry kept in a member, so that the window can reach it after the menu is built. The
    // others get no handler here and are found only by object name.
    Next = bar->addAction(text(Texts::newGameMenu));
    Next->setObjectName(QStringLiteral("Next"));
}

void TavolaControls::buildControls(QMainWindow *window)
{
    // Meant to run once for a window: there is no test for earlier controls, and a second call
    // would replace the canvas and redirect every member. WarmUp::start takes a non-null m_canvas
    // as the sign that the controls stand, though it is set before the first of them is made.
    m_canvas = new Canvas(window);
    m_canvas->setObjectName(QStringLiteral("canvas"));
    window->setCentralWidget(m_canvas);

    // Measured once, at build time; controls already placed are not rescaled here if the
    // resolution changes later. The casts are needed because braces refuse an implicit change from
    // int to qreal.
    const Scale scale{qreal(window->logicalDpiX()), qreal(window->logicalDpiY()),
                      window->devicePixelRatioF()};
    for (const Control &row : designControls()) {
        // Holds the new control as a plain QWidget, whatever its kind, for the steps common to all
        // after the branches.
        QWidget *made = nullptr;
        // The member named by the row is assigned first, and the same pointer then goes to the
        // dressing function. The last branch takes a button for granted, so a row with none of the
        // four members set would go through a null member pointer.
        if (row.label)
            made = dressLabel(this->*row.label = create<GameLabel>(m_canvas, row), row, scale);
        else if (row.box)
            made = dressBox(this->*row.box = create<AnswerBox>(m_canvas, row), row, scale);
        else if (row.picture)
            made = dressPicture(this->*row.picture = create<QLabel>(m_canvas, row), row, scale);
        else
            made = dressButton(this->*row.button = create<QToolButton>(m_canvas, row), row, scale);
        // Null means the row has none, and the widget keeps its default. The answer box's
        // description is a blank, not null, so it is set.
        if (row.toolTip)
            made->setToolTip(text(row.toolTip));
        if (row.iconPointer)
            made->setCursor(iconPointer());
        if (row.description)
            made->setAccessibleDescription(text(row.description));
    }

    // The next button smiles while it waits, laughs while pressed and goes neutral while it is
    // out of play, as at the start.
    QIcon nextIcon = cmdNext->icon();
    // Without a picture for the disabled state Qt would make a greyed copy of the normal one.
    nextIcon.addPixmap(scale.face(QStringLiteral("next_neutral")), QIcon::Disabled);
    const QIcon laughIcon(scale.face(QStringLiteral("next_laugh")));
    // QIcon is a value, so the button's own copy did not change when the neutral face was added;
    // the completed icon has to be set again.
    cmdNext->setIcon(nextIcon);
    // Leaves the button disabled once built, so it shows the neutral face until other code enables
    // it.
    cmdNext->setEnabled(false);
    // A local copy lets the handlers capture the button itself rather than this object. As the
    // button is also the connections' context, they end with it.
    QToolButton *next = cmdNext;
    QObject::connect(next, &QToolButton::pressed, next,
                     [next, laughIcon] { next->setIcon(laughIcon); });
    // The captured icon holds both the smiling and the neutral face, so disabling the button after
    // a press still works. Qt also emits released when the held pointer slides off the button, so
    // the laugh does not stay behind.
    QObject::connect(next, &QToolButton::released, next,
                     [next, nextIcon] { next->setIcon(nextIcon); });

    // A long name moves what follows it on the line, rather than being drawn over it.
    new RecordLine(Label12, lblnome, Label13, lblpunti);
}
