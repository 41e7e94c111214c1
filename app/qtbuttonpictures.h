#pragma once

#include <QIcon>
#include <QStyle>

// The picture Qt's own style gives a box's OK, Cancel, Yes or No button, or the menu bar's arrow
// for the entries that do not fit, made from the very PNG files in Qt's resources that the style
// reads, but read by the PNG reader alone. The style reads them through QIcon::addFile, whose
// image reader first asks every image plugin installed whether it reads PNG: that loads them
// all, and the SVG renderer and libjpeg with them, half a megabyte kept for the whole game only
// for the buttons of the name prompt. A null icon for any other picture, and wherever the style
// may take it from elsewhere: an icon theme that has one, a right-to-left layout, Windows.
QIcon qtButtonPicture(QStyle::StandardPixmap which, const QStyleOption *option);
