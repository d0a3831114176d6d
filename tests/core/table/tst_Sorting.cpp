/*
 * Tests how the results table sorts: the integer and date comparisons, each column's sort mode,
 * what repeated clicks on a column do to the row order and to SortState's per-column descending
 * flags, CompareRows on missing rows and sub-items, the debug lines a sort writes, and the watch
 * page address. Rows come from RecordWith, which puts a given text into one column and names each
 * row by an id, so an order is checked as a list of ids. SortedOrder with keys built once per row
 * is compared with its comparison-based form in several locales. Random rows from a seeded
 * generator check that sorting keeps every row exactly once.
 */
#include "DebugLines.h"
#include "core/platform/DebugLog.h"
#include "core/platform/LocaleFacts.h"
#include "core/table/ResultsModel.h"
#include "core/table/Sorting.h"
#include "core/table/WatchPage.h"

#include <QCollator>
#include <QLoggingCategory>
#include <QRandomGenerator>
#include <QtTest>

#include <limits>

namespace {

// A record whose cell of column shows text; the id names the row.
std::unique_ptr<VideoRecord> RecordWith(int column, const QString& text, const QString& id)
{
    // Every other cell keeps a fixed value, so rows differ only in the chosen column and equal
    // rows show whether the sort is stable.
    auto record = std::make_unique<VideoRecord>();
    record->id = id;
    record->keyword = QStringLiteral("kw");
    record->title = QStringLiteral("plain");
    record->description = QStringLiteral("plain");
    switch (column) {
    case ColumnRank:
        record->rank = text.toInt();
        break;
    case ColumnKeyword:
        record->keyword = text;
        break;
    case ColumnTitle:
        record->title = text;
        break;
    case ColumnInTitle:
        // In title is not set directly: a title containing the keyword kw stands for Y, and one
        // without it stands for N.
        record->title =
            text == QStringLiteral("Y") ? QStringLiteral("a kw b") : QStringLiteral("x");
        break;
    case ColumnInDescription:
        record->description =
            text == QStringLiteral("Y") ? QStringLiteral("kw") : QStringLiteral("x");
        break;
    case ColumnUploaded:
        record->uploaded = text;
        break;
    case ColumnViews:
        record->viewCount = text.toLongLong();
        break;
    case ColumnLikes:
        record->likeCount = text;
        break;
    case ColumnComments:
        record->commentCount = text.toLongLong();
        break;
    case ColumnResults:
        record->totalResults = text.toInt();
        break;
    // Columns without a case, such as Link, keep their defaults, so all their cells show the same
    // text.
    default:
        break;
    }
    return record;
}

// Ids are the prefix plus the index, r0, r1 and so on; a different prefix tells rows from a later
// fill apart.
void Fill(ResultsModel& model, int column, const QStringList& cells, const QString& prefix = "r")
{
    for (int i = 0; i < cells.size(); ++i)
        model.AddResultRow(RecordWith(column, cells[i], prefix + QString::number(i)));
}

QStringList Ids(const ResultsModel& model)
{
    QStringList ids;
    for (int i = 0; i < model.RowCount(); ++i)
        ids << model.Row(i).record->id;
    return ids;
}

QString Day(int year, int month, int day)
{
    // Written in the default locale's short date format, the form IsValidDate reads back.
    return ShortDateText(QDate(year, month, day));
}

// The program's own debug lines collected since StartCollectingDebugLines.
QStringList ProgramDebugLines()
{
    QStringList lines;
    for (const DebugLine& line : CollectedDebugLines()) {
        // Keeps only lines of the program's own debug category and drops Qt's and the tests'
        // lines.
        if (line.category == QLatin1String("korvelo.debug"))
            lines << line.text;
    }
    return lines;
}

// Rows built to trip a sort whose comparison is not a strict weak order: readable and
// unreadable numbers and dates, duplicates, blanks, odd texts.
void FillAdversarial(ResultsModel& model, int count, quint32 seed)
{
    // A fixed seed gives the same rows on every run, so a failure can be repeated.
    QRandomGenerator random(seed);
    const QStringList oddNumbers = {
        "",  "abc",         "12a",        " 7",          "7 ",        "-3", "$FF",  "0x1g",
        "-", "99999999999", "2147483647", "-2147483648", "$FFFFFFFF", "x",  "１２", "+5"};
    const QStringList oddTitles = {"",    "a",      "A",      "co-op", "coop",    "it's",
                                   "its", "Éclair", "eclair", "zz",    "😀 smile", "\u00e4b",
                                   "ab",  " a",     "a ",     "Z"};
    for (int i = 0; i < count; ++i) {
        auto record = std::make_unique<VideoRecord>();
        record->id = QString::number(i);
        record->rank = int(random.bounded(50));
        record->keyword = oddTitles[int(random.bounded(oddTitles.size()))];
        record->title = oddTitles[int(random.bounded(oddTitles.size()))];
        record->description = oddTitles[int(random.bounded(oddTitles.size()))];
        // About half the like counts are plain numbers and the rest are odd texts from the list.
        record->likeCount = random.bounded(2) ? oddNumbers[int(random.bounded(oddNumbers.size()))]
                                              : QString::number(random.bounded(100));
        // About a quarter of the dates are unreadable, a quarter empty, and half are real days
        // from 2005 to 2024; days 1 to 28 are valid in every month.
        switch (random.bounded(4)) {
        case 0:
            record->uploaded = QStringLiteral("not a date");
            break;
        case 1:
            record->uploaded = QString();
            break;
        default:
            record->uploaded = Day(2005 + int(random.bounded(20)), 1 + int(random.bounded(12)),
                                   1 + int(random.bounded(28)));
        }
        // Views take only five values, so many rows tie.
        record->viewCount = int(random.bounded(5)) * 1000;
        record->commentCount = int(random.bounded(3));
        record->totalResults = int(random.bounded(1000000));
        model.AddResultRow(std::move(record));
    }
}

} // namespace

class SortingTest : public QObject
{
    Q_OBJECT

private slots:
    // Date texts and text collation depend on the default locale, so the expected orders assume
    // en_US.
    void initTestCase() { QLocale::setDefault(QLocale(QStringLiteral("en_US"))); }
    // Turns logging back off and stops collecting after each test, even when debugLines fails
    // partway.
    void cleanup()
    {
        QLoggingCategory::setFilterRules(QString());
        StopCollectingDebugLines();
    }

    void compareInts();
    void compareDates();
    void modes();
    void columnClicks_data();
    void columnClicks();
    void flagsPerColumn();
    void flagsSurviveClearAndNewRows();
    void emptyTableToggles();
    void compareRowsMissingRowAndParameter();
    void debugLines();
    void keysGiveTheComparisonOrder_data();
    void keysGiveTheComparisonOrder();
    void adversarialRows();
    void watchPageAddress();
};

void SortingTest::compareInts()
{
    QCOMPARE(CompareInts(2, 1), 1);
    QCOMPARE(CompareInts(1, 2), -1);
    QCOMPARE(CompareInts(-7, -7), 0);
    // Subtracting int32 max from int32 min would overflow, so the result must be the sign only.
    QCOMPARE(CompareInts(std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()),
             -1);
    // Arguments beyond 32 bits compare as 64-bit values.
    QCOMPARE(CompareInts(3000000000LL, 2147483647), 1);
    QCOMPARE(CompareInts(std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max()),
             -1);
}

void SortingTest::compareDates()
{
    const QDateTime morning(QDate(2020, 5, 1), QTime(8, 0));
    const QDateTime evening(QDate(2020, 5, 1), QTime(20, 0));
    QCOMPARE(CompareDates(evening, morning), 1);
    QCOMPARE(CompareDates(morning, evening), -1);
    QCOMPARE(CompareDates(morning, morning), 0);
    // ZeroDateTime sorts below any real date, here 1 January 1900.
    QCOMPARE(CompareDates(ZeroDateTime(), QDateTime(QDate(1900, 1, 1), QTime(0, 0))), -1);

    QDateTime read;
    QVERIFY(IsValidDate(Day(2021, 3, 4), read));
    QCOMPARE(read.date(), QDate(2021, 3, 4));
    // A failed read must reset the output to ZeroDateTime rather than leave the previous value in
    // place.
    read = QDateTime::currentDateTime();
    QVERIFY(!IsValidDate(QStringLiteral("soon"), read));
    QCOMPARE(read, ZeroDateTime());
}

void SortingTest::modes()
{
    // One mode per column, in column order; a new SortState starts in text mode with no column
    // descending.
    const SortMode expected[ResultColumnCount] = {smNumber, smText,   smText,  smText,
                                                  smText,   smText,   smDate,  smNumber,
                                                  smNumber, smNumber, smNumber};
    for (int column = 0; column < ResultColumnCount; ++column)
        QCOMPARE(SortModeOfColumn(column), expected[column]);
    SortState state;
    QCOMPARE(state.Mode(), smText);
    for (int column = 0; column < ResultColumnCount; ++column)
        QVERIFY(!state.SortDescending(column));
}

void SortingTest::columnClicks_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<QStringList>("cells");
    QTest::addColumn<int>("clicks");
    QTest::addColumn<QStringList>("expected");

    const QStringList views = {"5", "300", "20"};
    // A first click puts numbers largest first, while text and dates start ascending (see Title
    // and Uploaded below).
    QTest::newRow("Views first click: most first")
        << int(ColumnViews) << views << 1 << QStringList{"r1", "r2", "r0"};
    QTest::newRow("Views second click: fewest first")
        << int(ColumnViews) << views << 2 << QStringList{"r0", "r2", "r1"};
    QTest::newRow("Views third click: most first again")
        << int(ColumnViews) << views << 3 << QStringList{"r1", "r2", "r0"};
    const QStringList bigViews = {"5", "3000000000", "2147483647", "2147483648"};
    // 3000000000 and 2147483648 exceed int32, so views compare as 64-bit values: 3000000000,
    // 2147483648, 2147483647, 5.
    QTest::newRow("Views first click: 3,000,000,000 views first")
        << int(ColumnViews) << bigViews << 1 << QStringList{"r1", "r3", "r2", "r0"};
    QTest::newRow("Views second click: 3,000,000,000 views last")
        << int(ColumnViews) << bigViews << 2 << QStringList{"r0", "r2", "r3", "r1"};
    QTest::newRow("Comments first click: counts beyond 32 bits")
        << int(ColumnComments) << QStringList{"-3000000000", "4294967296", "7"} << 1
        << QStringList{"r1", "r2", "r0"};
    QTest::newRow("# first click: highest first")
        << int(ColumnRank) << QStringList{"1", "3", "2"} << 1 << QStringList{"r1", "r2", "r0"};
    QTest::newRow("Results first click: largest first")
        << int(ColumnResults) << QStringList{"10", "1000000", "999"} << 1
        << QStringList{"r1", "r2", "r0"};
    QTest::newRow("Comments second click: smallest first")
        << int(ColumnComments) << QStringList{"4", "-1", "9"} << 2 << QStringList{"r1", "r0", "r2"};
    // Equal cells keep their original order: r1 before r3 and r0 before r2.
    QTest::newRow("In Title: N before Y") << int(ColumnInTitle) << QStringList{"Y", "N", "Y", "N"}
                                          << 1 << QStringList{"r1", "r3", "r0", "r2"};
    QTest::newRow("In Description: N before Y, then Y first")
        << int(ColumnInDescription) << QStringList{"Y", "N", "Y", "N"} << 2
        << QStringList{"r0", "r2", "r1", "r3"};
    // Lower case comes first among equal letters: apple (r2) before Apple (r1).
    QTest::newRow("Title ascending, letter case told apart")
        << int(ColumnTitle) << QStringList{"banana", "Apple", "apple", "cherry"} << 1
        << QStringList{"r2", "r1", "r0", "r3"};
    QTest::newRow("Title second click descending")
        << int(ColumnTitle) << QStringList{"banana", "Apple", "apple", "cherry"} << 2
        << QStringList{"r3", "r0", "r1", "r2"};
    QTest::newRow("Keyword ascending") << int(ColumnKeyword) << QStringList{"zebra", "ant", "moth"}
                                       << 1 << QStringList{"r1", "r2", "r0"};
    // The empty text and 0 are equal, so r0, r2 and r3 keep their input order after 5.
    QTest::newRow("Likes: empty counts 0, two empty equal")
        << int(ColumnLikes) << QStringList{"", "5", "", "0"} << 1
        << QStringList{"r1", "r0", "r2", "r3"};
    QTest::newRow("Likes: empty below every positive count")
        << int(ColumnLikes) << QStringList{"", "1", "2"} << 1 << QStringList{"r2", "r1", "r0"};
    QTest::newRow("Likes: two unreadable numbers equal")
        << int(ColumnLikes) << QStringList{"abc", "12a", "zzz"} << 1
        << QStringList{"r0", "r1", "r2"};
    // The second click reverses the direction, but equal rows still keep their input order, so the
    // sort is stable both ways.
    QTest::newRow("Likes: two unreadable numbers equal, also reversed")
        << int(ColumnLikes) << QStringList{"abc", "12a", "zzz"} << 2
        << QStringList{"r0", "r1", "r2"};
    // 12a counts as 12 against readable numbers and lands between 20 and 3, yet it equals other
    // unreadable texts; rules like these are what adversarialRows exercises.
    QTest::newRow("Likes: unreadable against readable uses its digits")
        << int(ColumnLikes) << QStringList{"3", "12a", "20"} << 1 << QStringList{"r2", "r1", "r0"};
    // "   5" reads as 5 and sorts last; "12 " counts as 12, between 13 and 11.
    QTest::newRow("Likes: leading blanks read, trailing blank fails with its digits")
        << int(ColumnLikes) << QStringList{"11", "12 ", "13", "   5"} << 1
        << QStringList{"r2", "r1", "r0", "r3"};
    // $, 0x, 0X, x and X all mark hexadecimal, giving 32, 31, 16, 8, 3, with -$1 last.
    QTest::newRow("Likes: hexadecimal forms")
        << int(ColumnLikes) << QStringList{"$10", "0x20", "x8", "-$1", "X3", "0X1f"} << 1
        << QStringList{"r1", "r5", "r0", "r2", "r4", "r3"};
    QTest::newRow("Likes: a hexadecimal number too large for 32 bits counts with its digits")
        << int(ColumnLikes) << QStringList{"$100000000", "268435457", "268435455"} << 1
        << QStringList{"r1", "r0", "r2"};
    // 99999999999999999999 overflows 64 bits and sorts above 9223372036854775806.
    QTest::newRow("Likes: decimals beyond 32 bits read, beyond 64 bits count as the largest")
        << int(ColumnLikes)
        << QStringList{"2147483648", "99999999999999999999", "9223372036854775806"} << 1
        << QStringList{"r1", "r2", "r0"};
    // Garbage and the empty text both read as ZeroDateTime and keep their order ahead of the real
    // dates, which follow oldest first.
    QTest::newRow("Uploaded: unreadable dates first")
        << int(ColumnUploaded)
        << QStringList{Day(2020, 5, 1), "garbage", Day(2019, 1, 1), "", Day(2019, 12, 31)} << 1
        << QStringList{"r1", "r3", "r2", "r4", "r0"};
    // Latest first puts the zero dates last, still in input order r1, r3.
    QTest::newRow("Uploaded: second click latest first, unreadable last")
        << int(ColumnUploaded)
        << QStringList{Day(2020, 5, 1), "garbage", Day(2019, 1, 1), "", Day(2049, 12, 31)} << 2
        << QStringList{"r4", "r0", "r2", "r1", "r3"};
    QTest::newRow("Link: one text, order kept")
        << int(ColumnLink) << QStringList{"", "", ""} << 1 << QStringList{"r0", "r1", "r2"};
}

void SortingTest::columnClicks()
{
    QFETCH(int, column);
    QFETCH(QStringList, cells);
    QFETCH(int, clicks);
    QFETCH(QStringList, expected);

    ResultsModel model;
    Fill(model, column, cells);
    SortState state;
    for (int i = 0; i < clicks; ++i)
        SortResults(model, column, state);
    QCOMPARE(Ids(model), expected);
    // A click also switches the state to the clicked column's mode.
    QCOMPARE(state.Mode(), SortModeOfColumn(column));
    // Each click toggles that column's flag, so the flag is set after an odd number of clicks.
    QCOMPARE(state.SortDescending(column), clicks % 2 == 1);
}

void SortingTest::flagsPerColumn()
{
    ResultsModel model;
    const QStringList titles = {"b", "a", "c"};
    const int views[] = {1, 3, 2};
    for (int i = 0; i < 3; ++i) {
        auto record = RecordWith(ColumnTitle, titles[i], "r" + QString::number(i));
        record->viewCount = views[i];
        model.AddResultRow(std::move(record));
    }
    SortState state;
    // Sorting Views between the two Title clicks leaves Title's flag alone: the third call toggles
    // Title back and sorts c, b, a.
    SortResults(model, ColumnTitle, state);
    QCOMPARE(Ids(model), (QStringList{"r1", "r0", "r2"}));
    SortResults(model, ColumnViews, state);
    QCOMPARE(Ids(model), (QStringList{"r1", "r2", "r0"}));
    SortResults(model, ColumnTitle, state);
    QCOMPARE(Ids(model), (QStringList{"r2", "r0", "r1"}));
    QVERIFY(!state.SortDescending(ColumnTitle));
    QVERIFY(state.SortDescending(ColumnViews));
}

void SortingTest::flagsSurviveClearAndNewRows()
{
    ResultsModel model;
    SortState state;
    Fill(model, ColumnViews, {"1", "9"});
    SortResults(model, ColumnViews, state);
    QCOMPARE(Ids(model), (QStringList{"r1", "r0"}));

    // Clear keeps the sort state: the Views flag is still set, so the next click turns it off and
    // sorts fewest first, 7, 50, 600.
    model.Clear();
    Fill(model, ColumnViews, {"50", "7", "600"}, "n");
    // Appended rows keep their order until the next click.
    QCOMPARE(Ids(model), (QStringList{"n0", "n1", "n2"}));
    SortResults(model, ColumnViews, state);
    QCOMPARE(Ids(model), (QStringList{"n1", "n0", "n2"}));

    // Rows appended after a sort go to the end.
    Fill(model, ColumnViews, {"1"}, "m");
    QCOMPARE(Ids(model), (QStringList{"n1", "n0", "n2", "m0"}));
}

void SortingTest::emptyTableToggles()
{
    ResultsModel model;
    SortState state;
    // A click on an empty table still toggles the flag and sets the mode, so the second click
    // sorts fewest first.
    SortResults(model, ColumnViews, state);
    QVERIFY(state.SortDescending(ColumnViews));
    QCOMPARE(state.Mode(), smNumber);
    Fill(model, ColumnViews, {"1", "9"});
    SortResults(model, ColumnViews, state);
    QCOMPARE(Ids(model), (QStringList{"r0", "r1"}));

    // A column outside the table changes nothing.
    SortResults(model, ResultColumnCount, state);
    SortResults(model, -1, state);
    QCOMPARE(Ids(model), (QStringList{"r0", "r1"}));
}

void SortingTest::compareRowsMissingRowAndParameter()
{
    ResultsModel model;
    Fill(model, ColumnViews, {"1", "9"});
    SortState state;
    // CompareRows reads the mode from the state, and a new state is in text mode.
    state.SetMode(smNumber);
    const ResultRow* first = &model.Row(0);
    const ResultRow* second = &model.Row(1);
    // The parameter is a sub-item index one below the column; a null row on either side gives 0.
    QCOMPARE(CompareRows(nullptr, second, ColumnViews - 1, state), 0);
    QCOMPARE(CompareRows(first, nullptr, ColumnViews - 1, state), 0);
    // With the Views flag clear, 1 against 9 gives 1; toggling the flag below flips the result to
    // -1.
    QCOMPARE(CompareRows(first, second, ColumnViews - 1, state), 1);
    QCOMPARE(CompareRows(second, first, ColumnViews - 1, state), -1);
    // Parameter -1 reads the captions; a sub-item that does not exist reads as an empty text.
    QCOMPARE(CompareRows(first, second, -1, state), 0);
    QCOMPARE(CompareRows(first, second, SubItemCount, state), 0);
    state.ToggleSortDescending(ColumnViews);
    QCOMPARE(CompareRows(first, second, ColumnViews - 1, state), -1);
    state.SetMode(smText);
    QVERIFY(CompareRows(first, second, ColumnViews - 1, state) > 0); // "9" after "1", reversed
}

void SortingTest::debugLines()
{
    StartCollectingDebugLines();
    // A rule ending in ".debug" would name the message type of a category "korvelo".
    QLoggingCategory::setFilterRules(QStringLiteral("korvelo.debug*=true"));
    // DebugLogEnabled must follow the filter rule, or no lines would be written.
    QVERIFY(DebugLogEnabled());

    ResultsModel model;
    const QStringList dates = {Day(2020, 5, 1), "garbage"};
    Fill(model, ColumnUploaded, dates);
    SortState state;
    // In number mode the sort writes only its opening line, whatever comparisons run.
    SortResults(model, ColumnViews, state);
    QStringList lines = ProgramDebugLines();
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines[0].endsWith(QStringLiteral("] 7")), qPrintable(lines[0]));
    // The line starts with a bracketed two-digit date and time.
    QVERIFY(QRegularExpression(QStringLiteral(R"(^\[\d\d-\d\d-\d\d \d\d:\d\d:\d\d\] 7$)"))
                .match(lines[0])
                .hasMatch());

    StartCollectingDebugLines();
    // The date sort logs each text that IsValidDate checks, followed by its verdict, and the
    // garbage row sorts first.
    SortResults(model, ColumnUploaded, state);
    lines = ProgramDebugLines();
    QCOMPARE(Ids(model), (QStringList{"r1", "r0"}));
    // At least five lines: the opening line plus the four lines of one comparison.
    QVERIFY(lines.size() >= 5);
    QVERIFY(lines[0].endsWith(QStringLiteral("] 6")));
    // Each comparison: both texts, each followed by its verdict.
    QCOMPARE((lines.size() - 1) % 4, 0);
    // After the opening line, lines come in pairs of text and verdict.
    for (int i = 1; i < lines.size(); i += 2) {
        const QString text = lines[i].mid(lines[i].indexOf(u']') + 2);
        const QString verdict = lines[i + 1].mid(lines[i + 1].indexOf(u']') + 2);
        QVERIFY2(dates.contains(text), qPrintable(text));
        QCOMPARE(verdict, text == dates[0] ? QStringLiteral("IsValidDate: True")
                                           : QStringLiteral("IsValidDate: False"));
    }
}

void SortingTest::keysGiveTheComparisonOrder_data()
{
    QTest::addColumn<QString>("locale");
    QTest::newRow("en_US") << "en_US";
    QTest::newRow("de_DE") << "de_DE";
    QTest::newRow("sv_SE") << "sv_SE";
    QTest::newRow("ja_JP") << "ja_JP";
    QTest::newRow("C") << "C";
}

// Sorting by keys made once per row gives the order that comparing the cells anew gives.
void SortingTest::keysGiveTheComparisonOrder()
{
    QFETCH(QString, locale);
    // The default locale sets collation and date texts, so both orders are checked under each
    // locale.
    QLocale::setDefault(QLocale(locale));
    ResultsModel model;
    FillAdversarial(model, 600, 7);
    // Texts beyond the basic plane, and one that only differs past a surrogate.
    Fill(model, ColumnTitle, {"\U0001F600", "\uFFFD", "\uE000", "\U00010000x", "a\U0001F600"}, "s");
    SortState state;
    for (int column = 0; column < ResultColumnCount; ++column) {
        state.SetMode(SortModeOfColumn(column));
        for (int pass = 0; pass < 2; ++pass) {
            // The bool chooses comparisons over keys; the column index is shifted by one, as in
            // CompareRows.
            const std::vector<int> keyed = SortedOrder(model, column - 1, state, false);
            const std::vector<int> compared = SortedOrder(model, column - 1, state, true);
            QVERIFY2(keyed == compared,
                     qPrintable(QStringLiteral("column %1, pass %2").arg(column).arg(pass)));
            // Toggling makes the second pass check the other direction.
            state.ToggleSortDescending(column);
        }
    }
    // Restores the locale the other tests expect.
    QLocale::setDefault(QLocale(QStringLiteral("en_US")));
}

// A comparison that is not a strict weak order must not take the sort out of bounds (run
// this under AddressSanitizer); every row stays, once.
void SortingTest::adversarialRows()
{
    ResultsModel model;
    FillAdversarial(model, 5000, 42);
    SortState state;
    // The second round sorts each column again after the first round has toggled its flag.
    for (int round = 0; round < 2; ++round) {
        for (int column = 0; column < ResultColumnCount; ++column) {
            state.SetMode(SortModeOfColumn(column));
            // The expected order is taken from the keyed order before SortResults rearranges the
            // rows.
            const QStringList before = Ids(model);
            QStringList expected;
            for (int index : SortedOrder(model, column - 1, state, false))
                expected << before[index];
            SortResults(model, column, state);
            QCOMPARE(Ids(model), expected);
        }
    }
    QSet<QString> ids;
    for (int i = 0; i < model.RowCount(); ++i)
        ids.insert(model.Row(i).record->id);
    // 5000 distinct ids means no row was lost or duplicated.
    QCOMPARE(ids.size(), 5000);

    // Also straight through std::stable_sort with the comparison itself.
    const QCollator collator(CurrentLocale());
    std::vector<const ResultRow*> rows;
    for (int i = 0; i < model.RowCount(); ++i)
        rows.push_back(&model.Row(i));
    state.SetMode(smNumber);
    // Only the row count is checked afterwards: the point is that std::stable_sort stays in bounds
    // with this comparison.
    std::stable_sort(rows.begin(), rows.end(), [&](const ResultRow* a, const ResultRow* b) {
        return CompareRows(a, b, ColumnLikes - 1, state, &collator) < 0;
    });
    QCOMPARE(int(rows.size()), 5000);
}

void SortingTest::watchPageAddress()
{
    QCOMPARE(WatchPageBase(), QStringLiteral("http://www.youtube.com"));
    QCOMPARE(WatchPageAddress(QStringLiteral("dQw4w9WgXcQ")),
             QStringLiteral("http://www.youtube.com/watch?v=dQw4w9WgXcQ"));
    // An empty id still yields the address, with an empty value after v=.
    QCOMPARE(WatchPageAddress(QString()), QStringLiteral("http://www.youtube.com/watch?v="));
}

QTEST_GUILESS_MAIN(SortingTest)
#include "tst_Sorting.moc"
