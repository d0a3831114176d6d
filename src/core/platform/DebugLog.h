#pragma once

#include <QLoggingCategory>
#include <QString>

// Diagnostic lines, off unless QT_LOGGING_RULES="korvelo.debug=true".
Q_DECLARE_LOGGING_CATEGORY(lcKorveloDebug)

bool DebugLogEnabled();

// Writes "[yy-mm-dd hh:mm:ss] " + message (local time, the locale's time separator), the
// message's control characters escaped (EscapeControlCharacters).
void DebugLog(const QString& message);
