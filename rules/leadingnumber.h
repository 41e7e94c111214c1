#pragma once

#include <string_view>

// The leading-number reading of a text (see leadingNumber in rules/numbers.h), in plain C++, so
// that the record keeper, which links no Qt, compares a record as the game does.
double leadingNumberOf(std::u16string_view text);
