#pragma once

// What the record keeper takes on its standard input, and the record comparison it makes under
// the write's lock. Pure functions, without Qt and without system calls, so that a fuzzer can
// drive them.

#include <cstddef>
#include <string>
#include <string_view>

namespace Keeper {

// The score as the game writes it: plain digits, no leading zero, at most the 16-bit counter.
inline constexpr std::size_t maxScoreDigits = 5;
inline constexpr long maxScore = 32767;
// The name prompt's text box holds at most 32767 UTF-16 units; none takes more than three bytes
// of UTF-8 (a pair of them, four).
inline constexpr std::size_t maxNameUnits = 32767;
inline constexpr std::size_t maxNameBytes = 3 * maxNameUnits;
// The score, a line feed, the name, a line feed, and nothing after.
inline constexpr std::size_t maxRequestBytes = maxScoreDigits + 1 + maxNameBytes + 1;

enum class Refusal { None, Form, Score, Name };

struct Request
{
    Refusal refusal = Refusal::None;
    std::string score;
    std::string name; // UTF-8, without control characters
};

Request parseRequest(std::string_view input);

// Whether the name is one the prompt could have given: valid UTF-8 of at most maxNameUnits
// UTF-16 units, without C0 or C1 control characters or DEL, which have no place in a file that
// every account's game and terminal shows.
bool isAcceptedName(std::string_view name);

// The number at the start of a record file's text, by the game's own reading: blanks, tabs and
// line feeds skipped wherever they stand, &H and &O for hexadecimal and octal, else a sign,
// digits, a fraction and an exponent; 0 when no number comes first.
double leadingNumber(std::string_view text);

// Whether a score of digits beats the record whose score file holds recordBytes.
bool beats(std::string_view recordBytes, std::string_view score);

} // namespace Keeper
