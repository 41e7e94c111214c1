// The least a Qt Widgets program does to go through the game's start: an input box, a message box,
// then a maximized window that waits for typing in a text box, its cursor blinking, while a
// one-second timer changes a label. Nothing of the game is in it, so its start, memory and idle
// CPU are the floor the game's own figures are set against.

#include <QApplication>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    // The game's style, so that both draw the same boxes.
    QApplication::setStyle(QStringLiteral("Fusion"));

    QInputDialog prompt;
    prompt.setWindowTitle(QStringLiteral("Floor"));
    prompt.setLabelText(QStringLiteral("Come ti chiami?"));
    prompt.exec();

    QMessageBox greeting;
    greeting.setWindowTitle(QStringLiteral("Floor"));
    greeting.setText(QStringLiteral("Ciao"));
    greeting.exec();

    QWidget window;
    window.setWindowTitle(QStringLiteral("Floor window"));
    QLabel label(QStringLiteral("00:05:00"), &window);
    QLineEdit answer(&window);
    answer.move(0, 40);
    answer.setFocus();
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    int ticks = 0;
    QObject::connect(&timer, &QTimer::timeout, &label,
                     [&] { label.setText(QString::number(++ticks)); });
    timer.start(1000);
    window.showMaximized();
    return QApplication::exec();
}
