#include "app/tavola.h"

#include "app/answerbox.h"
#include "app/canvas.h"
#include "app/gamelabel.h"
#include "app/questionlogic.h"
#include "app/spoken.h"
#include "rules/numbers.h"

#include <QLayout>
#include <QToolButton>

void Tavola::NewQuestion()
{
    // The draws keep their order; what is shown follows them. The focus moves to the answer box
    // first, with the question already in what a screen reader reads of it: emptying the box
    // while another control has the focus makes the screen reader take the box as focused
    // already, and it would then keep quiet about it.
    // The shade comes from the generator as the last question left it, before the reseed.
    m_state.bandShade = scaledDraw(m_platform.nextRandom(), 15);
    m_platform.reseed();
    const qint16 firstFactor = 2;
    qint16 secondFactor = scaledDraw(m_platform.nextRandom(), 10);
    const qint16 replacementDraw = scaledDraw(m_platform.nextRandom(), 100);
    // A 0 would come up as often as any digit; mostly it gives way to another one.
    if (secondFactor == 0)
        secondFactor = zeroReplacement(replacementDraw);
    // The record line with the first question of each game.
    const QString record = std::exchange(m_recordUntold, false)
            ? spokenRecord(lblnome->text(), lblpunti->text())
            : QString();
    tellQuestion(spokenQuestion(firstFactor, secondFactor), record);
    // The box takes the focus before the button it leaves is disabled: Qt would pass the focus
    // on to Exit for a moment.
    txtAnswer->setFocus();
    txtAnswer->setText(QString());
    lblMessage->setText(QString());
    lblNum1->setText(formatPlain(firstFactor));
    lblNum2->setText(formatPlain(secondFactor));
    m_state.expectedProduct = checkedMul16(secondFactor, firstFactor);
    cmdNext->setEnabled(false);
    paintBands();
    txtAnswer->setFocus();
}

void Tavola::paintBands()
{
    // The bands follow the window's size at this moment, even if its layout has not caught up.
    if (layout())
        layout()->activate();
    const QSize area = m_canvas->deviceSize();
    const double twipsPerPixel = 1440.0 / logicalDpiX();
    // The window's outer width in twips, used as a right edge in pixels: far past the edge, so
    // every band spans the whole width.
    const int rightEdge = qRound(frameGeometry().width() * twipsPerPixel);
    QList<Canvas::Fill> bands;
    bands.reserve(bandCount);
    for (int band = 0; band < bandCount; ++band)
        bands.append({bandRect(band, area.height(), qMax(rightEdge, area.width())),
                      bandColor(m_state.bandShade, band)});
    m_canvas->fill(bands);
}
