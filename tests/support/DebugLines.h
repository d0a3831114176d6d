#pragma once

#include <QList>
#include <QString>

// The program's debug lines as a test sees them, collected where the platform sends them: Qt's
// message handler (every message, with its category), or on Windows the debugger's channel,
// where only the program's own debug lines go (category "korvelo.debug").
struct DebugLine
{
    QString category;
    QString text;
};

// Empties the collection and collects from now on, until StopCollectingDebugLines.
void StartCollectingDebugLines();
void StopCollectingDebugLines();

// What came since StartCollectingDebugLines, in order.
const QList<DebugLine>& CollectedDebugLines();
