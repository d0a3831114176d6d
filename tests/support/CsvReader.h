#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// Reads a CSV file's bytes as a spreadsheet would, strictly: UTF-8 after an optional byte-order
// mark; fields between separators (which may be longer than one character); a quoted field keeps
// separators and line breaks, with "" for a quote; records end with CR LF, LF or CR outside
// quotes. False, with rows undefined, for invalid UTF-8, a quote inside an unquoted field, text
// after a closing quote, or a quote left open.
bool ReadCsv(const QByteArray& bytes, const QString& separator, QList<QStringList>& rows);
