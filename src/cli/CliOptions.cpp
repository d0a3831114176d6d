#include "cli/CliOptions.h"

#include "NumberText.h"
#include "uYouTubeData.h"

#include <QFileInfo>

namespace {

const QString ProgramName = QStringLiteral("korvelo-cli");

QString CommandName(CliCommand command)
{
    switch (command) {
    case CliCommand::Search:
        return QStringLiteral("search");
    case CliCommand::Convert:
        return QStringLiteral("convert");
    case CliCommand::KeySet:
    case CliCommand::KeyClear:
        return QStringLiteral("key");
    case CliCommand::Overview:
    case CliCommand::Version:
        break;
    }
    return QString();
}

bool IsHelpArgument(const QString& argument)
{
    return argument == QLatin1String("-h") || argument == QLatin1String("--help");
}

// Walks the arguments of one command: options with a value, given as "--name VALUE" or
// "--name=VALUE", and positional arguments.
class ArgumentReader
{
public:
    ArgumentReader(const QStringList& arguments, qsizetype start, CliCommand command)
        : m_arguments(arguments), m_index(start), m_command(command)
    {
    }

    bool AtEnd() const { return m_index >= m_arguments.size(); }

    // The next argument. For an option, name is set and value holds its value; for a positional
    // argument, name is empty.
    void Next(QString& name, QString& value)
    {
        const QString argument = m_arguments.at(m_index++);
        if (m_onlyPositional || !argument.startsWith(QLatin1Char('-')) ||
            argument == QLatin1String("-")) {
            name.clear();
            value = argument;
            return;
        }
        if (argument == QLatin1String("--")) {
            m_onlyPositional = true;
            if (AtEnd())
                throw UsageError(QStringLiteral("'--' must be followed by an argument"), m_command);
            Next(name, value);
            return;
        }
        const qsizetype equals = argument.indexOf(QLatin1Char('='));
        if (argument.startsWith(QLatin1String("--")) && equals > 0) {
            name = argument.left(equals);
            value = argument.mid(equals + 1);
            CheckKnown(name);
            return;
        }
        name = argument;
        CheckKnown(name);
        if (AtEnd())
            throw UsageError(QStringLiteral("option '%1' needs a value").arg(name), m_command);
        value = m_arguments.at(m_index++);
    }

    void SetKnownOptions(QStringList options) { m_known = std::move(options); }

private:
    void CheckKnown(const QString& name) const
    {
        if (!m_known.contains(name))
            throw UsageError(QStringLiteral("unknown option '%1'").arg(name), m_command);
    }

    const QStringList& m_arguments;
    qsizetype m_index;
    CliCommand m_command;
    QStringList m_known;
    bool m_onlyPositional = false;
};

OutputFile ParseOutput(const QString& fileName, CliCommand command)
{
    if (fileName.isEmpty())
        throw UsageError(QStringLiteral("an output file name is empty"), command);
    const std::optional<OutputFormat> format = OutputFormatOf(fileName);
    if (!format)
        throw UsageError(QStringLiteral("cannot tell the format of output '%1': use an extension "
                                        ".kvo, .csv, .html or .htm")
                             .arg(fileName),
                         command);
    return OutputFile{fileName, *format};
}

void ParseSearch(const QStringList& arguments, CliOptions& options)
{
    const CliCommand command = CliCommand::Search;
    ArgumentReader reader(arguments, 1, command);
    reader.SetKnownOptions({QStringLiteral("--keywords"), QStringLiteral("--output"),
                            QStringLiteral("-o"), QStringLiteral("--on-failure")});
    bool haveKeywords = false;
    while (!reader.AtEnd()) {
        QString name;
        QString value;
        reader.Next(name, value);
        if (name.isEmpty()) {
            throw UsageError(QStringLiteral("unexpected argument '%1'").arg(value), command);
        } else if (name == QLatin1String("--keywords")) {
            if (haveKeywords)
                throw UsageError(QStringLiteral("--keywords is given more than once"), command);
            if (value.isEmpty())
                throw UsageError(QStringLiteral("the keyword file name is empty"), command);
            haveKeywords = true;
            options.keywordsFile = value;
        } else if (name == QLatin1String("--output") || name == QLatin1String("-o")) {
            options.outputs.append(ParseOutput(value, command));
        } else if (name == QLatin1String("--on-failure")) {
            if (options.onFailure)
                throw UsageError(QStringLiteral("--on-failure is given more than once"), command);
            if (value == QLatin1String("ask"))
                options.onFailure = FailureAnswer::Ask;
            else if (value == QLatin1String("continue"))
                options.onFailure = FailureAnswer::Continue;
            else if (value == QLatin1String("stop"))
                options.onFailure = FailureAnswer::Stop;
            else
                throw UsageError(
                    QStringLiteral("--on-failure takes ask, continue or stop, not '%1'").arg(value),
                    command);
        }
    }
    if (!haveKeywords)
        throw UsageError(QStringLiteral("--keywords FILE is required"), command);
    if (options.outputs.isEmpty())
        throw UsageError(QStringLiteral("at least one --output FILE is required"), command);
}

void ParseConvert(const QStringList& arguments, CliOptions& options)
{
    const CliCommand command = CliCommand::Convert;
    ArgumentReader reader(arguments, 1, command);
    reader.SetKnownOptions(
        {QStringLiteral("--output"), QStringLiteral("-o"), QStringLiteral("--sort")});
    bool haveProject = false;
    while (!reader.AtEnd()) {
        QString name;
        QString value;
        reader.Next(name, value);
        if (name.isEmpty()) {
            if (haveProject)
                throw UsageError(QStringLiteral("unexpected argument '%1': only one project file "
                                                "is converted at a time")
                                     .arg(value),
                                 command);
            if (value.isEmpty())
                throw UsageError(QStringLiteral("the project file name is empty"), command);
            haveProject = true;
            options.projectFile = value;
        } else if (name == QLatin1String("--output") || name == QLatin1String("-o")) {
            options.outputs.append(ParseOutput(value, command));
        } else if (name == QLatin1String("--sort")) {
            const std::optional<int> column = ColumnOfName(value);
            if (!column)
                throw UsageError(QStringLiteral("unknown column '%1': give a caption such as "
                                                "Views or an index from 0 to 10")
                                     .arg(value),
                                 command);
            options.sortColumns.append(*column);
        }
    }
    if (!haveProject)
        throw UsageError(QStringLiteral("the project file to convert is missing"), command);
    if (options.outputs.isEmpty())
        throw UsageError(QStringLiteral("at least one --output FILE is required"), command);
}

void ParseKey(const QStringList& arguments, CliOptions& options)
{
    const CliCommand command = CliCommand::KeySet;
    if (arguments.size() < 2)
        throw UsageError(QStringLiteral("'key' needs 'set' or 'clear'"), command);
    const QString& action = arguments.at(1);
    if (action == QLatin1String("set"))
        options.command = CliCommand::KeySet;
    else if (action == QLatin1String("clear"))
        options.command = CliCommand::KeyClear;
    else
        throw UsageError(
            QStringLiteral("unknown key action '%1': use 'set' or 'clear'").arg(action), command);
    if (arguments.size() > 2)
        // The argument is not repeated: it may be a key typed in the wrong place.
        throw UsageError(QStringLiteral("'key %1' takes no arguments: the key is read from "
                                        "standard input, never from the command line")
                             .arg(action),
                         options.command);
}

} // namespace

CliOptions ParseCliArguments(const QStringList& arguments)
{
    CliOptions options;
    if (arguments.isEmpty())
        return options;

    const QString& first = arguments.first();
    if (IsHelpArgument(first)) {
        options.help = true;
        return options;
    }
    if (first == QLatin1String("--version")) {
        options.command = CliCommand::Version;
        return options;
    }
    if (first == QLatin1String("help")) {
        // "help COMMAND" shows that command's help.
        options.help = true;
        if (arguments.size() > 1) {
            const CliOptions inner = ParseCliArguments({arguments.at(1), QStringLiteral("--help")});
            options.command = inner.command;
        }
        return options;
    }

    if (first == QLatin1String("search"))
        options.command = CliCommand::Search;
    else if (first == QLatin1String("convert"))
        options.command = CliCommand::Convert;
    else if (first == QLatin1String("key"))
        options.command = CliCommand::KeySet;
    else
        throw UsageError(QStringLiteral("unknown command '%1'").arg(first), CliCommand::Overview);

    // --help wins over everything else given with the command.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        if (arguments.at(i) == QLatin1String("--"))
            break;
        if (IsHelpArgument(arguments.at(i))) {
            options.help = true;
            return options;
        }
    }

    switch (options.command) {
    case CliCommand::Search:
        ParseSearch(arguments, options);
        break;
    case CliCommand::Convert:
        ParseConvert(arguments, options);
        break;
    default:
        ParseKey(arguments, options);
        break;
    }
    return options;
}

std::optional<OutputFormat> OutputFormatOf(const QString& fileName)
{
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    if (suffix == QLatin1String("kvo"))
        return OutputFormat::Project;
    if (suffix == QLatin1String("csv"))
        return OutputFormat::Csv;
    if (suffix == QLatin1String("html") || suffix == QLatin1String("htm"))
        return OutputFormat::Html;
    return std::nullopt;
}

std::optional<int> ColumnOfName(const QString& text)
{
    int index = 0;
    if (ReadArgumentInt(text, index)) {
        if (index >= 0 && index < ResultColumnCount)
            return index;
        return std::nullopt;
    }
    for (int column = 0; column < ResultColumnCount; ++column) {
        if (text.compare(QLatin1String(ResultColumns()[size_t(column)].caption),
                         Qt::CaseInsensitive) == 0)
            return column;
    }
    return std::nullopt;
}

QString HelpHint(CliCommand command)
{
    const QString name = CommandName(command);
    if (name.isEmpty())
        return QStringLiteral("Try '%1 --help'.").arg(ProgramName);
    return QStringLiteral("Try '%1 %2 --help'.").arg(ProgramName, name);
}

QString HelpText(CliCommand command)
{
    switch (command) {
    case CliCommand::Search:
        return QStringLiteral(
            "Usage: korvelo-cli search --keywords FILE --output FILE [--output FILE ...]\n"
            "                          [--on-failure ask|continue|stop]\n"
            "\n"
            "Searches every non-blank line of the keyword file as the Korvelo window's Start "
            "does:\n"
            "the first 20 videos of each keyword's search and every video's details. The rows go\n"
            "to each output file.\n"
            "\n"
            "Options:\n"
            "  --keywords FILE     The keyword list, one keyword per line; \"-\" reads standard\n"
            "                      input.\n"
            "  -o, --output FILE   An output file; its extension picks the format: .kvo (a "
            "project\n"
            "                      file with the keyword list and the rows), .csv, .html or .htm.\n"
            "                      May be given more than once.\n"
            "  --on-failure MODE   How the question after a failed request is answered:\n"
            "                        ask       on the terminal (the default when standard input\n"
            "                                  is a terminal)\n"
            "                        continue  Yes: go on with the next keyword or video\n"
            "                        stop      No (the default otherwise)\n"
            "  -h, --help          Show this help.\n"
            "\n"
            "The API key is the value of the environment variable KORVELO_API_KEY when it is set\n"
            "and not empty, else the key stored by the Korvelo window or by 'korvelo-cli key "
            "set'.\n"
            "It is never taken from the command line.\n"
            "\n"
            "Questions and messages go to standard error, and so does the progress while standard\n"
            "error is a terminal. Ctrl+C stops the run before the next keyword; the outputs are\n"
            "still written.\n"
            "\n"
            "Exit status: 0 every keyword was handled; 1 the run ended early (a failure, a No to\n"
            "a keyword's question, Ctrl+C) or an output could not be written, and the outputs "
            "hold\n"
            "the rows so far; 2 a usage error or no API key.\n");
    case CliCommand::Convert:
        return QStringLiteral(
            "Usage: korvelo-cli convert PROJECT.kvo --output FILE [--output FILE ...]\n"
            "                           [--sort COLUMN ...]\n"
            "\n"
            "Opens a Korvelo project file and writes its keyword list and rows to each output\n"
            "file, optionally sorted.\n"
            "\n"
            "Options:\n"
            "  -o, --output FILE   An output file; its extension picks the format: .kvo, .csv,\n"
            "                      .html or .htm. May be given more than once.\n"
            "  --sort COLUMN       A click on a column's header, by caption or index:\n"
            "                        0 #        3 Title             6 Uploaded   9 Comments\n"
            "                        1 Keyword  4 In Title          7 Views     10 Results\n"
            "                        2 Link     5 In Description    8 Likes\n"
            "                      The first click on a column sorts it in its first order\n"
            "                      (numbers largest first, text A to Z, dates earliest first),\n"
            "                      the next click on it reverses that. May be given more than\n"
            "                      once; the clicks happen in the order given.\n"
            "  -h, --help          Show this help.\n"
            "\n"
            "Exit status: 0 success; 1 the project file could not be read in full (the outputs\n"
            "hold what was read before the fault) or an output could not be written; 2 a usage\n"
            "error.\n");
    case CliCommand::KeySet:
    case CliCommand::KeyClear:
        return QStringLiteral(
            "Usage: korvelo-cli key set\n"
            "       korvelo-cli key clear\n"
            "\n"
            "  set     Reads the API key from standard input (its first line, without the line\n"
            "          break) and stores it where the Korvelo window keeps it, in the desktop\n"
            "          keyring. On a terminal the key is not shown while it is typed.\n"
            "  clear   Removes the stored key.\n"
            "\n"
            "The key is never taken from the command line: it would show in process lists.\n"
            "\n"
            "Exit status: 0 success; 1 the key could not be stored or removed, or it was empty;\n"
            "2 a usage error.\n");
    case CliCommand::Overview:
    case CliCommand::Version:
        break;
    }
    return QStringLiteral(
        "Usage: korvelo-cli COMMAND [OPTIONS]\n"
        "\n"
        "Researches video keywords with the YouTube Data API v3 and writes the same files as the\n"
        "Korvelo window: project files (.kvo), CSV and HTML.\n"
        "\n"
        "Commands:\n"
        "  search      Search a list of keywords and write the results\n"
        "  convert     Write a project file's results as CSV, HTML or a project file, sorted\n"
        "              if asked\n"
        "  key set     Store the API key, read from standard input\n"
        "  key clear   Remove the stored API key\n"
        "\n"
        "Run 'korvelo-cli COMMAND --help' for the options of a command.\n"
        "\n"
        "Exit status: 0 success; 1 the run or load ended by a failure or a No; 2 a usage error.\n");
}
