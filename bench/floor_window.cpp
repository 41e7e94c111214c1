// The least a Qt 6 Widgets program does to show what the game shows, and nothing of the game: an
// input box, a message box, then a maximized window whose central widget paints 256 bands
// straight in its paint event (one fill each), a text box with a steady caret and a label that
// changes every second. Return turns the background black; the next Return paints new bands.
// Its figures are the floor the game's own are set against.

#include "bench/floorbands.h"

#include <QApplication>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMessageBox>
#include <QPainter>
#include <QRandomGenerator>
#include <QTimer>

namespace {

class Bands : public QWidget
{
public:
    Bands() { setAttribute(Qt::WA_OpaquePaintEvent); }

    void toggle()
    {
        m_black = !m_black;
        if (!m_black)
            m_shade = QRandomGenerator::global()->bounded(15);
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override { paintFloorBands(this, m_black, m_shade); }

private:
    bool m_black = false;
    int m_shade = 3;
};

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    // The game's style and steady caret, so that both draw and wait alike.
    QApplication::setStyle(QStringLiteral("Fusion"));
    QApplication::setCursorFlashTime(0);

    QInputDialog prompt;
    prompt.setWindowTitle(QStringLiteral("Floor"));
    prompt.setLabelText(QStringLiteral("Come ti chiami?"));
    prompt.exec();

    QMessageBox greeting;
    greeting.setWindowTitle(QStringLiteral("Floor"));
    greeting.setText(QStringLiteral("Ciao"));
    greeting.exec();

    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Floor window"));
    auto *bands = new Bands;
    window.setCentralWidget(bands);
    auto *label = new QLabel(QStringLiteral("00:05:00"), bands);
    auto *answer = new QLineEdit(bands);
    answer->move(0, 40);
    answer->setFocus();
    QObject::connect(answer, &QLineEdit::returnPressed, bands, [bands, answer] {
        bands->toggle();
        answer->clear();
    });
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    int ticks = 0;
    QObject::connect(&timer, &QTimer::timeout, label, [&] {
        label->setText(QString::number(++ticks));
        label->adjustSize();
    });
    timer.start(1000);
    window.showMaximized();
    return QApplication::exec();
}
