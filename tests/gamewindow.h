#pragma once

// A game window on a scripted platform, with its record directory in a temporary folder.

#include "app/canvas.h"
#include "app/tavola.h"
#include "scriptedplatform.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

struct GameWindow
{
    ScriptedPlatform platform;
    QTemporaryDir recordDir;
    std::unique_ptr<Tavola> window;

    GameWindow()
    {
        platform.recordDir = recordDir.path();
        window = std::make_unique<Tavola>(platform);
    }

    // Runs the start-up with the given name and waits for the first question, drawn as given.
    bool start(const QString &name = QStringLiteral("Anna"), int shade = 3, int factor = 4)
    {
        platform.inputAnswers.enqueue(name);
        platform.queueQuestion(shade, factor);
        window->loadAndShow();
        return waitForQuestion();
    }

    // The activation sets the question once the window is up.
    bool waitForQuestion()
    {
        // The offscreen platform does not activate a window shown again after a hide, as a
        // window manager would.
        if (!QTest::qWaitForWindowActive(window.get(), 200) || !window->isActiveWindow())
            QApplication::setActiveWindow(window.get());
        return QTest::qWaitForWindowActive(window.get())
                && QTest::qWaitFor([this] { return !label("lblNum2").isEmpty(); });
    }

    // The window in its normal state at the given size, its controls laid out for it.
    bool restoreTo(const QSize &size)
    {
        window->setWindowState(Qt::WindowNoState);
        window->resize(size);
        const bool resized = QTest::qWaitFor([&] { return window->size() == size; });
        QCoreApplication::processEvents();
        return resized;
    }

    template<typename T = QWidget>
    T *control(const char *name) const
    {
        return window->findChild<T *>(QLatin1String(name));
    }
    QString label(const char *name) const { return control<QLabel>(name)->text(); }
    QLineEdit *answerBox() const { return control<QLineEdit>("txtAnswer"); }
    QAbstractButton *button(const char *name) const { return control<QAbstractButton>(name); }
    QWidget *focus() const { return QApplication::focusWidget(); }
    // What the window's client area shows behind its controls, in device pixels.
    QImage image() const { return window->canvas()->renderDrawing(); }

    // Types an answer into the answer box and presses Enter there.
    void answer(const QString &digits)
    {
        QTest::keyClicks(answerBox(), digits);
        QTest::keyClick(answerBox(), Qt::Key_Return);
    }
    // The second Enter, on whatever has the focus: the next question, drawn as given.
    void next(int shade = 3, int factor = 4)
    {
        platform.queueQuestion(shade, factor);
        QTest::keyClick(focus() ? focus() : window.get(), Qt::Key_Return);
    }
};
