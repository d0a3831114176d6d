#pragma once

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QString>

// The user's locale: QLocale(), which is the system locale (LANG / LC_ALL) unless a test sets
// another default.
QLocale CurrentLocale();

// The date in the locale's short date format.
QString ShortDateText(const QDate& date);

// Reads a text written by ShortDateText back, optionally followed by a time with the locale's
// time separator. Two-digit years fall into 1950-2049. Always writes value (the zero date-time,
// 1899-12-30 00:00, on failure); returns false when the text does not read as a date.
// The value is the wall-clock date and time as written, held as Qt::UTC so that no
// zone rules apply (no daylight-saving gaps, and no zone lookup per reading).
bool ReadShortDateTime(const QString& text, QDateTime& value);

// The zero date-time: midnight at the start of 30 December 1899 (held as Qt::UTC, as above).
QDateTime ZeroDateTime();

// The locale's time separator (":" in most locales).
QString TimeSeparator();

// The list separator used between CSV fields: on Windows the locale's list-separator setting
// (ListSeparatorFromSetting); elsewhere ";" when the decimal separator is ",", else ",".
QString ListSeparator();

// The separator that a locale's list-separator setting gives: the setting whole, also when it is
// longer than one character; "," when the locale gives none (empty).
QString ListSeparatorFromSetting(const QString& setting);
