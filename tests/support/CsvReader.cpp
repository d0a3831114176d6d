/*
 * Parses CSV bytes into rows in one pass over the decoded text: each loop turn reads one field,
 * quoted or bare, then either steps past a separator to the next field or ends the row at a line
 * break or the end of the text.
 */
#include "CsvReader.h"

#include <QStringDecoder>

bool ReadCsv(const QByteArray& bytes, const QString& separator, QList<QStringList>& rows)
{
    rows.clear();
    if (separator.isEmpty())
        return false;
    const QByteArray bom("\xEF\xBB\xBF");
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder(bytes.startsWith(bom) ? bytes.mid(bom.size()) : bytes);
    if (decoder.hasError())
        return false;

    const QStringView view(text);
    const qsizetype end = view.size();
    // The separator may be several characters long, so it is matched as a prefix at each position.
    const auto atSeparator = [&](qsizetype i) { return view.mid(i).startsWith(separator); };
    const auto atLineEnd = [&](qsizetype i) { return view[i] == u'\r' || view[i] == u'\n'; };
    QStringList row;
    qsizetype i = 0;
    while (i < end) {
        QString field;
        if (view[i] == u'"') {
            ++i;
            for (;;) {
                if (i == end)
                    return false; // a quote left open
                if (view[i] == u'"') {
                    if (i + 1 < end && view[i + 1] == u'"') {
                        field += u'"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                field += view[i++];
            }
            // Only a separator, a line end or the end of the text may follow a closing quote.
            if (i < end && !atSeparator(i) && !atLineEnd(i))
                return false; // text after the closing quote
        } else {
            while (i < end && !atSeparator(i) && !atLineEnd(i)) {
                if (view[i] == u'"')
                    return false;
                field += view[i++];
            }
        }
        row.append(field);
        if (i < end && atSeparator(i)) {
            i += separator.size();
            // A trailing separator still counts as a field, so "a,b," gives the row a, b and an
            // empty string.
            if (i == end)
                row.append(QString()); // an empty last field
            else
                continue;
        } else if (i < end) {
            // CR LF ends one row, a lone CR or LF also does, and an empty line gives a row with
            // one empty field.
            if (view[i] == u'\r' && i + 1 < end && view[i + 1] == u'\n')
                ++i;
            ++i;
        }
        rows.append(row);
        row.clear();
    }
    return true;
}
