/*
 * Picks one date form for a whole table of Uploaded texts, then reads each text with it. The
 * constructor tries the locale's short date format first (an empty optional) and then the forms of
 * CommonForms in order. For each form it counts the texts that read as a valid date not after
 * m_today, keeps the first form with the highest count, and stops early once a form reads every
 * non-empty text. Read applies the stored form through ReadIn, so the choice made at construction
 * governs every later read.
 */
#include "core/summary/UploadDates.h"

#include "core/platform/LocaleFacts.h"

#include <QDateTime>

#include <vector>

namespace {

using Form = UploadDateReading::Form;
using Order = UploadDateReading::Order;

bool ReaderPutsDayFirst()
{
    // The order comes from where the first d and M appear in the short format. For example,
    // dd/MM/yyyy has day at 0 before month at 3, so day first. A format with a d but no M counts
    // as day first; one with no d counts as month first.
    const QString format = CurrentLocale().dateFormat(QLocale::ShortFormat);
    const qsizetype day = format.indexOf(u'd');
    const qsizetype month = format.indexOf(u'M');
    return day >= 0 && (month < 0 || day < month);
}

// The common short forms, in the order they are tried.
std::vector<Form> CommonForms()
{
    // The reader's order is tried before the other, so an ambiguous text such as 03/04/2021 is
    // read the reader's way when both orders read every text.
    const Order first = ReaderPutsDayFirst() ? Order::DayMonthYear : Order::MonthDayYear;
    const Order second = first == Order::DayMonthYear ? Order::MonthDayYear : Order::DayMonthYear;
    return {
        {first, u'/', 4},
        {first, u'/', 2},
        {second, u'/', 4},
        {second, u'/', 2},
        {Order::YearMonthDay, u'-', 4},
        {Order::DayMonthYear, u'.', 4},
        {Order::DayMonthYear, u'.', 2},
    };
}

// Reads minDigits to maxDigits ASCII digits at position.
bool ReadNumber(const QString& text, qsizetype& position, int minDigits, int maxDigits, int& value)
{
    // Reading stops at maxDigits even if more digits follow. For a four-digit year, 20245 reads
    // 2024 and leaves the 5, which then fails the end check.
    value = 0;
    int digits = 0;
    while (position < text.size() && digits < maxDigits && text[position] >= u'0' &&
           text[position] <= u'9') {
        value = value * 10 + (text[position].unicode() - u'0');
        ++position;
        ++digits;
    }
    return digits >= minDigits;
}

QDate ReadForm(const Form& form, const QString& text)
{
    int numbers[3] = {0, 0, 0};
    qsizetype position = 0;
    for (int i = 0; i < 3; ++i) {
        // The year is the first field for year-month-day and the last otherwise. It needs exactly
        // yearDigits digits, while day and month take one or two.
        const bool year = (form.order == Order::YearMonthDay) ? i == 0 : i == 2;
        const int minDigits = year ? form.yearDigits : 1;
        const int maxDigits = year ? form.yearDigits : 2;
        if (!ReadNumber(text, position, minDigits, maxDigits, numbers[i]))
            return {};
        if (i < 2) {
            if (position >= text.size() || text[position] != form.separator)
                return {};
            ++position;
        }
    }
    // Any trailing text, such as a time after the date, rejects this form.
    if (position != text.size())
        return {};
    int day = 0, month = 0, year = 0;
    switch (form.order) {
    case Order::DayMonthYear:
        day = numbers[0], month = numbers[1], year = numbers[2];
        break;
    case Order::MonthDayYear:
        month = numbers[0], day = numbers[1], year = numbers[2];
        break;
    case Order::YearMonthDay:
        year = numbers[0], month = numbers[1], day = numbers[2];
        break;
    }
    // Years 00 to 49 become 2000 to 2049 and years 50 to 99 become 1950 to 1999, so 49 gives 2049
    // and 50 gives 1950.
    if (form.yearDigits == 2)
        year += year < 50 ? 2000 : 1900;
    // QDate is invalid for impossible days such as the 31st of February, so such texts do not
    // count for the form.
    return QDate(year, month, day);
}

} // namespace

UploadDateReading::UploadDateReading(const QStringList& texts, const QDate& today) : m_today(today)
{
    // The nullopt entry comes first, so on equal counts the locale's own format wins over every
    // explicit form.
    std::vector<std::optional<Form>> candidates{std::nullopt};
    for (const Form& form : CommonForms())
        candidates.emplace_back(form);
    // dated counts only non-empty texts. ReadIn rejects empty ones, so a form that reads every
    // dated text has a count equal to dated.
    qsizetype dated = 0;
    for (const QString& text : texts)
        dated += text.isEmpty() ? 0 : 1;

    qsizetype bestCount = -1;
    for (const std::optional<Form>& candidate : candidates) {
        qsizetype count = 0;
        for (const QString& text : texts)
            count += ReadIn(candidate, text).isValid() ? 1 : 0;
        // Strictly greater keeps the earliest of equally good forms, and the start value of -1
        // makes sure the first candidate is always stored. When all texts are empty, dated is 0,
        // so the locale format's count of 0 ends the loop at once.
        if (count > bestCount) {
            bestCount = count;
            m_form = candidate;
        }
        if (count == dated)
            break;
    }
}

QDate UploadDateReading::Read(const QString& text) const
{
    return ReadIn(m_form, text);
}

QDate UploadDateReading::ReadIn(const std::optional<Form>& form, const QString& text) const
{
    if (text.isEmpty())
        return {};
    QDate date;
    if (form) {
        date = ReadForm(*form, text);
    } else {
        QDateTime value;
        if (ReadShortDateTime(text, value))
            date = value.date();
    }
    // A date after today is rejected both while choosing the form and in Read. An invalid m_today
    // turns this check off.
    if (!date.isValid() || (m_today.isValid() && date > m_today))
        return {};
    return date;
}
