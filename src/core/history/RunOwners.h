#pragma once

#include <QString>

#include <memory>

class FileLock;
class HistoryDatabase;

// Who writes a run: while a program writes one, it holds the lock of a file named by the run's
// owner token, in "history-locks" beside the history. The system drops that lock however the
// program ends, so a running run whose lock is free was cut off.

// A new token and its lock. Nothing when the lock file cannot be made: the database is switched
// off.
std::unique_ptr<FileLock> TakeOwnerLock(HistoryDatabase& database, QString& token);

// Runs still marked running whose program is gone become interrupted.
void MarkInterruptedRuns(HistoryDatabase& database);
