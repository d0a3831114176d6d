#pragma once

#include <memory>

class QuotaClock;

#include "cli/CliOptions.h"

#include <QString>

// Where the run's requests go. The shipped program always uses the API's own address and the
// system's trusted roots.
struct CliConnection
{
    QString apiBase;
    QString extraCaFile;
    // The clock a wait for the quota's reset reads (search --wait-for-reset); null: the machine's.
    std::shared_ptr<QuotaClock> clock;
};

// Exit statuses.
constexpr int ExitSuccess = 0;
constexpr int ExitFailure = 1;
constexpr int ExitUsage = 2;

// The search options of a search: those given whole (a schedule's), else those given on the
// command line with the defaults for the others.
SearchOptions GivenSearchOptions(const CliOptions& options);

// Each returns the exit status. They need a QCoreApplication (the keyring waits in an event
// loop).
// keptRunId: set to the run's id in the history (0 when it was not kept).
int RunSearchCommand(const CliOptions& options, const CliConnection& connection,
                     qint64* keptRunId = nullptr);
int RunConvertCommand(const CliOptions& options);
int RunSummaryCommand(const CliOptions& options);
int RunIdeasCommand(const CliOptions& options);
int RunKeySetCommand();
int RunKeyClearCommand();
int RunKeyCheckCommand(const CliConnection& connection);
int RunQuotaCommand();
