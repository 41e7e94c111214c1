#pragma once

#include <QColor>
#include <QRect>
#include <QString>
#include <QtGlobal>

// The rules of a question, apart from the window.

// The digit that replaces a second factor of 0, by the replacement draw 0..99. A draw of 90 or
// more keeps the 0.
qint16 zeroReplacement(qint16 replacementDraw);

inline constexpr int bandCount = 256;

// Band i of the background: red and green from the shade, blue rising with the band.
QColor bandColor(qint16 bandShade, int band);

// Band i in pixels of a client area clientHeight pixels high: 256 bands edge to edge from the
// top edge to the bottom edge, each reaching rightEdge.
QRect bandRect(int band, int clientHeight, int rightEdge);

// Whether the answer box's text is the product: its leading number rounded to a whole number
// (a half to the even neighbour). A value beyond the 16-bit range is simply wrong.
bool isRightAnswer(const QString &boxText, qint16 expectedProduct);

// The verdict as the window shows it: "Esatto! " with the player's name and " sei forte!", or
// "Sbagliato!! " with the product.
QString verdictText(bool right, const QString &playerName, qint16 expectedProduct);
