/*
 * Writes dates in the current locale's short date format, reads such text back with an optional
 * time, and gives the locale's time and list separators. Formats() builds a per-thread
 * LocaleFormats once per locale: SplitDateFormat cuts the short date format into literal and
 * number pieces, and TimeSeparatorOf takes the separator from the short time format. When every
 * field is numeric, ReadShortDateTime reads the text piece by piece with ReadDateQuickly and then
 * ReadTime. Otherwise ReadDateSlowly hands the date to QLocale. The result is held as Qt::UTC, and
 * any failure gives ZeroDateTime().
 */
#include "core/platform/LocaleFacts.h"

#include <vector>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace {

// One piece of a date format: a number field or a literal text between fields.
struct DateFormatPiece
{
    enum class Type
    {
        Literal,
        Day,
        Month,
        Year
    } type;
    // The length of the letter run in the format, 2 for "dd"; zero for literals. The quick reader
    // caps digits by the piece's type, not by this width.
    int width = 0;
    // Set only for Literal pieces; the text must appear exactly at that point of the input.
    QString literal;
};

// What the readers need of a locale, worked out once per locale: sorting reads every date
// cell anew on each comparison.
struct LocaleFormats
{
    QLocale locale;
    QString shortDateFormat;
    std::vector<DateFormatPiece> pieces;
    // False when the format holds a field the quick reader does not know (month names).
    bool numeric = true;
    // Set when the format has "yy". ReadDateSlowly then moves years before 1950 up a century,
    // matching what FullYear does on the quick path.
    bool twoDigitYear = false;
    // Used by both readers between hour, minutes and seconds; ":" when the time format yields
    // nothing usable.
    QString timeSeparator;
};

// The value of a decimal digit, ASCII or the locale's own (Arabic-Indic and others); -1 else.
int DigitValue(QChar c)
{
    const char16_t unit = c.unicode();
    if (unit >= u'0' && unit <= u'9')
        return unit - u'0';
    // Any other ASCII character is not a digit. Above ASCII, only characters of the Unicode
    // decimal-digit category count.
    if (unit < 0x80 || c.category() != QChar::Number_DecimalDigit)
        return -1;
    return c.digitValue();
}

// Joins neighbouring literal text into one piece, so that ReadDateQuickly matches it with a single
// startsWith.
void AddLiteral(std::vector<DateFormatPiece>& pieces, const QString& text)
{
    if (!pieces.empty() && pieces.back().type == DateFormatPiece::Type::Literal)
        pieces.back().literal += text;
    else
        pieces.push_back({DateFormatPiece::Type::Literal, 0, text});
}

// Cuts the format into runs of one letter: "dd.MM.yyyy" gives Day 2, ".", Month 2, ".", Year 4. A
// day or month run longer than two letters (names, as in "MMM"), or a year run other than 2 or 4,
// clears numeric so that the slow reader is used.
void SplitDateFormat(LocaleFormats& formats)
{
    const QString& format = formats.shortDateFormat;
    auto& pieces = formats.pieces;
    qsizetype i = 0;
    while (i < format.size()) {
        const QChar c = format[i];
        if (c == u'\'') {
            // Quoted literal; two quotes stand for one.
            qsizetype end = i + 1;
            QString literal;
            while (end < format.size()) {
                if (format[end] == u'\'') {
                    // Inside quotes, a doubled quote is one literal quote character.
                    if (end + 1 < format.size() && format[end + 1] == u'\'') {
                        literal += u'\'';
                        end += 2;
                        continue;
                    }
                    break;
                }
                literal += format[end];
                ++end;
            }
            // A bare "''" outside quotes stands for one quote. Only that case stops the scan right
            // after the opening quote with text still left.
            if (end == i + 1 && end < format.size())
                literal = QStringLiteral("'");
            AddLiteral(pieces, literal);
            // Skips the closing quote. With an unclosed quote, end is the size and i passes it,
            // which ends the loop.
            i = end + 1;
            continue;
        }
        qsizetype run = 1;
        while (i + run < format.size() && format[i + run] == c)
            ++run;
        if (c == u'd' || c == u'M') {
            if (run > 2)
                formats.numeric = false;
            pieces.push_back({c == u'd' ? DateFormatPiece::Type::Day : DateFormatPiece::Type::Month,
                              int(run),
                              {}});
        } else if (c == u'y') {
            if (run != 2 && run != 4)
                formats.numeric = false;
            if (run == 2)
                formats.twoDigitYear = true;
            pieces.push_back({DateFormatPiece::Type::Year, int(run), {}});
        } else {
            // Any other character, such as "/" or "-", or a letter other than d, M and y, is kept
            // as literal text.
            AddLiteral(pieces, QString(format.mid(i, run)));
        }
        i += run;
    }
}

// Takes the text between the hour letters and the first unquoted "m": "HH:mm" gives ":" and "h.mm"
// gives ".". Quote marks are dropped but the quoted text is kept. With no hour field, no minutes
// after it, or nothing between them, the result is ":".
QString TimeSeparatorOf(const QLocale& locale)
{
    const QString format = locale.timeFormat(QLocale::ShortFormat);
    qsizetype i = 0;
    while (i < format.size() && format[i] != u'h' && format[i] != u'H')
        ++i;
    while (i < format.size() && (format[i] == u'h' || format[i] == u'H'))
        ++i;
    QString separator;
    bool quoted = false;
    for (; i < format.size(); ++i) {
        const QChar c = format[i];
        if (c == u'\'') {
            quoted = !quoted;
            continue;
        }
        if (!quoted && c == u'm')
            break;
        separator += c;
    }
    if (separator.isEmpty() || i == format.size())
        return QStringLiteral(":");
    return separator;
}

// Rebuilt whenever the default QLocale differs from the cached one, so a changed default takes
// effect on the next call. thread_local gives each thread its own copy; the returned object's
// contents change when a later call on the same thread sees another locale.
const LocaleFormats& Formats()
{
    thread_local LocaleFormats cache;
    thread_local bool filled = false;
    const QLocale current;
    if (!filled || !(cache.locale == current)) {
        // Reset first, because SplitDateFormat appends to pieces and only ever clears numeric and
        // sets twoDigitYear.
        cache = LocaleFormats();
        cache.locale = current;
        cache.shortDateFormat = current.dateFormat(QLocale::ShortFormat);
        SplitDateFormat(cache);
        cache.timeSeparator = TimeSeparatorOf(current);
        filled = true;
    }
    return cache;
}

// Years written with one or two digits fall into 1950-2049.
int FullYear(int year, int digits)
{
    // digits is the count actually read, not the format's width. For example, 49 with two digits
    // gives 2049, 50 gives 1950, and "0024" read as four digits stays 24.
    if (digits > 2)
        return year;
    return year < 50 ? 2000 + year : 1900 + year;
}

// Reads up to maxDigits digits (at least one).
bool ReadNumber(QStringView text, qsizetype& position, int maxDigits, int& value, int& digits)
{
    value = 0;
    digits = 0;
    // Stops at maxDigits, so "123" read with a cap of 2 gives 12 and leaves "3" for the following
    // literal to match or fail.
    while (position < text.size() && digits < maxDigits) {
        const int digit = DigitValue(text[position]);
        if (digit < 0)
            break;
        value = value * 10 + digit;
        ++position;
        ++digits;
    }
    return digits > 0;
}

// Walks the pieces in order, matching literals exactly and reading up to two digits for day and
// month and up to four for the year. It leaves position just after the date so ReadTime can
// continue there. Under "d.M.yy", "3.7.24 9:05" reads day 3, month 7 and year 2024, and stops at
// the blank.
bool ReadDateQuickly(const LocaleFormats& formats, QStringView text, qsizetype& position,
                     QDate& date)
{
    int day = 0, month = 0, year = 0;
    bool haveDay = false, haveMonth = false, haveYear = false;
    for (const DateFormatPiece& piece : formats.pieces) {
        if (piece.type == DateFormatPiece::Type::Literal) {
            if (!text.mid(position).startsWith(piece.literal))
                return false;
            position += piece.literal.size();
            continue;
        }
        int value = 0, digits = 0;
        const int maxDigits = piece.type == DateFormatPiece::Type::Year ? 4 : 2;
        if (!ReadNumber(text, position, maxDigits, value, digits))
            return false;
        switch (piece.type) {
        case DateFormatPiece::Type::Day:
            day = value;
            haveDay = true;
            break;
        case DateFormatPiece::Type::Month:
            month = value;
            haveMonth = true;
            break;
        case DateFormatPiece::Type::Year:
            year = FullYear(value, digits);
            haveYear = true;
            break;
        case DateFormatPiece::Type::Literal:
            break;
        }
    }
    // A format that lacks one of the three fields never reads. An impossible day such as 31
    // February fails through QDate's validity check.
    if (!haveDay || !haveMonth || !haveYear)
        return false;
    date = QDate(year, month, day);
    return date.isValid();
}

// Reads " h<sep>mm[<sep>ss]" (one or more blanks first) up to the end of the text.
bool ReadTime(QStringView text, qsizetype position, const QString& separator, QTime& time)
{
    // Nothing after the date means midnight. Otherwise hour, minutes and optional seconds take one
    // or two digits each: " 9:05" gives 09:05:00. A lone hour, or text left after the seconds,
    // fails.
    time = QTime(0, 0);
    if (position == text.size())
        return true;
    // Remembers where the blanks start, because at least one blank must separate the date from the
    // time.
    const qsizetype blanks = position;
    while (position < text.size() && text[position] == u' ')
        ++position;
    if (position == blanks)
        return false;
    int parts[3] = {0, 0, 0};
    int count = 0;
    while (count < 3) {
        int digits = 0;
        if (!ReadNumber(text, position, 2, parts[count], digits))
            return false;
        ++count;
        if (position == text.size() || count == 3)
            break;
        if (!text.mid(position).startsWith(separator))
            return false;
        position += separator.size();
    }
    if (position != text.size() || count < 2)
        return false;
    time = QTime(parts[0], parts[1], parts[2]);
    return time.isValid();
}

// First reads the whole text as a date. If that fails, it reads the part before the last blank as
// the date and the rest, from that blank on, as the time; ReadTime needs that blank.
bool ReadDateSlowly(const LocaleFormats& formats, QStringView text, QDate& date, QTime& time)
{
    // Formats with month names: let QLocale read the date, then any time after the last blank.
    const QString whole = text.toString();
    date = formats.locale.toDate(whole, formats.shortDateFormat);
    time = QTime(0, 0);
    if (!date.isValid()) {
        const qsizetype blank = whole.lastIndexOf(u' ');
        // No blank, or a blank at the very start, leaves no date part to try.
        if (blank <= 0)
            return false;
        date = formats.locale.toDate(whole.left(blank).trimmed(), formats.shortDateFormat);
        if (!date.isValid() || !ReadTime(text, blank, formats.timeSeparator, time))
            return false;
    }
    // Moves earlier years a century up so that a "yy" year falls into 1950-2049, as on the quick
    // path.
    if (formats.twoDigitYear && date.year() < 1950)
        date = date.addYears(100);
    return date.isValid();
}

} // namespace

QLocale CurrentLocale()
{
    return QLocale();
}

QString ShortDateText(const QDate& date)
{
    const LocaleFormats& formats = Formats();
    // Writes with the same cached format the readers parse, so its output reads back.
    return formats.locale.toString(date, formats.shortDateFormat);
}

QDateTime ZeroDateTime()
{
    return QDateTime(QDate(1899, 12, 30), QTime(0, 0), Qt::UTC);
}

bool ReadShortDateTime(const QString& text, QDateTime& value)
{
    const LocaleFormats& formats = Formats();
    const QStringView view(text);
    QDate date;
    QTime time;
    bool read = false;
    // The quick path must use up the text to its end; position carries from the date reader into
    // the time reader.
    if (formats.numeric) {
        qsizetype position = 0;
        read = ReadDateQuickly(formats, view, position, date) &&
               ReadTime(view, position, formats.timeSeparator, time);
    } else {
        read = ReadDateSlowly(formats, view, date, time);
    }
    if (!read) {
        value = ZeroDateTime();
        return false;
    }
    // Held without zone rules: a local date-time would look up the zone on every reading.
    value = QDateTime(date, time, Qt::UTC);
    return true;
}

QString TimeSeparator()
{
    return Formats().timeSeparator;
}

QString ListSeparatorFromSetting(const QString& setting)
{
    return setting.isEmpty() ? QStringLiteral(",") : setting;
}

QString ListSeparator()
{
#ifdef Q_OS_WIN
    // The setting whole, however long; none (or none readable) gives ",".
    QString setting;
    // The first call passes no buffer and returns the size in characters, including the closing
    // NUL, so 1 means an empty setting. length - 1 drops that NUL.
    const int size = GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_SLIST, nullptr, 0);
    if (size > 1) {
        std::vector<wchar_t> buffer(size_t(size), L'\0');
        const int length =
            GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_SLIST, buffer.data(), size);
        if (length > 1)
            setting = QString::fromWCharArray(buffer.data(), length - 1);
    }
    return ListSeparatorFromSetting(setting);
#else
    // Without a list setting, ";" is used where "," is the decimal point, so that numbers and
    // fields do not clash.
    return CurrentLocale().decimalPoint() == QStringLiteral(",") ? QStringLiteral(";")
                                                                 : QStringLiteral(",");
#endif
}
