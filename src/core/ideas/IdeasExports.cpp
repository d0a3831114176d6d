/*
 * Writes keyword ideas as a CSV file or as an HTML table, either to a device or to a named file.
 * Each format has one private writer. The device form calls it directly, and the file-name form
 * hands it to WriteTextFile as the callback that fills the file. Both writers stream their lines
 * through a TextLineWriter and end with Finish.
 */
#include "core/ideas/IdeasExports.h"

#include "core/files/Exports.h"
#include "core/files/HtmlPages.h"
#include "core/files/TextFile.h"

#include <QIODevice>

namespace {

void AppendCsvLine(QString& line, const QStringList& fields, const QString& separator)
{
    // One buffer is reused for every line; resize(0) empties it before each row.
    line.resize(0);
    for (qsizetype i = 0; i < fields.size(); ++i) {
        // A separator goes before every field but the first, so n fields get n - 1 separators and
        // an empty list gives an empty line.
        if (i > 0)
            line.append(separator);
        AppendCsvField(line, fields[i]);
    }
}

void WriteCsv(const std::vector<KeywordIdea>& ideas, QIODevice& device, const QString& separator)
{
    TextLineWriter writer(device);
    QString line;
    const auto& captions = IdeaColumnCaptions();
    // The header goes through the same quoting as the data rows.
    AppendCsvLine(line, QStringList(captions.begin(), captions.end()), separator);
    writer.WriteLine(line);
    for (const KeywordIdea& idea : ideas) {
        AppendCsvLine(line, IdeaCells(idea), separator);
        writer.WriteLine(line);
    }
    writer.Finish();
}

void WriteHtml(const std::vector<KeywordIdea>& ideas, QIODevice& device)
{
    TextLineWriter writer(device);
    WriteHtmlPageStart(writer, u"Korvelo Keyword Ideas");
    writer.WriteLine(u"<h1>Korvelo Keyword Ideas</h1>");
    writer.WriteLine(u"<p>Tags and title phrases of the videos found, ranked by the videos using "
                     u"them, then by their views.</p>");

    const auto& captions = IdeaColumnCaptions();
    writer.WriteLine(QStringLiteral("<table>") +
                     HtmlRow(QStringList(captions.begin(), captions.end()),
                             QStringLiteral(" bgcolor=\"#f5f5f5\""), true));
    QList<int> numbers;
    // Every column except IdeaText and IdeaSourceColumn is passed to HtmlRow as a number column.
    for (int column = 0; column < int(captions.size()); ++column) {
        if (column != IdeaText && column != IdeaSourceColumn)
            numbers.append(column);
    }
    for (const KeywordIdea& idea : ideas)
        writer.WriteLine(HtmlRow(IdeaCells(idea), {}, false, numbers));
    WriteHtmlPageEnd(writer);
    writer.Finish();
}

} // namespace

void IdeasCsv(const std::vector<KeywordIdea>& ideas, QIODevice& device, const QString& separator)
{
    WriteCsv(ideas, device, separator);
}

void IdeasCsv(const std::vector<KeywordIdea>& ideas, const QString& fileName,
              const QString& separator)
{
    WriteTextFile(fileName, [&](QIODevice& device) { WriteCsv(ideas, device, separator); });
}

void IdeasHtml(const std::vector<KeywordIdea>& ideas, QIODevice& device)
{
    WriteHtml(ideas, device);
}

void IdeasHtml(const std::vector<KeywordIdea>& ideas, const QString& fileName)
{
    WriteTextFile(fileName, [&](QIODevice& device) { WriteHtml(ideas, device); });
}
