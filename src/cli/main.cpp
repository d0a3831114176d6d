// korvelo-cli: the search run, project conversion and key storage from the command line.

#include "cli/CliCommands.h"
#include "cli/CliOptions.h"
#include "cli/Terminal.h"
#include "search/RequestBuilding.h"

#include <QCoreApplication>

#include <exception>

namespace {

CliConnection Connection()
{
    CliConnection connection{ApiBase(), QString()};
#ifdef KORVELO_CLI_TEST_HOOKS
    // Test builds only: the installed program has no way to send the key anywhere else.
    if (qEnvironmentVariableIsSet("KORVELO_TEST_API_BASE"))
        connection.apiBase = qEnvironmentVariable("KORVELO_TEST_API_BASE");
    connection.extraCaFile = qEnvironmentVariable("KORVELO_TEST_CA_FILE");
#endif
    return connection;
}

int Run(const QStringList& arguments)
{
    CliOptions options;
    try {
        options = ParseCliArguments(arguments);
    } catch (const UsageError& error) {
        WriteError(QStringLiteral("korvelo-cli: %1\n%2\n")
                       .arg(error.Message(), HelpHint(error.Command())));
        return ExitUsage;
    }

    if (options.help) {
        WriteOutput(HelpText(options.command));
        return ExitSuccess;
    }

    switch (options.command) {
    case CliCommand::Overview:
        WriteError(HelpText(CliCommand::Overview));
        return ExitUsage;
    case CliCommand::Version:
        WriteOutput(QStringLiteral("korvelo-cli %1\n").arg(QStringLiteral(KORVELO_VERSION)));
        return ExitSuccess;
    case CliCommand::Search:
        return RunSearchCommand(options, Connection());
    case CliCommand::Convert:
        return RunConvertCommand(options);
    case CliCommand::KeySet:
        return RunKeySetCommand();
    case CliCommand::KeyClear:
        return RunKeyClearCommand();
    }
    return ExitUsage;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Pelmont"));
    QCoreApplication::setApplicationName(QStringLiteral("Korvelo"));

    // Plain messages only, never a trace.
    try {
        QStringList arguments = QCoreApplication::arguments();
        arguments.removeFirst();
        return Run(arguments);
    } catch (const std::exception& error) {
        WriteError(QString::fromUtf8(error.what()) + QLatin1Char('\n'));
    } catch (...) {
        WriteError(QStringLiteral("An unexpected error ended korvelo-cli.\n"));
    }
    return ExitFailure;
}
