/*
 * Checks the text-to-number readers and the ISO 8601 duration reader against fixed tables of
 * inputs and expected results. Each row of Cases names a reader, a text, whether that reader
 * should accept the text and the value it should give. readers_data turns every row into a Qt data
 * row tagged "Reader: name". readers then switches on the reader column, calls the matching
 * function and compares both its flag and the value it wrote. projectReaderMessage checks the
 * wording of the error for a rejected integer. durations_data and durations run the same kind of
 * table for DurationSecondsOfText, where -1 stands for no result.
 */
#include "core/NumberText.h"

#include <QtTest>

#include <limits>

namespace {

// The readers under test, by the name that the table's rows start with.
enum class Reader
{
    // The enumerator travels through the data table as a plain int and is cast back in readers,
    // within one run. So only NameOf and the switch in readers have to agree on these members.
    IntegerOfText,
    CountOfText,
    ReadDecimalInt,
    ReadDecimalInt64,
    // IsValidInt and IsValidInt64 are the readers whose rows also accept hexadecimal with a $, x
    // or 0x prefix. On failure they expect a partial value rather than 0.
    IsValidInt,
    IsValidInt64,
    // ReadArgumentInt is the only reader whose rows accept surrounding whitespace, including a
    // trailing blank, tab and line feed. It also refuses a plus sign that the other decimal
    // readers allow.
    ReadArgumentInt,
};

// Gives the first half of each row tag, so a failing row reads as, for example, "IsValidInt: $FF".
// The empty string at the end is reached only for a value that is none of the enumerators.
const char* NameOf(Reader reader)
{
    switch (reader) {
    case Reader::IntegerOfText:
        return "IntegerOfText";
    case Reader::CountOfText:
        return "CountOfText";
    case Reader::ReadDecimalInt:
        return "ReadDecimalInt";
    case Reader::ReadDecimalInt64:
        return "ReadDecimalInt64";
    case Reader::IsValidInt:
        return "IsValidInt";
    case Reader::IsValidInt64:
        return "IsValidInt64";
    case Reader::ReadArgumentInt:
        return "ReadArgumentInt";
    }
    return "";
}

// The edge values of each width are held as qint64, so 32-bit and 64-bit rows share one value
// column. Max32 is 2147483647 and Min32 is -2147483648.
constexpr qint64 Max32 = std::numeric_limits<int32_t>::max();
constexpr qint64 Min32 = std::numeric_limits<int32_t>::min();
constexpr qint64 Max64 = std::numeric_limits<int64_t>::max();
constexpr qint64 Min64 = std::numeric_limits<int64_t>::min();

// One row of the reader table. Rows are brace-initialised in field order: reader, name, text,
// valid, value.
struct Case
{
    Reader reader;
    // The second half of the row tag, shown in the test log next to the reader's name.
    const char* name;
    // A UTF-16 literal, so rows can hold non-ASCII digits such as full-width and Arabic-Indic
    // ones. readers_data turns it into a QString with QString::fromUtf16.
    const char16_t* text;
    // Whether the text is a number by the reader's rule. IntegerOfText and CountOfText have no
    // flag: for them a text that is no number gives the value 0.
    bool valid;
    // The expected result. For the flagged readers, it is also what they must leave in their
    // output when they refuse the text. The decimal readers and ReadArgumentInt leave 0.
    // IsValidInt and IsValidInt64 leave the digits read so far, or Max32 and Max64 on decimal
    // overflow. For example, under IsValidInt, "12ab" leaves 12 and "2147483648" leaves
    // 2147483647.
    qint64 value;
};

// clang-format off
const Case Cases[] = {
    // The integer of a response value's text: 32 bits, anything else 0.
    {Reader::IntegerOfText, "zero", u"0", true, 0},
    {Reader::IntegerOfText, "digits", u"12", true, 12},
    {Reader::IntegerOfText, "leading blanks", u"  12", true, 12},
    {Reader::IntegerOfText, "trailing blank", u"12 ", false, 0},
    {Reader::IntegerOfText, "leading tab", u"\t12", false, 0},
    {Reader::IntegerOfText, "plus sign", u"+5", true, 5},
    {Reader::IntegerOfText, "minus zero", u"-0", true, 0},
    {Reader::IntegerOfText, "negative", u"-17", true, -17},
    {Reader::IntegerOfText, "leading zeros", u"0012", true, 12},
    {Reader::IntegerOfText, "largest", u"2147483647", true, Max32},
    {Reader::IntegerOfText, "lowest", u"-2147483648", true, Min32},
    {Reader::IntegerOfText, "above the range", u"2147483648", false, 0},
    {Reader::IntegerOfText, "below the range", u"-2147483649", false, 0},
    {Reader::IntegerOfText, "far above the range", u"99999999999999999999999", false, 0},
    {Reader::IntegerOfText, "a count above 32 bits", u"3000000000", false, 0},
    {Reader::IntegerOfText, "empty", u"", false, 0},
    {Reader::IntegerOfText, "blanks only", u"   ", false, 0},
    {Reader::IntegerOfText, "sign only", u"-", false, 0},
    {Reader::IntegerOfText, "blank after the sign", u"- 5", false, 0},
    {Reader::IntegerOfText, "two signs", u"+-5", false, 0},
    {Reader::IntegerOfText, "fraction", u"1.5", false, 0},
    {Reader::IntegerOfText, "exponent", u"1e3", false, 0},
    {Reader::IntegerOfText, "hexadecimal", u"0x10", false, 0},
    {Reader::IntegerOfText, "dollar hexadecimal", u"$10", false, 0},
    {Reader::IntegerOfText, "ISO duration", u"PT4M13S", false, 0},
    {Reader::IntegerOfText, "full-width digits", u"\uFF11\uFF12", false, 0},
    {Reader::IntegerOfText, "Arabic-Indic digits", u"\u0661\u0662", false, 0},

    // The view, comment and favourite counts of a response: the same rule in 64 bits.
    {Reader::CountOfText, "zero", u"0", true, 0},
    {Reader::CountOfText, "digits", u"1500", true, 1500},
    {Reader::CountOfText, "just above 32 bits", u"2147483648", true, 2147483648LL},
    {Reader::CountOfText, "three billion", u"3000000000", true, 3000000000LL},
    {Reader::CountOfText, "largest", u"9223372036854775807", true, Max64},
    {Reader::CountOfText, "lowest", u"-9223372036854775808", true, Min64},
    {Reader::CountOfText, "leading blanks and sign", u"  +42", true, 42},
    {Reader::CountOfText, "leading zeros", u"000000000000000000000003000000000", true,
     3000000000LL},
    {Reader::CountOfText, "above the range", u"9223372036854775808", false, 0},
    {Reader::CountOfText, "below the range", u"-9223372036854775809", false, 0},
    {Reader::CountOfText, "two to the 64th", u"18446744073709551616", false, 0},
    {Reader::CountOfText, "far above the range", u"99999999999999999999999", false, 0},
    {Reader::CountOfText, "trailing blank", u"3000000000 ", false, 0},
    {Reader::CountOfText, "leading tab", u"\t5", false, 0},
    {Reader::CountOfText, "empty", u"", false, 0},
    {Reader::CountOfText, "sign only", u"+", false, 0},
    {Reader::CountOfText, "fraction", u"1.5", false, 0},
    {Reader::CountOfText, "exponent", u"3e9", false, 0},
    {Reader::CountOfText, "hexadecimal", u"0x10", false, 0},
    {Reader::CountOfText, "grouping", u"3,000,000,000", false, 0},
    {Reader::CountOfText, "full-width digits", u"\uFF11\uFF12", false, 0},

    // The project reader's integer fields and line 1.
    {Reader::ReadDecimalInt, "zero", u"0", true, 0},
    {Reader::ReadDecimalInt, "leading zeros", u"007", true, 7},
    {Reader::ReadDecimalInt, "plus", u"+12", true, 12},
    {Reader::ReadDecimalInt, "minus", u"-12", true, -12},
    {Reader::ReadDecimalInt, "blanks before", u"  5", true, 5},
    {Reader::ReadDecimalInt, "largest", u"2147483647", true, 2147483647},
    {Reader::ReadDecimalInt, "smallest", u"-2147483648", true, -2147483648LL},
    {Reader::ReadDecimalInt, "too large", u"2147483648", false, 0},
    {Reader::ReadDecimalInt, "too small", u"-2147483649", false, 0},
    {Reader::ReadDecimalInt, "many digits", u"99999999999999999999999", false, 0},
    {Reader::ReadDecimalInt, "empty", u"", false, 0},
    {Reader::ReadDecimalInt, "blanks only", u"   ", false, 0},
    {Reader::ReadDecimalInt, "sign only", u"-", false, 0},
    {Reader::ReadDecimalInt, "blank after", u"5 ", false, 0},
    {Reader::ReadDecimalInt, "blank after sign", u"- 5", false, 0},
    {Reader::ReadDecimalInt, "hexadecimal", u"0x10", false, 0},
    {Reader::ReadDecimalInt, "grouping", u"1,000", false, 0},
    {Reader::ReadDecimalInt, "Arabic-Indic digits", u"\u0661", false, 0},

    // The project reader's three count fields.
    {Reader::ReadDecimalInt64, "zero", u"0", true, 0},
    {Reader::ReadDecimalInt64, "minus zero", u"-0", true, 0},
    {Reader::ReadDecimalInt64, "plus", u"+12", true, 12},
    {Reader::ReadDecimalInt64, "blanks before", u"  3000000000", true, 3000000000LL},
    {Reader::ReadDecimalInt64, "just above 32 bits", u"2147483648", true, 2147483648LL},
    {Reader::ReadDecimalInt64, "just below 32 bits", u"-2147483649", true, -2147483649LL},
    {Reader::ReadDecimalInt64, "largest", u"9223372036854775807", true, Max64},
    {Reader::ReadDecimalInt64, "smallest", u"-9223372036854775808", true, Min64},
    {Reader::ReadDecimalInt64, "too large", u"9223372036854775808", false, 0},
    {Reader::ReadDecimalInt64, "too small", u"-9223372036854775809", false, 0},
    {Reader::ReadDecimalInt64, "many digits", u"99999999999999999999999", false, 0},
    {Reader::ReadDecimalInt64, "empty", u"", false, 0},
    {Reader::ReadDecimalInt64, "sign only", u"-", false, 0},
    {Reader::ReadDecimalInt64, "blank after", u"5 ", false, 0},
    {Reader::ReadDecimalInt64, "tab before", u"\t5", false, 0},
    {Reader::ReadDecimalInt64, "hexadecimal", u"$10", false, 0},
    {Reader::ReadDecimalInt64, "grouping", u"1,000", false, 0},
    {Reader::ReadDecimalInt64, "Arabic-Indic digits", u"\u0661", false, 0},

    // A number column's cell: decimal or hexadecimal, the digits read so far on failure.
    {Reader::IsValidInt, "123", u"123", true, 123},
    {Reader::IsValidInt, "-123", u"-123", true, -123},
    {Reader::IsValidInt, "+7", u"+7", true, 7},
    {Reader::IsValidInt, "0", u"0", true, 0},
    {Reader::IsValidInt, "007", u"007", true, 7},
    {Reader::IsValidInt, "   42", u"   42", true, 42},
    {Reader::IsValidInt, " -5", u" -5", true, -5},
    {Reader::IsValidInt, "2147483647", u"2147483647", true, Max32},
    {Reader::IsValidInt, "-2147483648", u"-2147483648", true, Min32},
    {Reader::IsValidInt, "$FF", u"$FF", true, 255},
    {Reader::IsValidInt, "$ff", u"$ff", true, 255},
    {Reader::IsValidInt, "x1A", u"x1A", true, 26},
    {Reader::IsValidInt, "X1a", u"X1a", true, 26},
    {Reader::IsValidInt, "0x10", u"0x10", true, 16},
    {Reader::IsValidInt, "0X10", u"0X10", true, 16},
    {Reader::IsValidInt, "-$10", u"-$10", true, -16},
    {Reader::IsValidInt, "+$10", u"+$10", true, 16},
    {Reader::IsValidInt, "$FFFFFFFF", u"$FFFFFFFF", true, -1},
    {Reader::IsValidInt, "$80000000", u"$80000000", true, Min32},
    {Reader::IsValidInt, "-$FFFFFFFF", u"-$FFFFFFFF", true, 1},
    {Reader::IsValidInt, "$00000000FF", u"$00000000FF", true, 255},
    {Reader::IsValidInt, "empty", u"", false, 0},
    {Reader::IsValidInt, "   ", u"   ", false, 0},
    {Reader::IsValidInt, "-", u"-", false, 0},
    {Reader::IsValidInt, "+", u"+", false, 0},
    {Reader::IsValidInt, "- 5", u"- 5", false, 0},
    {Reader::IsValidInt, "\t42", u"\t42", false, 0},
    {Reader::IsValidInt, "42 ", u"42 ", false, 42},
    {Reader::IsValidInt, "12ab", u"12ab", false, 12},
    {Reader::IsValidInt, "-12ab", u"-12ab", false, 12},
    {Reader::IsValidInt, "1.5", u"1.5", false, 1},
    {Reader::IsValidInt, "1,000", u"1,000", false, 1},
    {Reader::IsValidInt, "abc", u"abc", false, 0},
    {Reader::IsValidInt, "full-width digits", u"\uFF11\uFF12", false, 0},
    {Reader::IsValidInt, "2147483648", u"2147483648", false, Max32},
    {Reader::IsValidInt, "-2147483649", u"-2147483649", false, Max32},
    {Reader::IsValidInt, "99999999999", u"99999999999", false, Max32},
    {Reader::IsValidInt, "$", u"$", false, 0},
    {Reader::IsValidInt, "0x", u"0x", false, 0},
    {Reader::IsValidInt, "$1G", u"$1G", false, 1},
    {Reader::IsValidInt, "$FFFFFFFFZ", u"$FFFFFFFFZ", false, -1},
    {Reader::IsValidInt, "$100000000", u"$100000000", false, 0x10000000},
    {Reader::IsValidInt, "-$100000000", u"-$100000000", false, 0x10000000},
    {Reader::IsValidInt, "0x123456789", u"0x123456789", false, 0x12345678},
    {Reader::IsValidInt, "$FFFFFFFFF", u"$FFFFFFFFF", false, -1},
    {Reader::IsValidInt, "0x-1", u"0x-1", false, 0},

    // What the number sort reads: decimal cells in 64 bits, hexadecimal ones as 32-bit patterns.
    {Reader::IsValidInt64, "123", u"123", true, 123},
    {Reader::IsValidInt64, "   42", u"   42", true, 42},
    {Reader::IsValidInt64, "-123", u"-123", true, -123},
    {Reader::IsValidInt64, "2147483648", u"2147483648", true, 2147483648LL},
    {Reader::IsValidInt64, "3000000000", u"3000000000", true, 3000000000LL},
    {Reader::IsValidInt64, "-2147483649", u"-2147483649", true, -2147483649LL},
    {Reader::IsValidInt64, "99999999999", u"99999999999", true, 99999999999LL},
    {Reader::IsValidInt64, "9223372036854775807", u"9223372036854775807", true, Max64},
    {Reader::IsValidInt64, "-9223372036854775808", u"-9223372036854775808", true, Min64},
    {Reader::IsValidInt64, "$FFFFFFFF", u"$FFFFFFFF", true, -1},
    {Reader::IsValidInt64, "$80000000", u"$80000000", true, Min32},
    {Reader::IsValidInt64, "-$80000000", u"-$80000000", true, Min32},
    {Reader::IsValidInt64, "0x7FFFFFFF", u"0x7FFFFFFF", true, Max32},
    {Reader::IsValidInt64, "-$FFFFFFFF", u"-$FFFFFFFF", true, 1},
    {Reader::IsValidInt64, "empty", u"", false, 0},
    {Reader::IsValidInt64, "12ab", u"12ab", false, 12},
    {Reader::IsValidInt64, "3000000000 ", u"3000000000 ", false, 3000000000LL},
    {Reader::IsValidInt64, "-3000000000x", u"-3000000000x", false, 3000000000LL},
    {Reader::IsValidInt64, "-9223372036854775808x", u"-9223372036854775808x", false, Max64},
    {Reader::IsValidInt64, "9223372036854775808", u"9223372036854775808", false, Max64},
    {Reader::IsValidInt64, "-9223372036854775809", u"-9223372036854775809", false, Max64},
    {Reader::IsValidInt64, "99999999999999999999", u"99999999999999999999", false, Max64},
    {Reader::IsValidInt64, "$100000000", u"$100000000", false, 0x10000000},
    {Reader::IsValidInt64, "$FFFFFFFFZ", u"$FFFFFFFFZ", false, -1},
    {Reader::IsValidInt64, "\t42", u"\t42", false, 0},

    // A number given on the command line.
    {Reader::ReadArgumentInt, "7", u"7", true, 7},
    {Reader::ReadArgumentInt, "10", u"10", true, 10},
    {Reader::ReadArgumentInt, "007", u"007", true, 7},
    {Reader::ReadArgumentInt, "-1", u"-1", true, -1},
    {Reader::ReadArgumentInt, "-0", u"-0", true, 0},
    {Reader::ReadArgumentInt, "blank before", u" 7", true, 7},
    {Reader::ReadArgumentInt, "blank after", u"7 ", true, 7},
    {Reader::ReadArgumentInt, "tab and line feed around", u"\t7\n", true, 7},
    {Reader::ReadArgumentInt, "largest", u"2147483647", true, Max32},
    {Reader::ReadArgumentInt, "plus sign", u"+7", false, 0},
    {Reader::ReadArgumentInt, "blank and plus sign", u" +7", false, 0},
    {Reader::ReadArgumentInt, "too large", u"2147483648", false, 0},
    {Reader::ReadArgumentInt, "empty", u"", false, 0},
    {Reader::ReadArgumentInt, "blank only", u" ", false, 0},
    {Reader::ReadArgumentInt, "caption", u"Views", false, 0},
    {Reader::ReadArgumentInt, "hexadecimal", u"0x7", false, 0},
    {Reader::ReadArgumentInt, "exponent", u"1e1", false, 0},
    {Reader::ReadArgumentInt, "no-break space before", u"\u00A07", false, 0},
    {Reader::ReadArgumentInt, "Arabic-Indic digit", u"\u0661", false, 0},
};
// clang-format on

} // namespace

// QTest runs each private slot in turn, and it runs readers and durations once for every row their
// _data slot adds.
class NumberTextTest : public QObject
{
    Q_OBJECT

private slots:
    void readers_data();
    void readers();
    void projectReaderMessage();
    void durations_data();
    void durations();
};

// Stores the reader as an int, so this column needs no registered metatype. QTest::addRow formats
// the tag printf-style from the reader name and row name, for example "CountOfText: three
// billion".
void NumberTextTest::readers_data()
{
    QTest::addColumn<int>("reader");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<qint64>("value");
    // Rows are added in table order, so the log lists them grouped by reader as the table is laid
    // out.
    for (const Case& c : Cases) {
        QTest::addRow("%s: %s", NameOf(c.reader), c.name)
            << int(c.reader) << QString::fromUtf16(c.text) << c.valid << c.value;
    }
}

// Fetches the four columns by the names readers_data gave them, then checks the one reader that
// the row names.
void NumberTextTest::readers()
{
    QFETCH(int, reader);
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(qint64, value);

    // The readers with a flag must always write their value.
    switch (Reader(reader)) {
    // IntegerOfText has no flag and gives 0 for any text it refuses. This first checks the table
    // itself: a row marked invalid with a nonzero value would be a table error, not a reader
    // error.
    case Reader::IntegerOfText:
        QVERIFY(valid || value == 0);
        QCOMPARE(qint64(IntegerOfText(text)), value);
        break;
    // CountOfText follows the same rule as IntegerOfText in 64 bits. For example, "3000000000" is
    // refused by IntegerOfText but gives 3000000000 here.
    case Reader::CountOfText:
        QVERIFY(valid || value == 0);
        QCOMPARE(qint64(CountOfText(text)), value);
        break;
    case Reader::ReadDecimalInt: {
        // Seeded with 99, which no ReadDecimalInt row expects. A reader that left its output
        // untouched on failure would then fail the value comparison instead of passing by chance.
        int32_t read = 99;
        // Both the returned flag and the written value are checked for every row, accepted or
        // refused.
        QCOMPARE(ReadDecimalInt(text, read), valid);
        QCOMPARE(qint64(read), value);
        break;
    }
    case Reader::ReadDecimalInt64: {
        // The same seed guards ReadDecimalInt64. Its failing rows all expect 0 to be written.
        int64_t read = 99;
        QCOMPARE(ReadDecimalInt64(text, read), valid);
        QCOMPARE(qint64(read), value);
        break;
    }
    case Reader::IsValidInt: {
        // 12345 differs from every IsValidInt expectation. So a partial value such as 12 for
        // "12ab", or the Max32 left by an overflow, has to really be written.
        int32_t read = 12345;
        QCOMPARE(IsValidInt(text, read), valid);
        QCOMPARE(qint64(read), value);
        break;
    }
    case Reader::IsValidInt64: {
        // The same seed for IsValidInt64. Here a decimal overflow leaves Max64, while hexadecimal
        // is still read as a 32-bit pattern: "$FFFFFFFF" gives -1.
        int64_t read = 12345;
        QCOMPARE(IsValidInt64(text, read), valid);
        QCOMPARE(qint64(read), value);
        break;
    }
    case Reader::ReadArgumentInt: {
        // ReadArgumentInt writes a plain int. Like every other result, it is widened to qint64 so
        // one QCOMPARE form serves all readers.
        int read = 12345;
        QCOMPARE(ReadArgumentInt(text, read), valid);
        QCOMPARE(qint64(read), value);
        break;
    }
    }
}

// The message quotes the refused text unchanged between single quotes, blanks included. An empty
// text gives two adjacent quotes.
void NumberTextTest::projectReaderMessage()
{
    QCOMPARE(NotAValidInteger(u" 1 2").Message(),
             QStringLiteral("' 1 2' is not a valid integer value"));
    QCOMPARE(NotAValidInteger(u"").Message(), QStringLiteral("'' is not a valid integer value"));
}

// The seconds column holds the expected total, or -1 when DurationSecondsOfText should give no
// value. Parts are added as weeks of 604800 s, days of 86400 s, hours of 3600 s and minutes of 60
// s.
void NumberTextTest::durations_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("seconds"); // -1: none
    // 4 minutes and 13 seconds make 4·60 + 13 = 253.
    QTest::newRow("minutes and seconds") << "PT4M13S" << qint64(253);
    QTest::newRow("hours only") << "PT1H" << qint64(3600);
    QTest::newRow("seconds only") << "PT15S" << qint64(15);
    // One day and two hours make 86400 + 7200 = 93600.
    QTest::newRow("days and hours") << "P1DT2H" << qint64(93600);
    QTest::newRow("live: zero days") << "P0D" << qint64(0);
    // 1 week, 2 days, 3 hours, 4 minutes and 5 seconds make 604800 + 172800 + 10800 + 240 + 5 =
    // 788645.
    QTest::newRow("weeks") << "P1W2DT3H4M5S" << qint64(788645);
    // 3·3600 + 33·60 + 12 = 10800 + 1980 + 12 = 12792.
    QTest::newRow("every time part") << "PT3H33M12S" << qint64(12792);
    QTest::newRow("large part") << "PT100000S" << qint64(100000);
    // Leading zeros in a part are read as decimal: 007 minutes is 7·60 = 420.
    QTest::newRow("leading zeros") << "PT007M" << qint64(420);
    QTest::newRow("empty") << "" << qint64(-1);
    QTest::newRow("P alone") << "P" << qint64(-1);
    QTest::newRow("T without a part") << "PT" << qint64(-1);
    QTest::newRow("T after a day without a part") << "P1DT" << qint64(-1);
    QTest::newRow("no P") << "T4M13S" << qint64(-1);
    QTest::newRow("plain number") << "253" << qint64(-1);
    QTest::newRow("lower case") << "pt4m13s" << qint64(-1);
    // An M or Y before the T is refused. Only W and D are accepted before T, and only H, M and S
    // after it.
    QTest::newRow("months") << "P1M" << qint64(-1);
    QTest::newRow("years") << "P1Y" << qint64(-1);
    QTest::newRow("hours before T") << "P1H" << qint64(-1);
    QTest::newRow("days after T") << "PT1D" << qint64(-1);
    // The time parts must come in H, M, S order and each at most once, so out-of-order and
    // repeated designators fail.
    QTest::newRow("out of order") << "PT13S4M" << qint64(-1);
    QTest::newRow("twice") << "PT1M2M" << qint64(-1);
    QTest::newRow("two Ts") << "PT1HT2M" << qint64(-1);
    QTest::newRow("number without designator") << "PT15" << qint64(-1);
    QTest::newRow("designator without number") << "PTM" << qint64(-1);
    QTest::newRow("fraction") << "PT1.5S" << qint64(-1);
    QTest::newRow("sign") << "-PT1S" << qint64(-1);
    QTest::newRow("negative part") << "PT-1S" << qint64(-1);
    QTest::newRow("blank around") << " PT1S" << qint64(-1);
    QTest::newRow("blank after") << "PT1S " << qint64(-1);
    QTest::newRow("unknown designator") << "PT1X" << qint64(-1);
    QTest::newRow("Arabic-Indic digits") << QString::fromUtf8("PT\u0661S") << qint64(-1);
    // The largest accepted total is a single seconds part of 9223372036854775807, the qint64
    // maximum.
    QTest::newRow("largest") << "PT9223372036854775807S" << qint64(9223372036854775807);
    QTest::newRow("part beyond 64 bits") << "PT9223372036854775808S" << qint64(-1);
    // The week count fits in 64 bits, but 15250284452472 · 604800 = 9223372036855065600, which is
    // past the maximum. So the multiplication has to be checked too.
    QTest::newRow("product beyond 64 bits") << "P15250284452472W" << qint64(-1);
    // Each part fits, but 2562047788015215 · 3600 = 9223372036854774000, plus 1800 plus 8 gives
    // 9223372036854775808. That is one past the maximum, so the running sum has to be checked as
    // well.
    QTest::newRow("sum beyond 64 bits") << "PT2562047788015215H30M8S" << qint64(-1);
}

// A negative expected value means DurationSecondsOfText must give an empty optional. Otherwise it
// must hold exactly the expected number of seconds.
void NumberTextTest::durations()
{
    QFETCH(QString, text);
    QFETCH(qint64, seconds);
    const std::optional<int64_t> read = DurationSecondsOfText(text);
    if (seconds < 0) {
        // value_or(0) is used only to build the failure message, so an unexpected result shows its
        // number in the log.
        QVERIFY2(!read, qPrintable(QString::number(read.value_or(0))));
    } else {
        QVERIFY(read);
        QCOMPARE(qint64(*read), seconds);
    }
}

// Runs the test object under a QCoreApplication, with no GUI application created.
QTEST_GUILESS_MAIN(NumberTextTest)
#include "tst_NumberText.moc"
