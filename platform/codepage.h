#pragma once

#include <QByteArray>
#include <QString>

// Texts to and from the system's 8-bit code page, as the record files keep them: on Windows the
// ANSI code page; elsewhere the character set of the locale the player chose (LC_ALL, LC_CTYPE,
// LANG), UTF-8 unless that locale names another (Qt itself takes every 8-bit text on these
// systems for UTF-8, whatever the locale).
// A character the code page has not got is written as '?', as Windows writes it; bytes that are
// no character of it read as U+FFFD. A byte order mark at the start is content, as any byte.
QByteArray toCodePage(const QString &text);
QString fromCodePage(const QByteArray &bytes);
