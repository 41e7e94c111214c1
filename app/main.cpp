#include "app/focusringstyle.h"
#include "app/tavola.h"
#include "platform/realplatform.h"

#include <QApplication>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

int main(int argc, char *argv[])
{
#if defined(__GLIBC__)
    // All the game's work is on one thread; an arena of its own for the cue worker would only
    // hold pages.
    mallopt(M_ARENA_MAX, 1);
#endif
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("contarella"));
    // Lets a desktop match the window to its menu entry and icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("it.contarella.Contarella"));
    QApplication::setStyle(QStringLiteral("Fusion"));
    // The boxes' buttons show the focus plainly; the window's controls have rings of their own.
    QApplication::setStyle(new FocusRingStyle(nullptr, FocusRingStyle::Ground::Box));
    // A steady caret: a blinking one repaints the answer box twice a second for the whole game,
    // more than the countdown itself.
    QApplication::setCursorFlashTime(0);
    // The game ends itself; boxes shown while the window is hidden must not quit it.
    QApplication::setQuitOnLastWindowClosed(false);

    RealPlatform platform;
    Tavola window(platform);
    window.loadAndShow();
    return QApplication::exec();
}
