/*
 * Writes a command's result files and checks its output names before any work starts.
 * CheckOutputsDistinct refuses two outputs that name one file, and CheckOutputsCreatable tries to
 * create each file without writing it. The Write* functions write every requested file, catching
 * each UserError and reporting it through ReportFailure so that one failed file does not stop the
 * others. Each returns true only when all its files were written.
 */
#include "cli/Outputs.h"

#include "cli/Terminal.h"
#include "core/UserError.h"
#include "core/files/Exports.h"
#include "core/files/ProjectFile.h"
#include "core/files/TextFile.h"
#include "core/ideas/IdeasExports.h"
#include "core/ideas/KeywordIdeas.h"
#include "core/platform/TerminalText.h"
#include "core/summary/KeywordSummary.h"
#include "core/summary/SummaryChart.h"
#include "core/summary/SummaryExports.h"
#include "core/table/ResultsModel.h"

#include <future>
#include <vector>

void ReportFailure(const QString& message)
{
    // Messages carry file names and text read from files and responses.
    WriteError(QStringLiteral("korvelo-cli: ") + EscapeControlCharacters(ErrorText(message)) +
               QLatin1Char('\n'));
}

namespace {

// Thrown from the writer callback to abandon a write once the file has been created. It is a type
// of its own so that it is not mistaken for a UserError and reported.
struct CreationChecked
{
};

bool CheckFilesCreatable(const QStringList& fileNames)
{
    bool allCreatable = true;
    for (const QString& fileName : fileNames) {
        // A UserError from WriteTextFile means the file cannot be created; CreationChecked means
        // it could. Every name is tried, even after one fails.
        try {
            // Leaving before the commit drops the temporary file; an existing file stays.
            WriteTextFile(fileName, [](QIODevice&) { throw CreationChecked(); });
        } catch (const CreationChecked&) {
        } catch (const UserError& error) {
            ReportFailure(error.Message());
            allCreatable = false;
        }
    }
    return allCreatable;
}

} // namespace

void CheckOutputsDistinct(const QList<OutputFile>& outputs,
                          const QList<SummaryOutputFile>& summaryOutputs,
                          const QList<IdeasOutputFile>& ideasOutputs,
                          const QList<TrackingOutputFile>& trackingOutputs)
{
#if defined(Q_OS_WIN) || defined(Q_OS_MACOS)
    // Names differing only in case are treated as one file on Windows and macOS, where file
    // systems usually ignore case.
    const Qt::CaseSensitivity sameName = Qt::CaseInsensitive;
#else
    const Qt::CaseSensitivity sameName = Qt::CaseSensitive;
#endif
    QStringList names;
    for (const OutputFile& output : outputs)
        names.append(output.fileName);
    for (const SummaryOutputFile& output : summaryOutputs)
        names.append(output.fileName);
    for (const IdeasOutputFile& output : ideasOutputs)
        names.append(output.fileName);
    for (const TrackingOutputFile& output : trackingOutputs)
        names.append(output.fileName);
    QStringList paths;
    for (const QString& name : std::as_const(names))
        paths.append(WrittenFilePath(name));
    // Pairs are compared through WrittenFilePath, so "a.csv" and "./a.csv" can clash. Identical
    // text gives "given more than once"; different text for the same path gives "are the same
    // file". The first clash found throws.
    for (qsizetype second = 1; second < names.size(); ++second) {
        for (qsizetype first = 0; first < second; ++first) {
            if (paths[first].compare(paths[second], sameName) != 0)
                continue;
            if (names[first] == names[second])
                throw UsageError(
                    QStringLiteral("output '%1' is given more than once").arg(names[first]));
            throw UsageError(QStringLiteral("outputs '%1' and '%2' are the same file")
                                 .arg(names[first], names[second]));
        }
    }
}

// Overloads for result outputs and summary outputs both collect the file names and share
// CheckFilesCreatable.
bool CheckOutputsCreatable(const QList<OutputFile>& outputs)
{
    QStringList fileNames;
    for (const OutputFile& output : outputs)
        fileNames.append(output.fileName);
    return CheckFilesCreatable(fileNames);
}

bool CheckOutputsCreatable(const QList<SummaryOutputFile>& outputs)
{
    QStringList fileNames;
    for (const SummaryOutputFile& output : outputs)
        fileNames.append(output.fileName);
    return CheckFilesCreatable(fileNames);
}

bool WriteOutputs(const QList<OutputFile>& outputs, const QStringList& keywordLines,
                  const ResultsModel& model)
{
    // Each file ends waiting for the disk; written side by side, those waits overlap. The table is
    // only read meanwhile. Failures are reported in the order the files were given.
    std::vector<std::future<QString>> writes;
    for (const OutputFile& output : outputs) {
        // One thread per output. The output is copied into the lambda; keywordLines and model are
        // captured by reference, which holds because every future is waited on below before this
        // function returns.
        writes.push_back(std::async(std::launch::async, [&keywordLines, &model, output] {
            try {
                switch (output.format) {
                case OutputFormat::Project:
                    SaveProject(keywordLines, model, output.fileName);
                    break;
                case OutputFormat::Csv:
                    ExportToCSV(model, output.fileName);
                    break;
                case OutputFormat::Html:
                    ExportToHTML(model, output.fileName);
                    break;
                }
            } catch (const UserError& error) {
                // A failure comes back as the message text; a null QString means the file was
                // written.
                return error.Message();
            }
            return QString();
        }));
    }
    bool allWritten = true;
    for (std::future<QString>& write : writes) {
        // get() waits in the order the outputs were given, so failures are reported in that order
        // whichever thread finishes first.
        const QString failure = write.get();
        if (!failure.isNull()) {
            ReportFailure(failure);
            allWritten = false;
        }
    }
    return allWritten;
}

bool WriteSummaryOutputs(const QList<SummaryOutputFile>& outputs, const ResultsModel& model,
                         const QDate& asOf)
{
    // With no summary outputs, the summary is not computed and no note about undated videos is
    // written.
    if (outputs.isEmpty())
        return true;
    const std::vector<KeywordSummary> summaries = SummarizeKeywords(model, asOf);
    // The figures hold without those videos; the reader must know they are missing.
    if (const QString note = UndatedVideosNote(UndatedVideoCount(summaries)); !note.isEmpty())
        WriteError(note + QLatin1Char('\n'));
    const ChartGeometry chart = LayoutChart(summaries, DefaultChartSize);
    bool allWritten = true;
    for (const SummaryOutputFile& output : outputs) {
        try {
            switch (output.format) {
            case SummaryFormat::Csv:
                SummaryCsv(summaries, output.fileName);
                break;
            case SummaryFormat::Html:
                SummaryHtml(summaries, chart, asOf, output.fileName);
                break;
            case SummaryFormat::Svg:
                ChartSvg(chart, output.fileName);
                break;
            }
        } catch (const UserError& error) {
            ReportFailure(error.Message());
            allWritten = false;
        }
    }
    return allWritten;
}

bool WriteIdeasOutputs(const QList<IdeasOutputFile>& outputs, const ResultsModel& model,
                       const QStringList& keywordLines, int minVideos, int top)
{
    if (outputs.isEmpty())
        return true;
    // minVideos and top limit which ideas FindKeywordIdeas keeps; the ideas are computed once and
    // shared by every output.
    IdeaOptions options;
    options.minVideos = minVideos;
    options.top = top;
    const std::vector<KeywordIdea> ideas =
        FindKeywordIdeas(IdeaSourceRows(model), keywordLines, options);
    bool allWritten = true;
    for (const IdeasOutputFile& output : outputs) {
        try {
            switch (output.format) {
            case IdeasFormat::Csv:
                IdeasCsv(ideas, output.fileName);
                break;
            case IdeasFormat::Html:
                IdeasHtml(ideas, output.fileName);
                break;
            }
        } catch (const UserError& error) {
            ReportFailure(error.Message());
            allWritten = false;
        }
    }
    return allWritten;
}
