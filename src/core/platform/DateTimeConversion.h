#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

// Reads an XML Schema date-time (date "T" time, optional fraction, optional "Z" or +hh:mm /
// -hh:mm zone; no zone counts as UTC) and gives the same instant in local time, to the second.
// Always writes value; returns false when the text is no such date-time.
bool XmlDateTimeToLocal(const QString& text, QDateTime& value);
