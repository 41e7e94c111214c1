// Shows one box through the game's own platform (RealPlatform), for the tests that look at it on
// a real X server and window manager.
//
//   boxshow message TITLE TEXT
//   boxshow input TITLE PROMPT
//
// Prints the box's outer width once it is on screen, then waits for it to be answered.

#include "platform/realplatform.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <cstring>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc != 4 || (std::strcmp(argv[1], "message") != 0 && std::strcmp(argv[1], "input") != 0)) {
        std::fprintf(stderr, "usage: boxshow message|input TITLE TEXT\n");
        return 2;
    }
    const QString title = QString::fromLocal8Bit(argv[2]);
    const QString text = QString::fromLocal8Bit(argv[3]);
    QTimer::singleShot(500, [] {
        if (QWidget *box = QApplication::activeModalWidget()) {
            std::printf("width %d\n", box->width());
            std::fflush(stdout);
        }
    });
    RealPlatform platform;
    if (std::strcmp(argv[1], "message") == 0) {
        MessageBoxRequest request;
        request.title = title;
        request.text = text;
        platform.messageBox(nullptr, request);
    } else {
        platform.inputBox(nullptr, text, title);
    }
    return 0;
}
