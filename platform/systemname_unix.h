#pragma once

#include <QString>

#include <string>

// A file's name as the system has it, in its own bytes, carried in the game's texts and back
// without losing a byte: a byte that is no part of a character in UTF-8 travels as one of the
// lone surrogates U+DC80 to U+DCFF, which no real text holds. So a folder whose name is not
// UTF-8 (a home made under a Latin-1 locale) is still the folder opened in the end.
QString nameText(const std::string &bytes);
std::string nameBytes(const QString &text);
