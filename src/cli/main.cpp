// korvelo-cli: the search run, project conversion and key storage from the command line.

#include "cli/CommandLine.h"
#include "cli/Terminal.h"
#include "core/platform/TerminalText.h"
#include "core/quota/QuotaWait.h"
#include "core/search/RequestBuilding.h"

#include <QCoreApplication>

#include <exception>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {

CliConnection Connection()
{
    CliConnection connection{ApiBase(), QString(), nullptr};
#ifdef KORVELO_CLI_TEST_HOOKS
    // Test builds only: the installed program has no way to send the key anywhere else.
    if (qEnvironmentVariableIsSet("KORVELO_TEST_API_BASE"))
        connection.apiBase = qEnvironmentVariable("KORVELO_TEST_API_BASE");
    connection.extraCaFile = qEnvironmentVariable("KORVELO_TEST_CA_FILE");
    // A clock that starts there and moves only when waited on: no test really waits.
    if (qEnvironmentVariableIsSet("KORVELO_TEST_NOW"))
        connection.clock = std::make_shared<SteppedQuotaClock>(
            QDateTime::fromString(qEnvironmentVariable("KORVELO_TEST_NOW"), Qt::ISODate));
#endif
    return connection;
}

} // namespace

int main(int argc, char* argv[])
{
#ifdef __GLIBC__
    // A run frees each response's buffers before the next arrives. By default glibc hands the
    // heap's top back to the system each time, and the next response faults its pages in again.
    mallopt(M_TRIM_THRESHOLD, 64 << 20);
    mallopt(M_TOP_PAD, 4 << 20);
#endif
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Pelmont"));
    QCoreApplication::setApplicationName(QStringLiteral("Korvelo"));

    // Plain messages only, never a trace.
    int code = ExitFailure;
    try {
        QStringList arguments = QCoreApplication::arguments();
        arguments.removeFirst();
        code = RunCommandLine(arguments, Connection());
    } catch (const std::exception& error) {
        WriteError(EscapeControlCharacters(QString::fromUtf8(error.what())) + QLatin1Char('\n'));
    } catch (...) {
        WriteError(QStringLiteral("An unexpected error ended korvelo-cli.\n"));
    }
    return code;
}
