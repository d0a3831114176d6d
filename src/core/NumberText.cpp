/*
 * Reads numbers from text under separate rules. The strict decimal rule allows leading spaces, a
 * sign and digits, with exact range checks, and leaves 0 on failure. The sort rule also takes
 * hexadecimal after "$", "x" or "0x"; on failure it leaves a partial value. A duration reader
 * totals W, D, H, M and S parts in seconds. An argument reader wraps QStringView::toInt but
 * refuses a leading '+'. The public functions only choose the type and the rule.
 */
#include "core/NumberText.h"

#include <limits>
#include <type_traits>

namespace {

// For int32_t the limit is 2147483647 for a positive number and 2147483648 for a negative one.
template <typename T> constexpr uint64_t LargestMagnitude(bool negative)
{
    // The lowest value's magnitude is one above the largest value.
    return uint64_t(std::numeric_limits<T>::max()) + (negative ? 1u : 0u);
}

// The decimal rule of the responses and the project reader, for T = int32_t or int64_t.
template <typename T> bool ReadDecimal(QStringView text, T& value)
{
    value = 0;
    const qsizetype size = text.size();
    qsizetype i = 0;
    // Only leading spaces are skipped; trailing spaces or any other whitespace make the text
    // invalid.
    while (i < size && text[i] == u' ')
        ++i;
    bool negative = false;
    if (i < size && (text[i] == u'-' || text[i] == u'+')) {
        negative = text[i] == u'-';
        ++i;
    }
    // Empty text or a lone sign is invalid, and value stays 0.
    if (i == size)
        return false;
    const uint64_t limit = LargestMagnitude<T>(negative);
    uint64_t magnitude = 0;
    for (; i < size; ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9')
            return false;
        const uint64_t digit = c - u'0';
        // Overflow check before multiplying. For int32_t positive, magnitude 214748364 with digit
        // 8 fails because the bound is (2147483647-8)/10 = 214748363; digit 7 gives the bound
        // 214748364 and is accepted.
        if (magnitude > (limit - digit) / 10)
            return false;
        magnitude = magnitude * 10 + digit;
    }
    // Unsigned negation gives the two's complement pattern, also for the lowest value.
    value = T(std::make_signed_t<uint64_t>(negative ? 0 - magnitude : magnitude));
    return true;
}

// -1 for any character that is not a hexadecimal digit.
int HexDigitValue(char16_t c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

// The sort's reading, for T = int32_t or int64_t: decimal numbers in T's range, hexadecimal ones
// as a 32-bit pattern.
template <typename T> bool ReadSortNumber(QStringView text, T& value)
{
    constexpr T tooLarge = std::numeric_limits<T>::max();
    const qsizetype size = text.size();
    // Past the end, at() gives 0, so lookahead such as at(i + 1) never reads outside the text.
    const auto at = [&](qsizetype i) { return i < size ? text[i].unicode() : char16_t(0); };

    qsizetype i = 0;
    while (at(i) == u' ')
        ++i;
    bool negative = false;
    if (at(i) == u'-' || at(i) == u'+') {
        negative = at(i) == u'-';
        ++i;
    }
    bool hexadecimal = false;
    // "x1F", "$1F" and "0x1F" all read as hexadecimal; a sign may come before the prefix, so
    // "-$10" gives -16.
    if (at(i) == u'$' || at(i) == u'x' || at(i) == u'X') {
        hexadecimal = true;
        ++i;
    } else if (at(i) == u'0' && (at(i + 1) == u'x' || at(i + 1) == u'X')) {
        hexadecimal = true;
        i += 2;
    }

    bool anyDigit = false;
    if (hexadecimal) {
        uint32_t pattern = 0;
        for (; i < size; ++i) {
            const int digit = HexDigitValue(at(i));
            // A digit that would need a 33rd bit stops the reading.
            if (digit < 0 || pattern > 0x0FFFFFFFu)
                break;
            pattern = pattern * 16u + uint32_t(digit);
            anyDigit = true;
        }
        // On failure the pattern read so far is left in value without its sign: "$1G" leaves 1 and
        // returns false.
        if (!anyDigit || i != size) {
            value = T(int32_t(pattern));
            return false;
        }
        // The result is always within int32_t, even for T = int64_t: "$FFFFFFFF" gives -1.
        value = T(int32_t(negative ? 0u - pattern : pattern));
        return true;
    }

    const uint64_t limit = LargestMagnitude<T>(negative);
    uint64_t magnitude = 0;
    for (; i < size; ++i) {
        const char16_t c = at(i);
        if (c < u'0' || c > u'9')
            break;
        const uint64_t digit = c - u'0';
        // An overflow leaves T's largest value whatever the sign: "-99999999999" for int32_t
        // leaves 2147483647.
        if (magnitude > (limit - digit) / 10) {
            value = tooLarge;
            return false;
        }
        magnitude = magnitude * 10 + digit;
        anyDigit = true;
    }
    if (!anyDigit || i != size) {
        // The digits read so far, without the sign; the lowest value's magnitude does not fit.
        value = magnitude > uint64_t(tooLarge) ? tooLarge : T(magnitude);
        return false;
    }
    value = T(std::make_signed_t<uint64_t>(negative ? 0 - magnitude : magnitude));
    return true;
}

} // namespace

// Example: "P1DT2H" gives 86400 + 7200 = 93600. Parts must come in the order W, D, H, M, S,
// because nextPart only moves forward, so a repeated or reordered part fails. M is only accepted
// after T, so "P1M" fails.
std::optional<int64_t> DurationSecondsOfText(QStringView text)
{
    struct Part
    {
        char16_t designator;
        int64_t seconds;
        bool afterTime;
    };
    static constexpr Part Parts[] = {
        {u'W', 7 * 86400, false}, {u'D', 86400, false}, {u'H', 3600, true},
        {u'M', 60, true},         {u'S', 1, true},
    };
    constexpr int64_t Largest = std::numeric_limits<int64_t>::max();

    const qsizetype size = text.size();
    // At least "P" and one more character are needed.
    if (size < 2 || text[0] != u'P')
        return std::nullopt;
    qsizetype i = 1;
    size_t nextPart = 0;
    bool inTime = false;
    bool partsBeforeTime = false;
    bool partsAfterTime = false;
    int64_t total = 0;
    while (i < size) {
        if (text[i] == u'T') {
            if (inTime)
                return std::nullopt;
            inTime = true;
            ++i;
            continue;
        }
        int64_t number = 0;
        const qsizetype start = i;
        for (; i < size && text[i] >= u'0' && text[i] <= u'9'; ++i) {
            const int digit = text[i].unicode() - u'0';
            if (number > (Largest - digit) / 10)
                return std::nullopt;
            number = number * 10 + digit;
        }
        // A designator with no digits before it, or digits with no designator after them, makes
        // the text invalid.
        if (i == start || i == size)
            return std::nullopt;
        const char16_t designator = text[i].unicode();
        ++i;
        while (nextPart < std::size(Parts) &&
               (Parts[nextPart].designator != designator || Parts[nextPart].afterTime != inTime))
            ++nextPart;
        if (nextPart == std::size(Parts))
            return std::nullopt;
        const int64_t unit = Parts[nextPart].seconds;
        ++nextPart;
        // Checks that the product and the running total both stay within int64_t.
        if (number > Largest / unit || total > Largest - number * unit)
            return std::nullopt;
        total += number * unit;
        (inTime ? partsAfterTime : partsBeforeTime) = true;
    }
    // The last section must hold a part: "PT" and "P1DT" fail, while "PT1H" passes.
    if (inTime ? !partsAfterTime : !partsBeforeTime)
        return std::nullopt;
    return total;
}

// ReadDecimal leaves 0 on any failure, so invalid or out-of-range text reads as 0.
int32_t IntegerOfText(QStringView text)
{
    int32_t value = 0;
    ReadDecimal(text, value);
    return value;
}

int64_t CountOfText(QStringView text)
{
    int64_t value = 0;
    ReadDecimal(text, value);
    return value;
}

bool ReadDecimalInt(QStringView text, int32_t& value)
{
    return ReadDecimal(text, value);
}

bool ReadDecimalInt64(QStringView text, int64_t& value)
{
    return ReadDecimal(text, value);
}

UserError NotAValidInteger(QStringView text)
{
    return UserError(QStringLiteral("'%1' is not a valid integer value").arg(text));
}

bool IsValidInt(QStringView text, int32_t& value)
{
    return ReadSortNumber(text, value);
}

bool IsValidInt64(QStringView text, int64_t& value)
{
    return ReadSortNumber(text, value);
}

bool ReadArgumentInt(QStringView text, int& value)
{
    bool valid = false;
    // "+3" is refused and gives 0, so a leading plus counts as invalid here; any other failure
    // from toInt also leaves 0.
    value = text.trimmed().startsWith(u'+') ? 0 : text.toInt(&valid, 10);
    if (!valid)
        value = 0;
    return valid;
}
