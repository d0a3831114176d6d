#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <exception>
#include <optional>

// The command line of korvelo-cli, parsed. Nothing here touches files, the network or the key.

enum class CliCommand
{
    Overview, // no command, or "help": the program's own help
    Version,
    Search,
    Convert,
    KeySet,
    KeyClear,
};

// How the Yes/No questions after a failed request are answered.
enum class FailureAnswer
{
    Ask,      // on the terminal
    Continue, // Yes
    Stop,     // No
};

enum class OutputFormat
{
    Project, // .kvo
    Csv,     // .csv
    Html,    // .html, .htm
};

struct OutputFile
{
    QString fileName;
    OutputFormat format;
};

struct CliOptions
{
    CliCommand command = CliCommand::Overview;
    bool help = false; // --help given for the command

    // search
    QString keywordsFile; // "-" reads standard input
    std::optional<FailureAnswer> onFailure;

    // convert
    QString projectFile;
    QList<int> sortColumns; // one header click per entry, in order

    // search and convert
    QList<OutputFile> outputs;
};

// A command line that cannot be run as given. The message says what is wrong; the command is
// the one whose help applies.
class UsageError : public std::exception
{
public:
    UsageError(QString message, CliCommand command)
        : m_message(std::move(message)), m_command(command), m_utf8(m_message.toUtf8())
    {
    }
    const QString& Message() const { return m_message; }
    CliCommand Command() const { return m_command; }
    const char* what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    CliCommand m_command;
    QByteArray m_utf8;
};

// Parses the arguments after the program name. Throws UsageError.
CliOptions ParseCliArguments(const QStringList& arguments);

// The format an output file name asks for by its extension (letter case ignored).
std::optional<OutputFormat> OutputFormatOf(const QString& fileName);

// A results column by caption ("Views", letter case ignored) or by index ("7").
std::optional<int> ColumnOfName(const QString& text);

// The help text of a command, ending with a line break.
QString HelpText(CliCommand command);
// The line that points at the help after a usage error.
QString HelpHint(CliCommand command);
