/*
 * Declares korvelo-cli's commands and their options on CLI11, and holds the table of commands that
 * CommandLine.cpp turns into subcommands. Each Table entry gives a path such as "history export",
 * a summary, the help's details, and a declare function that adds the options to the CLI::App. It
 * also gives a run function that gets the filled CliOptions and returns the exit status, and may
 * give a message for a stray argument and a function that fills the details' %1. The option
 * callbacks read and check each value while CLI11 parses, write it into the CliOptions that the
 * declare functions captured by reference, and refuse it by throwing UsageError. Commands are
 * built in table order and a command's parent is looked up by its path, so a group such as
 * "history" has to come before "history list".
 */
#include "cli/CommandTable.h"

#include "core/summary/KeywordSummary.h"

#include "cli/HistoryCommands.h"
#include "cli/ScheduleCommands.h"
#include "core/NumberText.h"
#include "core/VideoRecord.h"
#include "core/schedule/Schedule.h"

#include <CLI/CLI.hpp>

#include <QDir>

#include <functional>
#include <utility>
#include <vector>

namespace {

QString Text(const std::string& value)
{
    // fromStdString reads the bytes as UTF-8, so a keyword or file name with accents keeps its
    // letters.
    return QString::fromStdString(value);
}

// A value given once, stored as text; an empty one is refused with emptyMessage.
CLI::Option* AddText(CLI::App& command, const std::string& name, QString& target,
                     const char* emptyMessage, const std::string& description)
{
    // The std::string type makes CLI11 hand the callback a single word. The callback runs only
    // when the option is given, so target keeps its default otherwise.
    return command.add_option_function<std::string>(
        name,
        [&target, emptyMessage](const std::string& value) {
            // CLI11 itself takes an empty word as a value: "--keywords=" reaches here as
            // "--keywords" followed by "", and "--keywords ''" does the same, so the emptiness is
            // refused here.
            if (value.empty())
                throw UsageError(QString::fromLatin1(emptyMessage));
            // target is a reference into the CliOptions that the caller passed. That object has to
            // outlive the parse, because the callback writes into it only when CLI11 reads the
            // option.
            target = Text(value);
        },
        description);
}

// One of a few words, given at most once; the type shown is "word|word|word".
template <typename T>
CLI::Option* AddChoice(CLI::App& command, const std::string& name, std::optional<T>& target,
                       std::vector<std::pair<std::string, T>> choices,
                       const std::string& description)
{
    // The words are built once and used twice: in the help's type name and in the message for a
    // word that is not among them.
    QStringList words;
    for (const auto& choice : choices)
        words.append(Text(choice.first));
    CLI::Option* option = command.add_option_function<std::string>(
        name,
        [&target, choices, words, name](const std::string& value) {
            for (const auto& choice : choices) {
                // The match is exact and case-sensitive, and the first pair with that word wins.
                // "--on-failure Ask" ends in "--on-failure takes ask, continue or stop, not
                // 'Ask'".
                if (choice.first == value) {
                    target = choice.second;
                    return;
                }
            }
            throw UsageError(QStringLiteral("%1 takes %2, not '%3'")
                                 .arg(Text(name), JoinAlternatives(words), Text(value)));
        },
        description);
    // With the type name set, the help shows "ask|continue|stop" where it would otherwise show
    // CLI11's name for a string.
    option->type_name(words.join(QLatin1Char('|')).toStdString());
    return option;
}

// An option whose value read reads (giving the problem when it does not read): the problem is
// the usage error, the same words the window's options dialog shows.
template <typename T>
CLI::Option* AddRead(CLI::App& command, const std::string& name, std::optional<T>& target,
                     std::optional<T> (*read)(const QString&, QString&),
                     const std::string& description)
{
    // read returns an empty optional and fills problem when it refuses the text. That problem goes
    // out unchanged as the usage error, so the command line and the options dialog refuse a value
    // in the same words.
    return command.add_option_function<std::string>(
        name,
        [&target, read](const std::string& value) {
            QString problem;
            // target is assigned before the check, so a refused value leaves it empty while the
            // UsageError ends the parse.
            target = read(Text(value), problem);
            if (!target)
                throw UsageError(problem);
        },
        description);
}

// An option that may be given more than once, one value each time; add takes each value, in the
// order given.
CLI::Option* AddRepeated(CLI::App& command, const std::string& name,
                         std::function<void(const QString&)> add, const std::string& description)
{
    // The vector type lets the option be given many times, and allow_extra_args(false) limits each
    // occurrence to one word. "-o a.csv -o b.html" reaches add as a.csv and then b.html, while in
    // "-o a.csv b.html" the second word is left to CLI11 as another argument.
    return command
        .add_option_function<std::vector<std::string>>(
            name,
            [add](const std::vector<std::string>& values) {
                for (const std::string& value : values)
                    add(Text(value));
            },
            description + " May be given more than once.")
        ->allow_extra_args(false);
}

// --output, which search, convert and history export share.
CLI::Option* AddOutputs(CLI::App& command, CliOptions& options, const std::string& description)
{
    // OutputFileOf throws for an unknown extension, so an output's format is settled while the
    // line is read. The option is required, and a caller that accepts other outputs in its place
    // lifts that with required(false).
    return AddRepeated(
               command, "-o,--output",
               [&options](const QString& name) { options.outputs.append(OutputFileOf(name)); },
               description)
        ->type_name("FILE")
        ->required();
}

// "0 #, 1 Keyword, ..., 10 Results": the results table's captions, each kept on one line of the
// help by no-break spaces.
std::string ColumnList()
{
    // The no-break spaces keep each index with its caption, and a caption of several words in one
    // piece, when the help wraps its lines.
    const QChar noBreak(0xA0);
    QStringList columns;
    for (int column = 0; column < ResultColumnCount; ++column)
        columns.append(QString::number(column) + noBreak +
                       QString::fromLatin1(ResultColumns()[size_t(column)].caption)
                           .replace(QLatin1Char(' '), noBreak));
    // The joined list goes into --sort's description, so the help shows every column that
    // ColumnOfName takes by index.
    return columns.join(QStringLiteral(", ")).toStdString();
}

// Summary outputs under name: each checked for its form as it is given.
CLI::Option* AddSummaryOutputs(CLI::App& command, CliOptions& options, const std::string& name,
                               const std::string& description)
{
    // No type name is set here, so each caller sets "FILE" itself. The same helper serves search's
    // and history export's --summary and the summary command's -o.
    return AddRepeated(
        command, name,
        [&options](const QString& fileName) {
            // SummaryOutputFileOf throws for an empty name or an unknown extension, so the form of
            // each summary file is known before any command runs.
            options.summaryOutputs.append(SummaryOutputFileOf(fileName));
        },
        description);
}

// Ideas outputs under name: each checked for its form as it is given.
CLI::Option* AddIdeasOutputs(CLI::App& command, CliOptions& options, const std::string& name,
                             const std::string& description)
{
    return AddRepeated(
               command, name,
               [&options](const QString& fileName) {
                   // IdeasOutputFileOf accepts only .csv, .html and .htm, so "--ideas ideas.svg"
                   // is a usage error while the line is read.
                   options.ideasOutputs.append(IdeasOutputFileOf(fileName));
               },
               description)
        ->type_name("FILE");
}

// A whole number of at least lowest, given once; message gets the text given as "%1".
CLI::Option* AddCount(CLI::App& command, const std::string& name, int& target, int lowest,
                      const char* message, const std::string& description)
{
    // The option's default stays in target when it is not given, as minVideos 2 and top 0 in
    // CliOptions, even when that default is below lowest.
    return command
        .add_option_function<std::string>(
            name,
            [&target, lowest, message](const std::string& value) {
                int number = 0;
                // A word that does not read as a whole number and a number below lowest get the
                // same message, with the word as typed: "--top 0" gives "--top takes a whole
                // number of 1 or more, not '0'".
                if (!ReadArgumentInt(Text(value), number) || number < lowest)
                    throw UsageError(QString::fromLatin1(message).arg(Text(value)));
                target = number;
            },
            description)
        ->type_name("N");
}

// A run of the history, given as its id or "last"; set takes it.
CLI::Option* AddRun(CLI::App& command, const std::string& name,
                    std::function<void(const RunReference&)> set, const std::string& description)
{
    // RunReferenceOf knows only ids and "last", so "last-1" is refused here. history compare reads
    // its runs with its own callback, which takes it.
    return command
        .add_option_function<std::string>(
            name,
            [set](const std::string& value) {
                // set is called once for each accepted value, so the caller decides where the
                // reference goes: historyRun for export and delete, resumeRun for --resume.
                const std::optional<RunReference> run = RunReferenceOf(Text(value));
                if (!run)
                    throw UsageError(QStringLiteral("'%1' is not a run: give a run id that "
                                                    "'korvelo-cli history list' shows, or last")
                                         .arg(Text(value)));
                set(*run);
            },
            description)
        ->type_name("RUN");
}

// The search options, which search and schedule add share: options added here reach both.
void DeclareSearchOptions(CLI::App& command, CliOptions& options)
{
    // These options are declared by both search and schedule add, so a new search option added
    // here reaches both commands at once.
    command
        .add_option_function<std::string>(
            "--region",
            [&options](const std::string& value) {
                QString problem;
                // The reader may refuse a value by returning an empty optional or an empty code.
                // The check below takes both as a refusal.
                options.region = ReadRegionCode(Text(value), problem);
                // When the reader gave no problem text, the fixed message is used instead, so the
                // usage error always has words.
                if (!options.region || options.region->isEmpty())
                    throw UsageError(problem.isEmpty() ? QStringLiteral("--region takes a region "
                                                                        "code such as FR or US")
                                                       : problem);
            },
            "Search as from this country: videos that can be watched there (an ISO 3166-1 "
            "two-letter code such as FR, US or JP). Default: any.")
        ->type_name("CC");
    command
        .add_option_function<std::string>(
            "--language",
            [&options](const std::string& value) {
                QString problem;
                // As with --region, an empty code with no problem text falls back to the fixed
                // message naming the expected form.
                options.language = ReadLanguageCode(Text(value), problem);
                if (!options.language || options.language->isEmpty())
                    throw UsageError(problem.isEmpty()
                                         ? QStringLiteral("--language takes a language code "
                                                          "such as fr or a tag such as zh-Hans")
                                         : problem);
            },
            "Prefer videos in this language (an ISO 639-1 code such as fr, or a tag such as "
            "zh-Hans). A preference, not a filter: videos in other languages still come. "
            "Default: any.")
        ->type_name("TAG");
    // Left unset when not given, so a schedule or a resumed run can tell "not given" from
    // "per-video".
    AddChoice(
        command, "--details", options.details,
        {{"per-video", DetailsRequests::PerVideo}, {"per-keyword", DetailsRequests::PerKeyword}},
        "How the videos' details are asked for: per-video sends one request for each video "
        "(the default, 1 unit each); per-keyword one request with all of a keyword's videos "
        "(1 unit a keyword, far faster). The rows and files are the same.");
    // add_flag sets channelSizes to true when the flag is given; without it the field keeps its
    // false.
    command.add_flag("--channel-sizes", options.channelSizes,
                     "After each keyword's details, ask for the subscriber counts of its videos' "
                     "channels (one more request, 1 unit, per keyword); the keyword summary uses "
                     "them. A failure of that request only leaves them out, with a line on "
                     "standard error.");
    // ReadResultsCount gives the problem for a count out of range; the help states 1 to 500.
    AddRead(command, "--results", options.results, &ReadResultsCount,
            "How many results to take for each keyword, 1 to 500 (default 20). Past 50 they come "
            "in pages of up to 50, and every page is one search of the day's quota.")
        ->type_name("N");
    // The text is kept as given, a date or a count of days such as "30d", and is only checked
    // against --uploaded-before once the command's line is fully read.
    AddRead(command, "--uploaded-after", options.uploadedAfter, &ReadUploadedAfter,
            "Only videos uploaded after this date (YYYY-MM-DD, from its midnight UTC), or in "
            "the last number of days, such as 30d (counted back from the run's start). Default: "
            "any time.")
        ->type_name("DATE|Nd");
    AddRead(command, "--uploaded-before", options.uploadedBefore, &ReadUploadedBefore,
            "Only videos uploaded before this date (YYYY-MM-DD, its midnight UTC). Default: any "
            "time.")
        ->type_name("DATE");
    // The type name spells out the four words the reader takes, because the help would otherwise
    // show only CLI11's name for a string.
    AddRead(command, "--length", options.length, &ReadVideoLength,
            "Only videos of this length: short (under 4 minutes), medium (4 to 20 minutes) or "
            "long (over 20 minutes). Default: any.")
        ->type_name("any|short|medium|long");
    AddRead(command, "--order", options.order, &ReadResultOrder,
            "The order of the results: relevance (the default), date (newest first), views or "
            "rating.")
        ->type_name("relevance|date|views|rating");
    // The two upload dates go together only in one order.
    command.parse_complete_callback([&options] {
        // The callback runs once this command's words are all read, so both dates are known
        // whichever order they were typed in. A date that was not given counts as an empty text.
        SearchOptions dates;
        dates.uploadedAfter = options.uploadedAfter.value_or(QString());
        dates.uploadedBefore = options.uploadedBefore.value_or(QString());
        // The current UTC time lets OptionsConflict set a count of days such as "30d" against a
        // date. A non-empty conflict text becomes the usage error.
        if (const QString conflict = OptionsConflict(dates, QDateTime::currentDateTimeUtc());
            !conflict.isEmpty())
            throw UsageError(conflict);
    });
}

void DeclareSearch(CLI::App& command, CliOptions& options)
{
    // The option is kept so that --resume can see whether it was given and lift its requirement.
    CLI::Option* keywords =
        AddText(command, "--keywords", options.keywordsFile, "the keyword file name is empty",
                "The keyword list, one keyword per line; \"-\" reads standard input.")
            ->type_name("FILE")
            ->required();
    // -o is required for search: a run with no output file is refused before any request.
    AddOutputs(command, options,
               "An output file; its extension picks the format: .kvo (a project file with the "
               "keyword list and the rows), .csv, .html or .htm.");
    // onFailure stays empty when not given; the header's comments put the default on whether
    // standard input is a terminal.
    AddChoice(command, "--on-failure", options.onFailure,
              {{"ask", FailureAnswer::Ask},
               {"continue", FailureAnswer::Continue},
               {"stop", FailureAnswer::Stop}},
              "How the question after a failed request is answered: ask on the terminal (the "
              "default when standard input is a terminal); continue answers Yes and goes on with "
              "the next keyword or video; stop answers No (the default otherwise).");
    // The same summary forms as the summary command, checked per file as they are given.
    AddSummaryOutputs(command, options, "--summary",
                      "A file for the keyword summary of the run's rows (ages count to today); its "
                      "extension picks the form: .csv (the table), .html or .htm (the table and "
                      "the chart) or .svg (the chart).")
        ->type_name("FILE");
    // The shared search options; their dates' conflict check comes with them.
    DeclareSearchOptions(command, options);
    // Kept as a pointer for the same reason as keywords: --resume refuses it.
    CLI::Option* noHistory =
        command.add_flag("--no-history", options.noHistory, "Keep this run out of the history.");
    command.add_flag("--wait-for-reset", options.waitForReset,
                     "When the searches left today are fewer than the run needs, or a search "
                     "fails with the daily quota used up, say until when and wait for the "
                     "quota's reset (midnight Pacific Time), then go on with the same run. "
                     "Ctrl+C while waiting stops the run (resume it with --resume).");
    // The option callbacks run before CLI11 checks what is required: a continued run takes the
    // kept run's keyword list, so --keywords is not required then.
    AddRun(
        command, "--resume",
        [&options, keywords, noHistory](const RunReference& run) {
            // count() is how often --keywords was given on the line, so --resume together with
            // --keywords is refused in any order.
            if (keywords->count() > 0)
                throw UsageError(QStringLiteral("--resume goes on with the kept run's keyword "
                                                "list: leave out --keywords"));
            // A run kept out of the history could not be resumed, so the two flags together are
            // refused.
            if (noHistory->count() > 0)
                throw UsageError(
                    QStringLiteral("--resume needs the history: leave out --no-history"));
            // Only an accepted --resume lifts the requirement; without it, a missing --keywords
            // stays "--keywords FILE is required".
            keywords->required(false);
            options.resumeRun = run;
        },
        "Go on with a run of the history that did not complete (its id, or last), instead of "
        "--keywords. It goes on with the run's own search options.");
}

// --sort, which convert and history export share.
void AddSort(CLI::App& command, CliOptions& options)
{
    // Each --sort is one click, duplicates kept: "--sort Views --sort Views" sorts the column and
    // then reverses it, as two clicks on its header would.
    AddRepeated(
        command, "--sort",
        [&options](const QString& name) {
            // ColumnOfName takes an index or a caption in any letter case; anything else gets the
            // message below, which names the highest index.
            const std::optional<int> column = ColumnOfName(name);
            if (!column)
                throw UsageError(QStringLiteral("unknown column '%1': give a caption such as Views "
                                                "or an index from 0 to %2")
                                     .arg(name)
                                     .arg(ResultColumnCount - 1));
            // Clicks are kept in the order given because each one sorts the rows that the previous
            // clicks left.
            options.sortColumns.append(*column);
        },
        "A click on a column's header, by caption or index: " + ColumnList() +
            ". The first click on a column sorts it in its first order (numbers largest first, "
            "text A to Z, dates earliest first), the next click on it reverses that. The clicks "
            "happen in the order given.")
        ->type_name("COLUMN");
}

void DeclareSummary(CLI::App& command, CliOptions& options)
{
    // A name without a dash makes a positional argument. When it is missing, CommandLine.cpp's
    // MissingMessage turns the description "The project file to summarize." into "the project file
    // to summarize is missing".
    AddText(command, "PROJECT.kvo", options.projectFile, "the project file name is empty",
            "The project file to summarize.")
        ->required();
    // Here -o holds summary forms, not results outputs, so .svg is taken and .kvo is refused.
    AddSummaryOutputs(command, options, "-o,--output",
                      "An output file; its extension picks the form: .csv (the summary table), "
                      ".html or .htm (the table and the chart) or .svg (the chart).")
        ->type_name("FILE")
        ->required();
    // AsOfDateOf throws its own UsageError. asOf stays empty when the option is not given.
    command
        .add_option_function<std::string>(
            "--as-of",
            [&options](const std::string& value) { options.asOf = AsOfDateOf(Text(value)); },
            "The day the videos' ages count to, so that a report can be made again with the same "
            "figures. Default: today.")
        ->type_name("YYYY-MM-DD");
}

void DeclareIdeas(CLI::App& command, CliOptions& options)
{
    // The same positional as summary and convert; only the description, and so the
    // missing-argument message, differs.
    AddText(command, "PROJECT.kvo", options.projectFile, "the project file name is empty",
            "The project file to take ideas from.")
        ->required();
    // AddIdeasOutputs sets the type name itself; required() makes at least one -o needed.
    AddIdeasOutputs(command, options, "-o,--output",
                    "An output file; its extension picks the form: .csv or .html (.htm).")
        ->required();
    // The lowest allowed is 2, the same as the default, so no value can bring back ideas found in
    // a single video.
    AddCount(command, "--min-videos", options.minVideos, 2,
             "--min-videos takes a whole number of 2 or more, not '%1'",
             "Leave out ideas found in fewer videos than this. Default: 2.");
    // The lowest allowed is 1, so the default 0, meaning every idea, comes only from leaving the
    // option out.
    AddCount(command, "--top", options.top, 1, "--top takes a whole number of 1 or more, not '%1'",
             "Write only this many of the first ideas. Default: all.");
}

void DeclareConvert(CLI::App& command, CliOptions& options)
{
    // Only one project file is taken; another word is a stray argument with the message the table
    // gives convert.
    AddText(command, "PROJECT.kvo", options.projectFile, "the project file name is empty",
            "The project file to convert.")
        ->required();
    // convert takes .kvo as well, so a project file can be written again, sorted.
    AddOutputs(command, options,
               "An output file; its extension picks the format: .kvo, .csv, .html or .htm.");
    // The sorting clicks are kept in sortColumns, in the order given.
    AddSort(command, options);
}

void DeclareHistoryExport(CLI::App& command, CliOptions& options)
{
    // The run is required, so historyRun is set by the time the table's run function reads
    // *options.historyRun.
    AddRun(
        command, "RUN", [&options](const RunReference& run) { options.historyRun = run; },
        "The run to export.")
        ->required();
    // Kept so that --summary and --ideas can lift its requirement.
    CLI::Option* outputs = AddOutputs(
        command, options,
        "An output file; its extension picks the format: .kvo, .csv, .html or .htm. Not needed "
        "when --summary or --ideas is given.");
    // The option callbacks run before CLI11 checks what is required: a summary or ideas alone
    // are enough.
    AddSummaryOutputs(command, options, "--summary",
                      "A file for the keyword summary of the run's rows; its extension picks the "
                      "form: .csv (the table), .html or .htm (the table and the chart) or .svg "
                      "(the chart).")
        ->type_name("FILE")
        ->each([outputs](const std::string&) { outputs->required(false); });
    // each() runs for every value given: "history export last --ideas ideas.csv" needs no -o.
    AddIdeasOutputs(command, options, "--ideas",
                    "A file for the keyword ideas of the run's rows, from their tags and titles; "
                    "its extension picks the form: .csv or .html (.htm).")
        ->each([outputs](const std::string&) { outputs->required(false); });
    // The same sorting as convert; the clicks apply to the run's rows before they are written.
    AddSort(command, options);
}

void DeclareHistoryDelete(CLI::App& command, CliOptions& options)
{
    // Required, so historyRun is set when RunHistoryDeleteCommand gets it.
    AddRun(
        command, "RUN", [&options](const RunReference& run) { options.historyRun = run; },
        "The run to delete.")
        ->required();
}

void DeclareHistoryPrune(CLI::App& command, CliOptions& options)
{
    command
        .add_option_function<std::string>(
            "--older-than",
            [&options](const std::string& value) {
                int days = 0;
                // 0 is accepted, and by the command's help it deletes every run not going on. Text
                // that is not a whole number, or a number below 0, is refused with the text as
                // given.
                if (!ReadArgumentInt(Text(value), days) || days < 0)
                    throw UsageError(QStringLiteral("--older-than takes a number of days, not "
                                                    "'%1'")
                                         .arg(Text(value)));
                options.olderThanDays = days;
            },
            "Delete the runs started more than this many days ago.")
        ->type_name("DAYS")
        ->required();
}

// --channel, which history compare and history trend share.
void AddChannels(CLI::App& command, CliOptions& options)
{
    AddRepeated(
        command, "--channel",
        [&options](const QString& id) {
            // A value that is empty or only spaces is refused. Otherwise the trimmed id is kept.
            if (id.trimmed().isEmpty())
                throw UsageError(QStringLiteral("a channel id is empty"));
            // Duplicates are dropped after trimming, keeping the first place: "--channel UCa
            // --channel ' UCa '" gives one entry.
            if (!options.channels.contains(id.trimmed()))
                options.channels.append(id.trimmed());
        },
        "The id of one of your channels (as in its address, UC...), whose videos are marked. "
        "Default: the channels kept in the settings (Tracking/Channels), which the window's "
        "Compare Runs edits.")
        ->type_name("ID");
}

void DeclareHistoryCompare(CLI::App& command, CliOptions& options)
{
    // A single option takes both positional words. expected(2) makes CLI11 need exactly two, and
    // the callback gets them in the order typed.
    command
        .add_option_function<std::vector<std::string>>(
            "OLD NEW",
            [&options](const std::vector<std::string>& values) {
                for (const std::string& value : values) {
                    // ComparedRunReferenceOf adds "last-1" to what AddRun takes, so "history
                    // compare last-1 last" reads two references.
                    const std::optional<RunReference> run = ComparedRunReferenceOf(Text(value));
                    if (!run)
                        throw UsageError(QStringLiteral("'%1' is not a run: give a run id that "
                                                        "'korvelo-cli history list' shows, last "
                                                        "or last-1")
                                             .arg(Text(value)));
                    // Both references are appended in the typed order. The help says the one
                    // started first is "then", so that order is settled later.
                    options.compareRuns.append(*run);
                }
            },
            "The two runs to compare")
        ->expected(2)
        ->type_name("RUN")
        ->required();
    AddRepeated(
        command, "-o,--output",
        [&options](const QString& name) {
            // false: a comparison has no chart, so a .svg output is refused.
            options.trackingOutputs.append(TrackingOutputFileOf(name, false));
        },
        "An output file; its extension picks the form: .csv or .html (.htm).")
        ->type_name("FILE")
        ->required();
    AddChannels(command, options);
}

void DeclareHistoryTrend(CLI::App& command, CliOptions& options)
{
    // When the keyword is missing, MissingMessage makes "the keyword to follow is missing" from
    // the description, which has no dot to drop.
    AddText(command, "KEYWORD", options.trendKeyword, "the keyword is empty",
            "The keyword to follow")
        ->required();
    AddRepeated(
        command, "-o,--output",
        [&options](const QString& name) {
            // true: the trend has a chart, so .svg is taken as well.
            options.trackingOutputs.append(TrackingOutputFileOf(name, true));
        },
        "An output file; its extension picks the form: .csv (the table), .html or .htm (the "
        "table and the chart) or .svg (the chart).")
        ->type_name("FILE")
        ->required();
    // The same --channel as compare: duplicates dropped, empty ids refused.
    AddChannels(command, options);
}

// A schedule's name, the command's one argument.
void AddScheduleName(CLI::App& command, CliOptions& options, const std::string& description)
{
    command
        .add_option_function<std::string>(
            "NAME",
            [&options](const std::string& value) {
                // ScheduleNameProblem returns an empty text for a name it accepts, and the words
                // of the problem otherwise.
                const QString problem = ScheduleNameProblem(Text(value));
                if (!problem.isEmpty())
                    throw UsageError(problem);
                // The name is stored as typed; NAME is required, so every schedule command that
                // declares it has one.
                options.scheduleName = Text(value);
            },
            description)
        ->required();
}

void DeclareScheduleAdd(CLI::App& command, CliOptions& options)
{
    // add, remove and run share the positional NAME; only its description, and so its
    // missing-argument message, differs.
    AddScheduleName(command, options, "The schedule's name");
    // schedule add's --keywords is always required; this command has no --resume to lift that.
    AddText(command, "--keywords", options.keywordsFile, "the keyword file name is empty",
            "The keyword list, one keyword per line; the schedule keeps a copy of it.")
        ->type_name("FILE")
        ->required();
    // Both timing options go through this lambda so that the second one given is refused. It holds
    // options by reference and is copied into each option's callback.
    const auto setTiming = [&options](const std::optional<TaskTiming>& timing,
                                      const QString& problem) {
        // This check comes before the reader's verdict, so "--daily 08:00 --weekly Mon xx" is
        // refused as both, not for its time.
        if (options.timing)
            throw UsageError(QStringLiteral("give --daily or --weekly, not both"));
        // The reader gives an empty timing and a problem text for a value it refuses; that text
        // becomes the usage error.
        if (!timing)
            throw UsageError(problem);
        options.timing = timing;
    };
    command
        .add_option_function<std::string>(
            "--daily",
            [setTiming](const std::string& value) {
                QString problem;
                // ReadDailyTiming gets the one "HH:MM" word, and setTiming decides whether it is
                // kept.
                const std::optional<TaskTiming> timing = ReadDailyTiming(Text(value), problem);
                setTiming(timing, problem);
            },
            "Run every day at this time (local time, 24-hour clock).")
        ->type_name("HH:MM");
    command
        .add_option_function<std::vector<std::string>>(
            "--weekly",
            [setTiming](const std::vector<std::string>& values) {
                QString problem;
                // expected(2) gives exactly two words, so at(0) is the day and at(1) the time:
                // "--weekly Mon 08:30".
                const std::optional<TaskTiming> timing =
                    ReadWeeklyTiming(Text(values.at(0)), Text(values.at(1)), problem);
                setTiming(timing, problem);
            },
            "Run every week on this day (Monday to Sunday, or Mon to Sun) at this time (local "
            "time, 24-hour clock).")
        ->expected(2)
        ->type_name("DAY HH:MM");
    // The same search options as search, so a schedule can store a region, an order or dates.
    DeclareSearchOptions(command, options);
    // The default shown in the help is DefaultScheduleFolder for the placeholder "NAME", with the
    // platform's separators. The folder actually used is left empty in scheduleFolder when
    // --folder is not given.
    AddText(
        command, "--folder", options.scheduleFolder, "the folder name is empty",
        "Where the runs' files go. Default: " +
            QDir::toNativeSeparators(DefaultScheduleFolder(QStringLiteral("NAME"))).toStdString() +
            ".")
        ->type_name("DIR");
    // After every option was read: one of the two times is needed.
    command.callback([&options] {
        // Neither --daily nor --weekly is required on its own, so this callback, run after the
        // options were read, asks for one of them.
        if (!options.timing)
            throw UsageError(QStringLiteral("give --daily HH:MM or --weekly DAY HH:MM"));
    });
}

// The table is read in this order: an empty path is the program itself, and each group comes
// before its commands. An entry with no run function is a group that needs a subcommand. A
// stray-argument message replaces "%1" with the argument; the messages of key set and key clear
// leave "%1" out, so CommandLine.cpp never repeats what was typed there. The last field fills "%1"
// of the details.
const CliCommandEntry Table[] = {
    {"",
     "Researches video keywords with the YouTube Data API v3 and writes the same files as the "
     "Korvelo window: project files (.kvo), CSV and HTML.",
     "Run 'korvelo-cli COMMAND --help' for the options of a command.\n\n"
     "Exit status: 0 success; 1 the run or load ended by a failure or a No; 2 a usage error, "
     "no API key, or a run or keyword the history does not hold.",
     nullptr, nullptr},

    {"search", "Search a list of keywords and write the results.",
     "Searches every non-blank line of the keyword file as the Korvelo window's Start does: the "
     "first 20 videos of each keyword's search (or as many as --results asks for) and every "
     "video's details. The rows go to each output file.\n\n"
     "The API key is the value of the environment variable KORVELO_API_KEY when it is set and "
     "not empty, else the key stored by the Korvelo window or by 'korvelo-cli key set'. It is "
     "never taken from the command line.\n\n"
     "--region and --language change what the search returns: --region FR gives the videos "
     "that can be watched in France, as a viewer there is shown them; --language fr prefers "
     "videos in French, but it is a preference, not a filter, and videos in other languages "
     "still come. Neither is sent when not given.\n\n"
     "Questions and messages go to standard error, and so does the progress while standard "
     "error is a terminal. After a failed request, what the API said comes in plain words on the "
     "line before the question. A run that needs more searches than are left today (see "
     "'korvelo-cli quota') says so in a line before its first request, and goes on. Ctrl+C stops "
     "the run before the next keyword; the outputs are still "
     "written.\n\n"
     "The run is kept in the research history as it goes ('korvelo-cli history --help'), unless "
     "--no-history is given. A history that cannot be used never stops the run: one line on "
     "standard error says why. --resume goes on with a run that did not complete: its keyword "
     "list and rows come from the history, a search whose response is kept is not sent again, "
     "and only the videos whose rows are missing are fetched, with the run's own search options "
     "(giving other ones is a usage error). The outputs then hold the whole run.\n\n"
     "Exit status: 0 every keyword was handled; 1 the run ended early (a failure, a No to a "
     "keyword's question, Ctrl+C) or an output could not be written, and the outputs hold the "
     "rows so far; 2 a usage error, no API key or a run the history does not hold.",
     DeclareSearch,
     [](const CliOptions& options, const CliConnection& connection) {
         // The connection is passed on only to commands that send requests: search, schedule run
         // and key check.
         return RunSearchCommand(options, connection);
     }},

    {"convert", "Write a project file's results as CSV, HTML or a project file, sorted if asked.",
     "Opens a Korvelo project file and writes its keyword list and rows to each output file, "
     "optionally sorted.\n\n"
     "Exit status: 0 success; 1 the project file could not be read in full (the outputs hold "
     "what was read before the fault) or an output could not be written; 2 a usage error.",
     DeclareConvert,
     [](const CliOptions& options, const CliConnection&) { return RunConvertCommand(options); },
     "unexpected argument '%1': only one project file is converted at a time"},

    {"summary", "Write a project file's keyword summary: one row per keyword, a score, a chart.",
     "Opens a Korvelo project file and writes, for each keyword in the order of its first row, "
     "the number of videos, the Results count, the median views, median views per day and "
     "median age in days (from the Uploaded dates, read in the locale's short date form), the "
     "share of titles and descriptions holding the keyword, the median likes and comments per "
     "1,000 views, and a score from 0 to 100:\n\n"
     "%1\n\n"
     "A keyword none of whose upload dates reads has no score and no point in the chart.\n\n"
     "Exit status: 0 success; 1 the project file could not be read in full (the outputs hold the "
     "summary of what was read) or an output could not be written; 2 a usage error.",
     DeclareSummary,
     [](const CliOptions& options, const CliConnection&) { return RunSummaryCommand(options); },
     "unexpected argument '%1': only one project file is summarized at a time",
     // The summary window's own formula text, a paragraph per line.
     [] { return ScoreFormulaText().replace(QLatin1Char('\n'), QLatin1String("\n\n")); }},

    {"ideas", "Write keyword ideas from a project file's rows: title phrases, ranked.",
     "Turns the rows at hand into new keywords to search, without a request: the phrases of the "
     "videos' titles (runs of 2 to 4 words that neither begin nor end with a filler word of "
     "English, French, German, Spanish, Portuguese or Italian), and the videos' tags where the "
     "rows keep them. Each idea comes with the videos using it, the keywords whose results hold "
     "it, the sum of those videos' views and where it was found (tag, title or both). Ideas that "
     "are keywords of the project already, and ideas found in one video only, are left out. "
     "Ranked by videos, then views, then text.\n\n"
     "A project file keeps no tags one by one, so these ideas come from the titles only: 'history "
     "export RUN --ideas FILE' takes them from a kept run with its tags. Titles in Chinese, "
     "Japanese or Thai, written without spaces between words, give no title phrases.\n\n"
     "Exit status: 0 success; 1 the project file could not be read in full (the outputs hold the "
     "ideas of what was read) or an output could not be written; 2 a usage error.",
     DeclareIdeas,
     [](const CliOptions& options, const CliConnection&) { return RunIdeasCommand(options); },
     "unexpected argument '%1': ideas come from one project file at a time"},

    {"history", "List, export, delete or prune the research history.",
     "Every search is kept in the research history as it goes, from the Korvelo window and from "
     "korvelo-cli alike: its keyword list, each request, each search response and each row as it "
     "arrives. A run cut off (Ctrl+C twice, a kill) keeps every row it had. The "
     "history is one file, history.sqlite, in the per-user data folder; runs older than 30 days "
     "(the setting RetentionDays of the group History) are deleted when a program opens it. A "
     "RUN is a run id, as 'history list' shows it, or last for the newest run.",
     nullptr, nullptr},

    {"history list", "List the runs of the history, newest first.",
     "One line per run, tab-separated: run id, start time (ISO 8601, local time), source "
     "(window or cli), the keywords (\"; \" between them), rows, and how it ended: completed, "
     "stopped, declined (No after a failed search), failed, interrupted (its program ended "
     "without finishing it) or running. A run made with search options has them in a last "
     "column, such as \"region FR, language fr, details per keyword, channel sizes\".\n\n"
     "Exit status: 0 success; 1 the history could not be read; 2 a usage error.",
     nullptr, [](const CliOptions&, const CliConnection&) { return RunHistoryListCommand(); }},

    {"history export",
     "Write a run's keyword list and rows as a project file, CSV or HTML, its keyword summary and "
     "ideas.",
     "Writes the run's keyword list and rows to each output file, byte for byte as the run's own "
     "--output would have written them, optionally sorted as convert sorts.\n\n"
     "--summary writes the keyword summary of the same rows as 'korvelo-cli summary' does, the "
     "videos' ages counted to the day the rows were fetched: the local date of the time the "
     "run's newest row arrived (for a run without rows, the day it started).\n\n"
     "--ideas writes the keyword ideas of the same rows as 'korvelo-cli ideas' does, with the "
     "videos' tags too, which the run kept with its rows (a project file does not).\n\n"
     "Exit status: 0 success; 1 the history could not be read or an output could not be "
     "written; 2 a usage error or an unknown run.",
     DeclareHistoryExport,
     [](const CliOptions& options, const CliConnection&) {
         // historyRun is set, since RUN is required. The outputs, summary, sort clicks and ideas
         // go as the parse filled them, and the lists may be empty.
         return RunHistoryExportCommand(*options.historyRun, options.outputs,
                                        options.summaryOutputs, options.sortColumns,
                                        options.ideasOutputs);
     },
     "unexpected argument '%1': only one run is exported at a time"},

    {"history compare", "Compare two runs: who climbed, who fell, who is new, who is gone.",
     "Reads two kept runs against each other, without a request. For each keyword searched in "
     "both (in the newer run's order), every video of the newer run with its position then (or "
     "new) and now, how many places it moved (up is positive), its views then and now and the "
     "views it gained per day between the two fetches; then every video of the older run that "
     "is gone, as dropped with its last position. A position is the video's place in its "
     "keyword's search results, 1 to 20 (or to the run's --results). Per keyword: the median views "
     "per day and the Score "
     "then and now, and the best position of your channels then and now. Whichever order the "
     "runs are given in, the one started first is \"then\".\n\n"
     "The file says at the top when the runs were searched with different options (region, "
     "language, results, upload dates, length, order) and which keywords only one of them "
     "searched. A RUN is a run id, last for the "
     "newest run or last-1 for the one before it.\n\n"
     "Exit status: 0 success; 1 the history could not be read or an output could not be "
     "written; 2 a usage error, an unknown run or a run compared with itself.",
     DeclareHistoryCompare,
     [](const CliOptions& options, const CliConnection&) {
         // compareRuns holds exactly two references, because expected(2) and required() are
         // checked before any run function.
         return RunHistoryCompareCommand(options.compareRuns, options.trackingOutputs,
                                         options.channels);
     },
     "unexpected argument '%1': two runs are compared at a time"},

    {"history trend", "Follow a keyword over the kept runs: its figures and your positions.",
     "For one keyword (its exact text, as the keyword summary tells keywords apart), one row "
     "per kept run that searched it, oldest first: the run, its date, the Results count, the "
     "median views per day, the Score, and the best position (1 to 20, or to the run's "
     "--results) of each of your channels, empty where it is not among them. The chart draws a "
     "line per channel (position 1 at the top, down to the deepest position shown) over the runs' "
     "dates, and the median views per day below.\n\n"
     "The history keeps runs for 30 days by default (the setting RetentionDays of the group "
     "History): a longer trend needs a longer period.\n\n"
     "Exit status: 0 success; 1 the history could not be read or an output could not be "
     "written; 2 a usage error or a keyword no kept run searched.",
     DeclareHistoryTrend,
     [](const CliOptions& options, const CliConnection&) {
         // channels is empty when --channel was not given; the help says the settings' channels
         // are used then.
         return RunHistoryTrendCommand(options.trendKeyword, options.trackingOutputs,
                                       options.channels);
     },
     "unexpected argument '%1': one keyword is followed at a time; quote a keyword with "
     "spaces"},

    {"history delete", "Delete a run from the history.",
     "Deletes the run with its requests, search responses and rows. A run still going on is "
     "not deleted.\n\n"
     "Exit status: 0 success; 1 the run is still going on or the history could not be "
     "changed; 2 a usage error or an unknown run.",
     DeclareHistoryDelete,
     [](const CliOptions& options, const CliConnection&) {
         // A reference such as "last" is passed as it is, to be resolved by
         // RunHistoryDeleteCommand.
         return RunHistoryDeleteCommand(*options.historyRun);
     },
     "unexpected argument '%1': only one run is deleted at a time"},

    {"history prune", "Delete the runs older than a number of days.",
     "Deletes the runs started more than DAYS days ago, and rows and requests older than that; "
     "runs still going on stay. 0 deletes every run that is not going on.\n\n"
     "Exit status: 0 success; 1 the history could not be changed; 2 a usage error.",
     DeclareHistoryPrune,
     [](const CliOptions& options, const CliConnection&) {
         // olderThanDays is 0 or more, since the --older-than callback refuses negatives.
         return RunHistoryPruneCommand(options.olderThanDays);
     }},

    {"schedule", "Add, list, remove or run the searches that run by themselves.",
     "A schedule searches a keyword list at a set time, daily or weekly, with its own search "
     "options, and writes the run's project file and, from its second run on, the comparison "
     "with its previous run into its folder. The system's own scheduler starts it: on Windows "
     "the Task Scheduler (a task in the folder Korvelo of the user's tasks, run while the user "
     "is logged on, and at the next logon when a start was missed); elsewhere a systemd user "
     "timer, which runs a missed start at the next chance. The runs are kept in the research "
     "history as any run. A NAME holds letters, digits, spaces, - and _.",
     nullptr, nullptr},

    {"schedule add", "Add a schedule and hand it to the system's scheduler.",
     "Keeps a copy of the keyword list and the search options given, and has the system's "
     "scheduler start 'korvelo-cli schedule run NAME' at the time given. Where that scheduler "
     "cannot take it (no systemd user manager runs, as in a container), the schedule and its "
     "timer are kept, and the message says how to activate it.\n\n"
     "Exit status: 0 the system's scheduler holds the schedule; 1 it could not be added, or it "
     "is kept but not active; 2 a usage error.",
     DeclareScheduleAdd,
     [](const CliOptions& options, const CliConnection&) { return RunScheduleAddCommand(options); },
     "unexpected argument '%1': a schedule name with spaces is quoted"},

    {"schedule list", "List the schedules: when they run, their last run and how it ended.",
     "One line per schedule, tab-separated: name, when (daily HH:MM or weekly DAY HH:MM, local "
     "time), the next run (YYYY-MM-DD HH:MM, or - when the system's scheduler does not hold it), "
     "the last run's start (or -), how it ended (not run yet, running, completed, stopped, "
     "interrupted, or failed: and its plain words), and active or not active: and why.\n\n"
     "Exit status: 0 success; 1 a schedule's file could not be read; 2 a usage error.",
     nullptr, [](const CliOptions&, const CliConnection&) { return RunScheduleListCommand(); }},

    {"schedule remove", "Remove a schedule from the system's scheduler and from the list.",
     "The files its runs wrote and its runs in the history stay.\n\n"
     "Exit status: 0 success; 1 it could not be removed; 2 a usage error or an unknown schedule.",
     [](CLI::App& command, CliOptions& options) {
         // remove declares only NAME, so any other word is a stray argument with the quoting hint.
         AddScheduleName(command, options, "The schedule to remove");
     },
     [](const CliOptions& options, const CliConnection&) {
         // scheduleName passed ScheduleNameProblem while the line was read.
         return RunScheduleRemoveCommand(options.scheduleName);
     },
     "unexpected argument '%1': a schedule name with spaces is quoted"},

    {"schedule run", "Run a schedule now, as the system's scheduler does.",
     "Searches the schedule's keyword list with its search options as 'search "
     "--wait-for-reset --on-failure stop' does, keeps the run in the history, and writes "
     "\"NAME YYYY-MM-DD.kvo\" into the schedule's folder and, when the schedule completed a run "
     "before, \"NAME YYYY-MM-DD compare.html\", the comparison with that run ('history "
     "compare'). How it ended shows in 'schedule list'. A second start of a schedule that is "
     "running ends at once.\n\n"
     "Exit status: 0 the run completed and its files are written; 1 the run ended early, a file "
     "could not be written, or the schedule is running already; 2 a usage error, an unknown "
     "schedule or no API key.",
     [](CLI::App& command, CliOptions& options) {
         // run declares only NAME: its search options come from the stored schedule, not from the
         // command line.
         AddScheduleName(command, options, "The schedule to run");
     },
     [](const CliOptions& options, const CliConnection& connection) {
         // schedule run gets the connection too, since it searches like search does.
         return RunScheduleRunCommand(options.scheduleName, connection);
     },
     "unexpected argument '%1': a schedule name with spaces is quoted"},

    {"quota", "Show the searches and units used today with the API key, and when they reset.",
     "Prints three lines: \"searches today: N of L\", \"units today: N of L\" and \"resets: "
     "YYYY-MM-DD HH:MM\" (local time). The API gives a day's quota of search requests of their "
     "own (100 by default) and of units for everything else (10,000 by default; each details "
     "request costs 1, for one video or a keyword's videos, and so does each channels request); "
     "both reset at midnight Pacific Time. The counts are the requests Korvelo "
     "sent with this key since then, as the research history holds them, from the window and "
     "korvelo-cli alike, failed ones too. They cannot see other programs using the same key, or "
     "Korvelo on other machines. For a project with a raised quota, set SearchesPerDay and "
     "UnitsPerDay in the group Quota of the settings.\n\n"
     "Exit status: 0 success; 1 the history could not be read (the counts shown may be low); 2 a "
     "usage error or no API key.",
     nullptr, [](const CliOptions&, const CliConnection&) { return RunQuotaCommand(); }},

    {"key", "Store, remove or check the API key.",
     "The key is never taken from the command line: it would show in process lists.", nullptr,
     nullptr},

    {"key set", "Store the API key, read from standard input.",
     "Reads the first line of standard input, without its line break, and stores it where the "
     "Korvelo window keeps it, in the desktop keyring. On a terminal the key is not shown while "
     "it is typed.\n\n"
     "Exit status: 0 success; 1 the key could not be stored, or it was empty; 2 a usage error.",
     nullptr, [](const CliOptions&, const CliConnection&) { return RunKeySetCommand(); },
     "'key set' takes no arguments: the key is read from standard input, never from the "
     "command line"},

    {"key clear", "Remove the stored API key.",
     "Exit status: 0 success; 1 the key could not be removed; 2 a usage error.", nullptr,
     [](const CliOptions&, const CliConnection&) { return RunKeyClearCommand(); },
     "'key clear' takes no arguments: the key is read from standard input, never from the "
     "command line"},

    {"key check", "Check the API key with one request.",
     "Asks the API for the details of one public video with the key (as 'search' finds it), "
     "which costs 1 unit of the day's quota, and prints \"key: ok\" when the API answers. "
     "Otherwise it prints why, in plain words, on standard error.\n\n"
     "Exit status: 0 the key works; 1 it does not, or the API could not be reached; 2 a usage "
     "error or no API key.",
     nullptr,
     [](const CliOptions&, const CliConnection& connection) {
         // key check is the only key command that sends a request, so it is the only one given the
         // connection.
         return RunKeyCheckCommand(connection);
     }},
};

} // namespace

// The span refers to the static Table, so it stays valid for the whole program, and it keeps the
// order in which the commands are declared above.
std::span<const CliCommandEntry> CliCommandTable()
{
    return Table;
}
