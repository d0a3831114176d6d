#include "core/ideas/IdeasExports.h"

#include "core/files/Exports.h"
#include "core/files/TextFile.h"

#include <QIODevice>

namespace {

void AppendCsvLine(QString& line, const QStringList& fields, const QString& separator)
{
    line.resize(0);
    for (qsizetype i = 0; i < fields.size(); ++i) {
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
    writer.WriteLine(u"<html><head><title>Korvelo Keyword Ideas</title>");
    writer.WriteLine(u"<style type=\"text/css\">body, td, th {font-family:\"Verdana\", Verdana, "
                     u"sans-serif; font-size: 10pt;} h1 {font-size: 16pt;} th {text-align: left; "
                     u"font-weight: bold;} td.number {text-align: right;} td, th {padding: 2px "
                     u"8px;}</style>");
    writer.WriteLine(u"</head><body>");
    writer.WriteLine(u"<h1>Korvelo Keyword Ideas</h1>");
    writer.WriteLine(u"<p>Tags and title phrases of the videos found, ranked by the videos using "
                     u"them, then by their views.</p>");

    QString line = QStringLiteral("<table><tr bgcolor=\"#f5f5f5\">");
    for (const QString& caption : IdeaColumnCaptions())
        line += QStringLiteral("<th>%1</th>").arg(EscapeHtml(caption));
    line += QStringLiteral("</tr>");
    writer.WriteLine(line);
    for (const KeywordIdea& idea : ideas) {
        const QStringList cells = IdeaCells(idea);
        line = QStringLiteral("<tr>");
        for (qsizetype i = 0; i < cells.size(); ++i) {
            const bool number = i != IdeaText && i != IdeaSourceColumn;
            line += number ? QStringLiteral("<td class=\"number\">") : QStringLiteral("<td>");
            line += EscapeHtml(cells[i]);
            line += QStringLiteral("</td>");
        }
        line += QStringLiteral("</tr>");
        writer.WriteLine(line);
    }
    writer.WriteLine(u"</table>");
    writer.WriteLine(u"</body></html>");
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
