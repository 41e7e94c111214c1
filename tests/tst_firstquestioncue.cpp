// The first question's cue: once per load, whichever of the window's activation, its being
// active at once or its first expose comes first (the offscreen platform activates every window
// it shows, so each load here sees more than one of them), and never after the load is undone.

#include "app/firstquestioncue.h"

#include <QApplication>
#include <QTest>
#include <QWidget>

class FirstQuestionCueTest : public QObject
{
    Q_OBJECT

private slots:
    void oncePerLoad_data();
    void oncePerLoad();
};

void FirstQuestionCueTest::oncePerLoad_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<int>("cues");
    QTest::newRow("activated once") << QStringList{"expect", "show", "activate"} << 1;
    QTest::newRow("activated again: boxes closing")
            << QStringList{"expect", "show", "activate", "deactivate", "activate"} << 1;
    QTest::newRow("active already when shown")
            << QStringList{"expect",   "show",   "activate", "deactivate",
                           "activate", "expect", "shown"}
            << 2;
    QTest::newRow("a new load, activated")
            << QStringList{"expect", "show", "activate", "deactivate", "expect", "activate"} << 2;
    QTest::newRow("maximized before its first expose") << QStringList{"expect", "maximize"} << 1;
    QTest::newRow("maximized, then activated")
            << QStringList{"expect", "maximize", "activate"} << 1;
    QTest::newRow("load undone") << QStringList{"expect", "cancel", "show", "activate"} << 0;
    QTest::newRow("nothing expected") << QStringList{"show", "activate", "shown"} << 0;
}

void FirstQuestionCueTest::oncePerLoad()
{
    QFETCH(QStringList, steps);
    QFETCH(int, cues);
    QWidget window;
    QWidget other;
    window.resize(200, 100);
    other.resize(100, 100);
    other.show();
    FirstQuestionCue cue(&window);
    int told = 0;
    connect(&cue, &FirstQuestionCue::due, this, [&] { ++told; });

    for (const QString &step : steps) {
        if (step == QLatin1String("expect"))
            cue.expect();
        else if (step == QLatin1String("shown"))
            cue.shown();
        else if (step == QLatin1String("cancel"))
            cue.cancel();
        else if (step == QLatin1String("show"))
            window.show();
        else if (step == QLatin1String("maximize"))
            window.showMaximized();
        else if (step == QLatin1String("activate"))
            QApplication::setActiveWindow(&window);
        else if (step == QLatin1String("deactivate"))
            QApplication::setActiveWindow(&other);
        // The cue at an activation comes queued.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
    QTest::qWait(50);
    QCOMPARE(told, cues);
}

QTEST_MAIN(FirstQuestionCueTest)
#include "tst_firstquestioncue.moc"
