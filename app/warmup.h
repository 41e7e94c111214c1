#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

class QMainWindow;
class TavolaControls;

// The window's warm-up while the name prompt waits for the player: the controls are built step
// by step, so that typing stays smooth, and painted once off screen, so that after the greeting
// only showing the window remains (fonts opened, glyphs and the style's pixmaps cached).
class WarmUp : public QObject
{
    Q_OBJECT

public:
    // Each step runs under guard, as every handler does; build makes the controls if they are not
    // there yet.
    using Guard = std::function<void(const std::function<void()> &)>;
    WarmUp(QMainWindow *window, const TavolaControls &controls, Guard guard,
           std::function<void()> build);

    // Begins once the prompt is on screen, unless the controls stand already.
    void start();
    // Whatever the prompt left undone is done now that the window is needed.
    void finish();

private:
    void step();
    void paintAhead();

    QMainWindow *m_window;
    const TavolaControls &m_controls;
    Guard m_guard;
    std::function<void()> m_build;
    bool m_running = false;
    int m_step = 0;
    QPointer<QObject> m_promptWatch;
};
