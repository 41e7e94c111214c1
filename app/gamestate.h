#pragma once

#include <QString>
#include <QtGlobal>

// The window's game variables. They outlive an unload of the window (a new game); the load sets
// again the ones it sets.
struct GameState
{
    QString playerName;
    qint16 expectedProduct = 0;
    qint16 correctCount = 0;
    qint16 wrongCount = 0;
    qint16 clockHours = 0;
    qint16 clockMinutes = 0;
    float clockSeconds = 0.0f;
    qint16 secondsBudget = 0;
    QString recordDir;
    qint16 bandShade = 0;
};
