/*
 * Writes the results table as CSV or HTML, taking the rows from ResultsModel in their current
 * order. Each writer sends lines through a TextLineWriter: first the captions from ResultColumns,
 * then one line per row, then Finish. Every CSV field passes through AppendCsvField, which quotes
 * it, doubles its quotes and guards formula-like text. Every HTML cell passes through EscapeHtml.
 * In both formats the Link cell is replaced by the WatchPageAddress of the record's id. The
 * file-name forms wrap the same writers in WriteTextFile.
 */
#include "core/files/Exports.h"

#include "core/VideoRecord.h"
#include "core/files/TextFile.h"
#include "core/table/ResultsModel.h"
#include "core/table/WatchPage.h"

#include <QIODevice>

namespace {

// An optional sign, digits and an optional fraction, and nothing else: what a spreadsheet reads
// as a number whatever its first character.
bool IsPlainNumber(const QString& text)
{
    // Skips one leading sign. A lone "-" then has no digits and fails, so it still gets the
    // apostrophe.
    qsizetype i = (text.startsWith(u'-') || text.startsWith(u'+')) ? 1 : 0;
    qsizetype digits = 0;
    // A second point ends the check, so "1.2.3" is not a number.
    bool point = false;
    for (; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c >= u'0' && c <= u'9')
            ++digits;
        else if (c == u'.' && !point)
            point = true;
        else
            return false;
    }
    // "+" alone or "." alone has no digit and fails, while "-1.5" has two digits and passes.
    return digits > 0;
}

// A spreadsheet runs a cell that begins so as a formula.
bool StartsLikeFormula(const QString& text)
{
    if (text.isEmpty())
        return false;
    // Only the first character is looked at. "=1" fails IsPlainNumber because "=" is not a sign,
    // so it counts as a formula, while "-5" does not.
    switch (text.front().unicode()) {
    case u'=':
    case u'+':
    case u'-':
    case u'@':
    case u'\t':
    case u'\r':
        return !IsPlainNumber(text);
    default:
        return false;
    }
}

} // namespace

// Inner double quotes are doubled; left alone they would end the field early and break the row
// in every spreadsheet. A title from the API such as =HYPERLINK(...) must stay text.
void AppendCsvField(QString& line, const QString& text)
{
    // The apostrophe goes inside the quotes: =SUM(A1) is written as "'=SUM(A1)".
    line.append(u'"');
    if (StartsLikeFormula(text))
        line.append(u'\'');
    // A copy is made only when there is a quote to double. For example, a"b is written as "a""b".
    if (text.contains(u'"')) {
        QString doubled = text;
        doubled.replace(u'"', QStringLiteral("\"\""));
        line.append(doubled);
    } else {
        line.append(text);
    }
    line.append(u'"');
}

namespace {

QString CsvRowLine(const ResultRow& row, const QString& separator)
{
    QString line;
    AppendCsvField(line, row.Caption());
    // k counts sub-items from 0, so sub-item k is column k + 1, and k == ColumnLink - 1 (1) is the
    // Link cell.
    for (int k = 0; k < SubItemCount; ++k) {
        line.append(separator);
        AppendCsvField(line,
                       k == ColumnLink - 1 ? WatchPageAddress(row.record->id) : row.SubItem(k));
    }
    return line;
}

void WriteCsv(const ResultsModel& model, QIODevice& device, const QString& separator)
{
    TextLineWriter writer(device);
    QString line;
    for (int column = 0; column < ResultColumnCount; ++column) {
        // Only the fields after the first get a separator before them, so the line neither starts
        // nor ends with one.
        if (column > 0)
            line.append(separator);
        AppendCsvField(line, QString::fromLatin1(ResultColumns()[size_t(column)].caption));
    }
    writer.WriteLine(line);
    for (int i = 0; i < model.RowCount(); ++i)
        writer.WriteLine(CsvRowLine(model.Row(i), separator));
    writer.Finish();
}

void AppendCell(QString& line, const QString& text)
{
    line.append(u"<td>");
    line.append(EscapeHtml(text));
    line.append(u"</td>");
}

QString HtmlRowLine(const ResultRow& row)
{
    QString line = QStringLiteral("<tr>");
    AppendCell(line, row.Caption());
    for (int k = 0; k < SubItemCount; ++k) {
        // The Link cell carries the escaped address in href, while its visible text is the
        // sub-item itself ("View").
        if (k == ColumnLink - 1) {
            line.append(u"<td><a href=\"");
            line.append(EscapeHtml(WatchPageAddress(row.record->id)));
            line.append(u"\">");
            line.append(EscapeHtml(row.SubItem(k)));
            line.append(u"</a></td>");
        } else {
            AppendCell(line, row.SubItem(k));
        }
    }
    line.append(u"</tr>");
    return line;
}

void WriteHtml(const ResultsModel& model, QIODevice& device)
{
    TextLineWriter writer(device);
    writer.WriteLine(u"<html><head><title>Korvelo Report</title>");
    writer.WriteLine(u"<style type=\"text/css\">td {font-family:\"Verdana\", Verdana, sans serif; "
                     u"font-size: 10pt;}</style>");
    writer.WriteLine(u"</head><body>");
    writer.WriteLine(u"<center><h1>Korvelo Report</h1></center>");
    writer.WriteLine(u"<table align=\"center\">");

    // The caption row has a grey background and uses ordinary <td> cells.
    QString line = QStringLiteral("<tr bgcolor=\"#f5f5f5\">");
    for (int column = 0; column < ResultColumnCount; ++column)
        AppendCell(line, QString::fromLatin1(ResultColumns()[size_t(column)].caption));
    line.append(u"</tr>");
    writer.WriteLine(line);

    for (int i = 0; i < model.RowCount(); ++i)
        writer.WriteLine(HtmlRowLine(model.Row(i)));

    writer.WriteLine(u"</table>");
    writer.WriteLine(u"</body></html>");
    writer.Finish();
}

} // namespace

QString EscapeHtml(const QString& text)
{
    // A first pass counts the special characters. When there are none, the same text is returned
    // and keeps sharing its data.
    qsizetype special = 0;
    for (QChar c : text) {
        if (c == u'&' || c == u'<' || c == u'>' || c == u'"')
            ++special;
    }
    if (special == 0)
        return text;
    QString escaped;
    // Each replacement adds at most 5 characters ("&quot;" for one), so this reserve is an upper
    // bound. "a<b" reserves 3 + 5 = 8 and needs 6 ("a&lt;b").
    escaped.reserve(text.size() + special * 5);
    for (QChar c : text) {
        switch (c.unicode()) {
        case u'&':
            escaped.append(u"&amp;");
            break;
        case u'<':
            escaped.append(u"&lt;");
            break;
        case u'>':
            escaped.append(u"&gt;");
            break;
        case u'"':
            escaped.append(u"&quot;");
            break;
        default:
            escaped.append(c);
        }
    }
    return escaped;
}

void ExportToCSV(const ResultsModel& model, QIODevice& device, const QString& separator)
{
    WriteCsv(model, device, separator);
}

void ExportToCSV(const ResultsModel& model, const QString& fileName, const QString& separator)
{
    WriteTextFile(fileName, [&](QIODevice& device) { WriteCsv(model, device, separator); });
}

void ExportToHTML(const ResultsModel& model, QIODevice& device)
{
    WriteHtml(model, device);
}

void ExportToHTML(const ResultsModel& model, const QString& fileName)
{
    WriteTextFile(fileName, [&](QIODevice& device) { WriteHtml(model, device); });
}
