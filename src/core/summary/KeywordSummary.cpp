/*
 * Turns the results table's rows into one KeywordSummary per keyword and formats those summaries
 * as table cells. Both SummarizeKeywords overloads hand Summarize two accessors, one for a row's
 * cells and one for its extras. Summarize reads every row once into RowFigures, groups the rows by
 * keyword, then takes medians and shares for each group. Demand, Competition and Score combine a
 * summary's figures into a score from 0 to 100. SummaryNumber and SummaryCells round each figure
 * for display and leave a cell empty where the figure is empty.
 */
#include "core/summary/KeywordSummary.h"

#include "core/NumberText.h"
#include "core/VideoRecord.h"
#include "core/summary/UploadDates.h"
#include "core/table/ResultsModel.h"

#include <QDateTime>
#include <QHash>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

// A count as the summary uses it: unreadable or below zero counts as 0.
qint64 CountOf(const QString& text)
{
    int64_t value = 0;
    // IsValidInt64 fills value only on success. A negative result is treated like an unreadable
    // one, so every later sum and ratio starts from 0 or above.
    if (!IsValidInt64(text, value) || value < 0)
        return 0;
    return value;
}

// The median of a non-empty list; for an even count the mean of the two middle values. Reorders
// the list.
double Median(std::vector<double>& values)
{
    const size_t middle = values.size() / 2;
    // nth_element puts at middle the value a full sort would put there, with nothing larger before
    // it. For {1, 4, 2, 7}, middle 2 holds 4 and the lower half holds 1 and 2.
    std::nth_element(values.begin(), values.begin() + qptrdiff(middle), values.end());
    const double upper = values[middle];
    if (values.size() % 2 == 1)
        return upper;
    // For an even count the other middle value is the largest of the lower half: 2 in the example,
    // giving (2 + 4) / 2 = 3. An empty list is not allowed, because values[middle] would then be
    // out of range.
    const double lower = *std::max_element(values.begin(), values.begin() + qptrdiff(middle));
    return (lower + upper) / 2.0;
}

std::optional<double> MedianOrEmpty(std::vector<double>& values)
{
    if (values.empty())
        return std::nullopt;
    return Median(values);
}

// Plain code-unit equality, without the general comparison's set-up.
bool SameText(const QString& a, const QString& b)
{
    // Sizes are compared first so memcmp never reads past the shorter text. Texts sharing the same
    // data pointer answer true without comparing.
    return a.size() == b.size() &&
           (a.constData() == b.constData() ||
            std::memcmp(a.constData(), b.constData(), size_t(a.size()) * sizeof(QChar)) == 0);
}

bool IsYes(const QString& cell)
{
    // Only the single character Y counts. Lowercase, padded or longer texts such as Yes count as
    // no.
    return cell.size() == 1 && cell.front() == u'Y';
}

// What the summary needs of one row, read once.
struct RowFigures
{
    qint64 views = 0;
    qint64 likesAndComments = 0;
    // Whole days from the upload day to the "as of" day (at least 1); 0 when the date does not
    // read or there is no "as of" day.
    qint64 age = 0;
    // True when an upload day was found, even if no age follows for lack of an "as of" day.
    // undatedVideos counts the rows where this stays false.
    bool dated = false;
    bool inTitle = false;
    bool inDescription = false;
    // The channel's subscriber count; -1 when unknown or hidden.
    int64_t subscribers = -1;
    // The video's length in seconds; 0 when unknown.
    int64_t seconds = 0;
};

// Keeps an empty figure empty, so its table cell stays blank instead of showing 0.
std::optional<qint64> RoundedOrEmpty(const std::optional<double>& value)
{
    if (!value)
        return std::nullopt;
    return RoundHalfAway(*value);
}

} // namespace

std::optional<double> KeywordSummary::Demand() const
{
    // Without any row that has an age there is no views per day, so the keyword has neither demand
    // nor score.
    if (!medianViewsPerDay)
        return std::nullopt;
    return DemandOf(*medianViewsPerDay);
}

double KeywordSummary::Competition() const
{
    return CompetitionOf(inTitlePercent, results, medianSubscribers);
}

double DemandOf(double viewsPerDay)
{
    // The log makes each tenfold rise in views add 0.25. For example, 99 views per day give
    // log10(100) / 4 = 0.5, and from 9,999 on the value is capped at 1.
    return std::min(1.0, std::log10(1.0 + viewsPerDay) / 4.0);
}

double CompetitionOf(double inTitlePercent, qint64 results, std::optional<double> medianSubscribers)
{
    const double inTitle = inTitlePercent / 100.0;
    // Results reach 1 at about ten million. For example, In title 50 % and 999,999 results with no
    // subscriber median give 0.5 x 0.5 + 0.5 x 6/7, about 0.68. With a median, the three terms
    // weigh a third each.
    const double found = std::min(1.0, std::log10(1.0 + double(results)) / 7.0);
    if (!medianSubscribers)
        return 0.5 * inTitle + 0.5 * found;
    const double channels = std::min(1.0, std::log10(1.0 + *medianSubscribers) / 7.0);
    return (inTitle + found + channels) / 3.0;
}

std::optional<int> KeywordSummary::Score() const
{
    const std::optional<double> demand = Demand();
    if (!demand)
        return std::nullopt;
    // Competition can at most halve the demand. For example, demand 0.5 and competition 0.6 give
    // round(100 x 0.5 x 0.7) = 35.
    return int(RoundHalfAway(100.0 * *demand * (1.0 - 0.5 * Competition())));
}

const std::array<QString, SummaryColumnCount>& SummaryColumnCaptions()
{
    // Built once, on the first call. Its order matches the SummaryColumn values, so a column
    // number indexes its caption directly.
    static const std::array<QString, SummaryColumnCount> captions{
        QStringLiteral("Keyword"),
        QStringLiteral("Videos"),
        QStringLiteral("Results"),
        QStringLiteral("Median views"),
        QStringLiteral("Median views per day"),
        QStringLiteral("Median age (days)"),
        QStringLiteral("In title"),
        QStringLiteral("In description"),
        QStringLiteral("Engagement"),
        QStringLiteral("Score"),
        QStringLiteral("Median subscribers"),
        QStringLiteral("Small channels"),
        QStringLiteral("Short videos"),
    };
    return captions;
}

QString ScoreFormulaText()
{
    // This text describes DemandOf, CompetitionOf and Score in words, so it has to change whenever
    // they do.
    return QStringLiteral(
        "Demand D = min(1, log10(1 + median views per day) / 4)\n"
        "Competition C = 0.5 \u00D7 In title / 100 + 0.5 \u00D7 min(1, log10(1 + Results) / 7)\n"
        "With median subscribers: C = (1/3) \u00D7 In title / 100 + (1/3) \u00D7 min(1, log10(1 + "
        "Results) / 7) + (1/3) \u00D7 min(1, log10(1 + median subscribers) / 7)\n"
        "Score = round(100 \u00D7 D \u00D7 (1 \u2212 0.5 \u00D7 C))");
}

qint64 RoundHalfAway(double value)
{
    // std::llround rounds halves away from zero whatever the current floating-point rounding mode.
    return std::llround(value);
}

std::optional<qint64> SummaryNumber(const KeywordSummary& summary, int column)
{
    // Percentages and medians are rounded only here. The summary keeps them unrounded so Score
    // works from exact values.
    switch (column) {
    case SummaryVideos:
        return summary.videos;
    case SummaryResults:
        return summary.results;
    case SummaryMedianViews:
        return RoundHalfAway(summary.medianViews);
    case SummaryMedianViewsPerDay:
        return RoundedOrEmpty(summary.medianViewsPerDay);
    case SummaryMedianAge:
        return RoundedOrEmpty(summary.medianAgeDays);
    case SummaryInTitle:
        return RoundHalfAway(summary.inTitlePercent);
    case SummaryInDescription:
        return RoundHalfAway(summary.inDescriptionPercent);
    case SummaryEngagement:
        return RoundedOrEmpty(summary.engagement);
    case SummaryScore: {
        // Score is already a whole number; it is only widened to the column's type.
        const std::optional<int> score = summary.Score();
        if (!score)
            return std::nullopt;
        return *score;
    }
    case SummaryMedianSubscribers:
        return RoundedOrEmpty(summary.medianSubscribers);
    case SummarySmallChannels:
        return RoundedOrEmpty(summary.smallChannelsPercent);
    case SummaryShortVideos:
        return RoundedOrEmpty(summary.shortVideosPercent);
    // SummaryKeyword and any number outside the columns end up here.
    default:
        return std::nullopt;
    }
}

QStringList SummaryCells(const KeywordSummary& summary)
{
    QStringList cells{summary.keyword};
    // The keyword text comes first. The loop then covers every later column, so the list has one
    // entry per caption.
    for (int column = SummaryVideos; column < SummaryColumnCount; ++column) {
        const std::optional<qint64> number = SummaryNumber(summary, column);
        cells.append(number ? QString::number(*number) : QString());
    }
    return cells;
}

namespace {

// cellsOf(i) gives the cells of row i, extrasOf(i) its extras (nullptr for none); sizes are the
// channels' subscriber counts.
template <typename CellsOf, typename ExtrasOf>
std::vector<KeywordSummary> Summarize(int rowCount, CellsOf cellsOf, ExtrasOf extrasOf,
                                      const ChannelSizes& sizes, const QDate& asOf)
{
    // Used only where asOf is valid; that check is made for each row further down.
    const qint64 asOfDay = asOf.toJulianDay();

    // The Uploaded texts of the rows without a publication moment, each once, are read alike.
    // Many rows share an upload day: each text is read once.
    QHash<QString, int> textIndex;
    QStringList texts;
    // -1 marks a row whose upload day comes from its publication moment instead of its Uploaded
    // text.
    std::vector<int> textOfRow(static_cast<size_t>(rowCount), -1);
    for (int i = 0; i < rowCount; ++i) {
        const RowExtras* extras = extrasOf(i);
        // Rows with a valid publication moment need no reading, so their Uploaded text is left out
        // of the set handed to the reader.
        if (extras && extras->published.isValid())
            continue;
        const QString& uploaded = cellsOf(i)[ColumnUploaded];
        auto found = textIndex.constFind(uploaded);
        if (found == textIndex.constEnd()) {
            // A new text's number is its position in texts, so textOfRow can later index
            // dayOfText, which is built in the same order.
            found = textIndex.insert(uploaded, int(texts.size()));
            texts.append(uploaded);
        }
        textOfRow[size_t(i)] = *found;
    }
    // All distinct texts are gathered before the reader is built, because it is given the whole
    // set at once. Each text is then read once, and a text that does not read leaves its day
    // empty.
    const UploadDateReading reading(texts);
    std::vector<std::optional<qint64>> dayOfText;
    dayOfText.reserve(size_t(texts.size()));
    for (const QString& text : texts) {
        const QDate date = reading.Read(text);
        dayOfText.push_back(date.isValid() ? std::optional<qint64>(date.toJulianDay())
                                           : std::nullopt);
    }

    // Each row's keyword, numbered in the order of first rows.
    QHash<QString, int> keywordIndex;
    std::vector<int> keywordOfRow(static_cast<size_t>(rowCount), 0);
    std::vector<KeywordSummary> summaries;
    std::vector<RowFigures> figures(static_cast<size_t>(rowCount));
    int currentKeyword = 0;
    for (int i = 0; i < rowCount; ++i) {
        const RowCells& cells = cellsOf(i);
        const QString& keyword = cells[ColumnKeyword];
        // A run appends each keyword's rows together: most rows have the previous row's keyword.
        if (i == 0 || !SameText(keyword, cellsOf(i - 1)[ColumnKeyword])) {
            // The keyword is looked up only when it changes. A keyword that comes back after
            // others still finds its first summary, so all its rows add up under one entry.
            // Results is read from the keyword's first row only.
            auto found = keywordIndex.constFind(keyword);
            if (found == keywordIndex.constEnd()) {
                found = keywordIndex.insert(keyword, int(summaries.size()));
                KeywordSummary summary;
                summary.keyword = keyword;
                summary.firstRow = i;
                summary.results = CountOf(cells[ColumnResults]);
                summaries.push_back(std::move(summary));
            }
            currentKeyword = *found;
        }
        keywordOfRow[size_t(i)] = currentKeyword;
        // Each summary is created on a row and counted at once, so videos is at least 1 for every
        // summary.
        ++summaries[size_t(currentKeyword)].videos;

        RowFigures& row = figures[size_t(i)];
        row.views = CountOf(cells[ColumnViews]);
        // Saturates instead of overflowing on absurd counts.
        const qint64 likes = CountOf(cells[ColumnLikes]);
        const qint64 comments = CountOf(cells[ColumnComments]);
        row.likesAndComments = likes > std::numeric_limits<qint64>::max() - comments
                                   ? std::numeric_limits<qint64>::max()
                                   : likes + comments;
        row.inTitle = IsYes(cells[ColumnInTitle]);
        row.inDescription = IsYes(cells[ColumnInDescription]);

        const RowExtras* extras = extrasOf(i);
        // textOfRow is negative only when extras was non-null with a valid publication moment, so
        // extras is never dereferenced as null here.
        const std::optional<qint64> uploadDay =
            textOfRow[size_t(i)] >= 0
                ? dayOfText[size_t(textOfRow[size_t(i)])]
                : std::optional<qint64>(extras->published.toLocalTime().date().toJulianDay());
        row.dated = uploadDay.has_value();
        // Same-day or later uploads get an age of 1. For example, upload day 100 with asOf day 100
        // gives max(1, 0) = 1.
        if (uploadDay && asOf.isValid())
            row.age = std::max<qint64>(1, asOfDay - *uploadDay);

        if (extras) {
            // A count is taken only when the channel is in the sizes, its count is known, and it
            // is 0 or more. Otherwise subscribers stays -1 and the row is left out of the channel
            // figures.
            if (!extras->channelId.isEmpty() && !sizes.isEmpty()) {
                const auto size = sizes.constFind(extras->channelId);
                if (size != sizes.constEnd() && size->has_value() && **size >= 0)
                    row.subscribers = **size;
            }
            // A missing length, or one of 0 or less, leaves seconds at 0, which the summary treats
            // as unknown.
            if (extras->durationSeconds && *extras->durationSeconds > 0)
                row.seconds = *extras->durationSeconds;
        }
    }

    // The rows of each keyword, grouped in table order.
    std::vector<int> start(summaries.size() + 1, 0);
    // This is a counting sort, and start[k] is where keyword k's rows begin. For example, videos 2
    // and 3 give start {0, 2, 5}.
    for (size_t k = 0; k < summaries.size(); ++k)
        start[k + 1] = start[k] + summaries[k].videos;
    std::vector<int> rowsByKeyword(static_cast<size_t>(rowCount));
    {
        // next holds each keyword's next free slot. Filling the slots in table order keeps each
        // keyword's rows in table order.
        std::vector<int> next(start.begin(), start.end() - 1);
        for (int i = 0; i < rowCount; ++i)
            rowsByKeyword[size_t(next[size_t(keywordOfRow[size_t(i)])]++)] = i;
    }

    // Declared outside the loop so their storage is reused from one keyword to the next.
    std::vector<double> views, perDay, ages, engagement, subscribers;
    for (size_t k = 0; k < summaries.size(); ++k) {
        KeywordSummary& summary = summaries[k];
        views.clear();
        perDay.clear();
        ages.clear();
        engagement.clear();
        subscribers.clear();
        int inTitle = 0;
        int inDescription = 0;
        int smallChannels = 0;
        int knownLengths = 0;
        int shortVideos = 0;
        for (int at = start[k]; at < start[k + 1]; ++at) {
            const RowFigures& row = figures[size_t(rowsByKeyword[size_t(at)])];
            views.push_back(double(row.views));
            // Rows with no age, because they are undated or asOf is invalid, are left out of views
            // per day and ages. They still count in the median views.
            if (row.age > 0) {
                perDay.push_back(double(row.views) / double(row.age));
                ages.push_back(double(row.age));
            }
            // Counts only rows with no upload day. Rows that are dated but have no age because
            // asOf is invalid are not counted here.
            summary.undatedVideos += row.dated ? 0 : 1;
            // Rows with no views are skipped, as the ratio would divide by zero. For example, 5
            // likes and 3 comments on 2,000 views give 8 x 1000 / 2000 = 4.
            if (row.views > 0)
                engagement.push_back(double(row.likesAndComments) * 1000.0 / double(row.views));
            inTitle += row.inTitle ? 1 : 0;
            inDescription += row.inDescription ? 1 : 0;
            if (row.subscribers >= 0) {
                subscribers.push_back(double(row.subscribers));
                smallChannels += row.subscribers < SmallChannelSubscribers ? 1 : 0;
            }
            if (row.seconds > 0) {
                ++knownLengths;
                shortVideos += row.seconds <= ShortVideoSeconds ? 1 : 0;
            }
        }
        // Median needs a non-empty list; every keyword has at least one row, so views never is
        // empty.
        summary.medianViews = Median(views);
        summary.medianViewsPerDay = MedianOrEmpty(perDay);
        summary.medianAgeDays = MedianOrEmpty(ages);
        summary.engagement = MedianOrEmpty(engagement);
        // videos is at least 1 here, so the divisor never is zero.
        summary.inTitlePercent = 100.0 * inTitle / summary.videos;
        summary.inDescriptionPercent = 100.0 * inDescription / summary.videos;
        // Both channel figures stay empty together when no row had a known channel size.
        if (!subscribers.empty()) {
            summary.smallChannelsPercent = 100.0 * smallChannels / double(subscribers.size());
            summary.medianSubscribers = Median(subscribers);
        }
        if (knownLengths > 0)
            summary.shortVideosPercent = 100.0 * shortVideos / knownLengths;
    }
    return summaries;
}

} // namespace

std::vector<KeywordSummary> SummarizeKeywords(const ResultsModel& model, const QDate& asOf)
{
    // Every row has extras here, so the publication moment and channel figures are looked at for
    // all rows.
    return Summarize(
        model.RowCount(), [&](int i) -> const RowCells& { return model.Row(i).cells; },
        [&](int i) -> const RowExtras* { return &model.Row(i).extras; }, model.KnownChannelSizes(),
        asOf);
}

std::vector<KeywordSummary> SummarizeKeywords(const std::vector<RowCells>& rows,
                                              const std::vector<RowExtras>& extras,
                                              const ChannelSizes& sizes, const QDate& asOf)
{
    return Summarize(
        int(rows.size()), [&](int i) -> const RowCells& { return rows[size_t(i)]; },
        [&](int i) -> const RowExtras* {
            // Rows past the end of extras get nullptr. They are dated from their Uploaded text and
            // have no channel figures.
            return size_t(i) < extras.size() ? &extras[size_t(i)] : nullptr;
        },
        sizes, asOf);
}

std::vector<KeywordSummary> SummarizeKeywords(const std::vector<RowCells>& rows, const QDate& asOf)
{
    // Empty extras and sizes give nullptr for every row, so every upload day comes from the
    // Uploaded texts.
    return SummarizeKeywords(rows, {}, {}, asOf);
}

int UndatedVideoCount(const std::vector<KeywordSummary>& summaries)
{
    int count = 0;
    for (const KeywordSummary& summary : summaries)
        count += summary.undatedVideos;
    return count;
}

QString UndatedVideosNote(int count)
{
    // Zero or a negative count gives an empty text, so the note can be shown only when it is
    // non-empty.
    if (count <= 0)
        return {};
    if (count == 1)
        return QStringLiteral("1 video is left out of the views per day: its upload date does not "
                              "read.");
    return QStringLiteral("%1 videos are left out of the views per day: their upload dates do not "
                          "read.")
        .arg(count);
}
