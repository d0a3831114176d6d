#pragma once

#include "core/platform/SystemScheduler.h"
#include "core/search/SearchOptions.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <exception>
#include <optional>

// The values korvelo-cli's commands read from the command line. Nothing here touches files, the
// network or the key.

// How the Yes/No questions after a failed request are answered.
enum class FailureAnswer
{
    Ask,      // on the terminal
    Continue, // Yes
    Stop,     // No
};

enum class OutputFormat
{
    Project, // .kvo
    Csv,     // .csv
    Html,    // .html, .htm
};

struct OutputFile
{
    QString fileName;
    OutputFormat format;
};

// The forms of the keyword summary.
enum class SummaryFormat
{
    Csv,  // .csv: the summary table
    Html, // .html, .htm: the table and the chart
    Svg,  // .svg: the chart
};

struct SummaryOutputFile
{
    QString fileName;
    SummaryFormat format;
};

// The forms of the keyword ideas.
enum class IdeasFormat
{
    Csv,  // .csv
    Html, // .html, .htm
};

struct IdeasOutputFile
{
    QString fileName;
    IdeasFormat format;
};

// A run of the history as the command line names it: its id, or the newest run ("last").
struct RunReference
{
    std::optional<qint64> id; // empty: the newest run
    int back = 0;             // with no id: 1 names the run before the newest ("last-1")
};

// The forms of the tracking files (history compare, history trend).
enum class TrackingFormat
{
    Csv,  // .csv
    Html, // .html, .htm
    Svg,  // .svg: the trend's chart
};

struct TrackingOutputFile
{
    QString fileName;
    TrackingFormat format;
};

// Every command's values; the command table (CommandTable.cpp) fills the fields its commands use.
struct CliOptions
{
    // search
    QString keywordsFile; // "-" reads standard input
    std::optional<FailureAnswer> onFailure;
    std::optional<RunReference> resumeRun; // --resume RUN
    bool noHistory = false;                // --no-history
    // The search options as given; each is empty (or false) when not given.
    std::optional<QString> region;          // --region, upper-case
    std::optional<QString> language;        // --language
    std::optional<DetailsRequests> details; // --details
    bool channelSizes = false;              // --channel-sizes
    std::optional<int> results;             // --results
    std::optional<QString> uploadedAfter;   // --uploaded-after: a date, or days such as "30d"
    std::optional<QString> uploadedBefore;  // --uploaded-before: a date
    std::optional<VideoLength> length;      // --length
    std::optional<ResultOrder> order;       // --order
    bool waitForReset = false;              // --wait-for-reset
    // A schedule's run: its keyword lines and search options, in place of --keywords and the
    // options' flags.
    std::optional<QStringList> keywordLines;
    std::optional<SearchOptions> searchOptions;

    // schedule add, remove and run: the name; add: when, and the folder (empty: the default)
    QString scheduleName;
    std::optional<TaskTiming> timing;
    QString scheduleFolder;

    // convert
    QString projectFile;

    // convert and history export
    QList<int> sortColumns; // one header click per entry, in order

    // history export and history delete
    std::optional<RunReference> historyRun;
    // history prune
    int olderThanDays = 0;

    // search, convert and history export
    QList<OutputFile> outputs;

    // summary (its outputs), search and history export (--summary)
    QList<SummaryOutputFile> summaryOutputs;
    // summary: the day the ages count to; today when not given
    std::optional<QDate> asOf;

    // ideas (its outputs) and history export (--ideas)
    QList<IdeasOutputFile> ideasOutputs;
    // ideas: the fewest videos an idea is found in, and how many of the first ideas are written
    // (0: all)
    int minVideos = 2;
    int top = 0;

    // history compare: the two runs; history trend: the keyword
    QList<RunReference> compareRuns;
    QString trendKeyword;
    // history compare and history trend: --output, and the channel ids of --channel
    QList<TrackingOutputFile> trackingOutputs;
    QStringList channels;
};

// A command line that cannot be run as given. The message says what is wrong.
class UsageError : public std::exception
{
public:
    explicit UsageError(QString message) : m_message(std::move(message)), m_utf8(m_message.toUtf8())
    {
    }
    const QString& Message() const { return m_message; }
    const char* what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};

// The format an output file name asks for by its extension (letter case ignored).
std::optional<OutputFormat> OutputFormatOf(const QString& fileName);

// An output named on the command line. Throws UsageError for an empty name ("an output file name
// is empty") or an unknown extension ("cannot tell the format of output 'NAME': use an extension
// .kvo, .csv, .html or .htm").
OutputFile OutputFileOf(const QString& fileName);

// A summary output named on the command line. Throws UsageError for an empty name ("an output
// file name is empty") or an unknown extension ("cannot tell the format of summary output 'NAME':
// use an extension .csv, .html, .htm or .svg").
SummaryOutputFile SummaryOutputFileOf(const QString& fileName);

// An ideas output named on the command line. Throws UsageError for an empty name ("an output file
// name is empty") or an unknown extension ("cannot tell the format of ideas output 'NAME': use an
// extension .csv, .html or .htm").
IdeasOutputFile IdeasOutputFileOf(const QString& fileName);

// A tracking output named on the command line; svg only where allowed. Throws UsageError for an
// empty name ("an output file name is empty") or an extension it does not take ("cannot tell
// the format of output 'NAME': use an extension .csv, .html or .htm", ".svg" added when
// allowed).
TrackingOutputFile TrackingOutputFileOf(const QString& fileName, bool svgAllowed);

// A date given as YYYY-MM-DD. Throws UsageError "--as-of takes a date as YYYY-MM-DD, not 'TEXT'"
// for anything else, an impossible day included.
QDate AsOfDateOf(const QString& text);

// "last", or a run id (an argument number above 0). Nothing for any other text.
std::optional<RunReference> RunReferenceOf(const QString& text);
// The same, and "last-1" for the run before the newest.
std::optional<RunReference> ComparedRunReferenceOf(const QString& text);

// A results column by caption ("Views", letter case ignored) or by index ("7").
std::optional<int> ColumnOfName(const QString& text);

// "a", "a or b", "a, b or c".
QString JoinAlternatives(const QStringList& items);
