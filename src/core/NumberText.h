#pragma once

#include "core/UserError.h"

#include <QString>
#include <QStringView>

#include <cstdint>
#include <optional>

// Every place that reads a whole number from text, each with the rule of its place. The rules
// differ on purpose; "blanks" means the space character U+0020 only, and digits are the ASCII
// digits 0 to 9, unless a rule says otherwise.

// --- Values of API responses ---

// The integer of a response value's text: leading blanks, an optional "-" or "+", then at least
// one decimal digit and nothing after, within the 32-bit signed range. Anything else gives 0.
int32_t IntegerOfText(QStringView text);

// The same rule within the 64-bit signed range: the view, comment and favourite counts.
int64_t CountOfText(QStringView text);

// The seconds of an ISO 8601 duration as the API gives a video's length: "P", then whole
// numbers of weeks (W) and days (D), then "T" and hours (H), minutes (M) and seconds (S), each
// part optional but in that order and at least one after "P" and after "T" ("PT4M13S", "PT1H",
// "P1DT2H", "P0D"). Years and months (no fixed length), fractions, signs, blanks and anything
// else give nothing, as does a total beyond the 64-bit range.
std::optional<int64_t> DurationSecondsOfText(QStringView text);

// --- The project file reader ---

// Reads a decimal integer: leading blanks, an optional sign and at least one digit, within the
// 32-bit signed range, and nothing after. Always writes value (0 on failure). The reader reports
// a failure with NotAValidInteger.
bool ReadDecimalInt(QStringView text, int32_t& value);

// The same rule within the 64-bit signed range: the three count fields of a row line.
bool ReadDecimalInt64(QStringView text, int64_t& value);

// The reader's failure for a text that is not an integer: "'%s' is not a valid integer value".
UserError NotAValidInteger(QStringView text);

// --- Sorting a number column ---

// Reads a whole text as a 32-bit integer: leading blanks, an optional sign, then decimal digits
// or hexadecimal digits after "$", "x", "X", "0x" or "0X" (a 32-bit pattern, negated after
// "-"); the text must end right after the last digit. Always writes value: on success the
// number read; on failure the number formed by the digits read before the reading stopped,
// without its sign (a hexadecimal number stops before the digit that would need a 33rd bit).
// A decimal number too large for 32 bits fails with 2147483647, so it still counts above every
// number that reads.
bool IsValidInt(QStringView text, int32_t& value);

// IsValidInt with decimal numbers in the 64-bit signed range: what the number sort reads, so
// that counts above 2147483647 sort by their value. A hexadecimal number keeps its 32-bit
// pattern rule. A decimal number too large for 64 bits fails with 9223372036854775807.
bool IsValidInt64(QStringView text, int64_t& value);

// --- Numbers given on the command line ---

// An argument read as a number (a column index): ASCII white space around it allowed, an
// optional "-", then decimal digits, within the 32-bit signed range; a "+" sign is refused.
// Always writes value (0 on failure).
bool ReadArgumentInt(QStringView text, int& value);
