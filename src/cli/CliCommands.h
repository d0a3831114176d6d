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

// Each returns the exit status. They need a QCoreApplication (the keyring waits in an event
// loop).
int RunSearchCommand(const CliOptions& options, const CliConnection& connection);
int RunConvertCommand(const CliOptions& options);
int RunSummaryCommand(const CliOptions& options);
int RunIdeasCommand(const CliOptions& options);
int RunKeySetCommand();
int RunKeyClearCommand();
int RunKeyCheckCommand(const CliConnection& connection);
int RunQuotaCommand();
