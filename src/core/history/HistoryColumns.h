#pragma once

#include "core/history/HistoryRecords.h"
#include "core/search/SearchRun.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

// How values are kept in the history's columns.

// Times are UTC, ISO 8601 with milliseconds: texts of one length, so the largest is the latest.
QString TimeText(const QDateTime& time);
QString NowText();
// Invalid for NULL.
QDateTime TimeOfText(const QVariant& value);

// Qt binds a null text as SQL NULL; a kept text is never NULL, so an empty one is bound.
QVariant TextValue(const QString& text);

// "search", "details" or "channels".
QString KindName(RequestKind kind);

// The columns of a run's search options, comma-separated, in the order of OptionsValues; and
// the options back from their values (NULLs, for runs kept before them, read as the defaults).
constexpr int OptionsColumnCount = 9;
QString OptionsColumns();
QVariantList OptionsValues(const SearchOptions& options);
SearchOptions OptionsOfValues(const QVariantList& values);

// Keyword lines as one JSON array of texts, and back.
QString LinesText(const QStringList& lines);
QStringList LinesOfText(const QString& text);

// Nothing for a name no state has.
std::optional<RunState> RunStateOfName(const QString& name);

// The row fields' column names, quoted, comma-separated: they are the record's field names.
QString FieldColumns();

// The columns of what a row carries beside its record, comma-separated, in the order of
// ExtrasValues; each is NULL when the row has no such value (all are, for rows kept before
// they were added).
constexpr int ExtrasColumnCount = 5;
QString ExtrasColumns();
// The definitions of those a file of the given layout lacks (all for 0), for the table's making
// and for adding them to an older file.
QStringList ExtrasColumnDefinitions(int afterLayout = 0);
QVariantList ExtrasValues(const RowExtras& extras);
// Reads them back from ExtrasColumnCount values in that order.
RowExtras ExtrasOfValues(const QVariantList& values);
