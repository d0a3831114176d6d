#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

#include <optional>

// How the summary reads the Uploaded texts of rows that carry no publication moment (rows of a
// project file): the writer formatted them in its locale's short date, which the reader's locale
// may not read, or may read as other days.
//
// The texts of one table are read alike, in the first of these under which every one of them
// reads as a real date not after today: the reader's short date format (as the table's date sort
// reads it); day/month/year and month/day/year, in the reader's order of day and month first,
// each with 4-digit then 2-digit years; year-month-day; day.month.year with 4-digit then 2-digit
// years. When none reads them all, the first of those that reads the most. Day and month take one
// or two digits, a year exactly those of its form; two-digit years fall into 1950-2049. Empty
// texts are no dates and take no part in the choice.
class UploadDateReading
{
public:
    // texts: each once.
    explicit UploadDateReading(const QStringList& texts, const QDate& today = QDate::currentDate());

    // The text's date; invalid when it does not read so, or reads after today.
    QDate Read(const QString& text) const;

    enum class Order
    {
        DayMonthYear,
        MonthDayYear,
        YearMonthDay,
    };
    struct Form
    {
        Order order = Order::DayMonthYear;
        char16_t separator = u'/';
        int yearDigits = 4;
    };

private:
    QDate ReadIn(const std::optional<Form>& form, const QString& text) const;

    QDate m_today;
    // Empty: the reader's short date format.
    std::optional<Form> m_form;
};
