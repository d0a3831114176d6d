#include "cli/CommandLine.h"

#include "cli/CommandTable.h"
#include "cli/HelpFormatter.h"
#include "cli/Outputs.h"
#include "cli/Terminal.h"
#include "core/platform/TerminalText.h"

#include <CLI/CLI.hpp>

#include <QHash>

#include <algorithm>

namespace {

const char* const ProgramName = "korvelo-cli";

using EntryOfCommand = QHash<const CLI::App*, const CliCommandEntry*>;

QString Text(const std::string& value)
{
    return QString::fromStdString(value);
}

// CLI11's own --help waits until every option is read and checked; ours ends the reading at once,
// so that it wins over any mistake in the rest of the line.
void AddHelpFlag(CLI::App& command)
{
    command.set_help_flag();
    command
        .add_flag_callback(
            "-h,--help", [] { throw CLI::CallForHelp(); }, "Show this help.")
        ->trigger_on_parse();
}

// Makes root and its commands from the table.
EntryOfCommand BuildCommands(CLI::App& root, CliOptions& options)
{
    root.formatter(std::make_shared<HelpFormatter>());
    root.require_subcommand(0, 1);
    root.set_version_flag("--version", std::string(ProgramName) + " " KORVELO_VERSION,
                          "Show the version.");

    EntryOfCommand entries;
    QHash<QString, CLI::App*> commandOfPath;
    for (const CliCommandEntry& entry : CliCommandTable()) {
        const QString path = QString::fromLatin1(entry.path);
        CLI::App* command = &root;
        if (!path.isEmpty()) {
            const qsizetype space = path.lastIndexOf(QLatin1Char(' '));
            CLI::App* parent = space < 0 ? &root : commandOfPath.value(path.left(space));
            command = parent->add_subcommand(path.mid(space + 1).toStdString());
        }
        command->description(entry.summary);
        command->footer(
            entry.detailsArgument
                ? QString::fromUtf8(entry.details).arg(entry.detailsArgument()).toStdString()
                : std::string(entry.details));
        if (entry.declare)
            entry.declare(*command, options);
        AddHelpFlag(*command);
        if (!entry.run && command != &root)
            command->require_subcommand(1);
        commandOfPath.insert(path, command);
        entries.insert(command, &entry);
    }
    return entries;
}

const CLI::App* ChosenCommand(const CLI::App& root)
{
    const CLI::App* command = &root;
    while (!command->get_subcommands().empty())
        command = command->get_subcommands().front();
    return command;
}

// "korvelo-cli key set".
QString PathOf(const CLI::App* command)
{
    const QString name = Text(command->get_name());
    return command->get_parent() ? PathOf(command->get_parent()) + QLatin1Char(' ') + name : name;
}

// The path without the program's name: "key set".
QString WordsOf(const CLI::App* command)
{
    return PathOf(command).section(QLatin1Char(' '), 1);
}

// "'set' or 'clear'".
QString CommandChoices(const CLI::App* group)
{
    QStringList names;
    for (const CLI::App* command : group->get_subcommands({}))
        names.append(QStringLiteral("'%1'").arg(Text(command->get_name())));
    return JoinAlternatives(names);
}

// The message for an argument that command does not take.
QString StrayMessage(const CLI::App* command, const QString& argument, const CliCommandEntry* entry)
{
    if (argument.startsWith(QLatin1Char('-')) && argument != QLatin1String("-"))
        return QStringLiteral("unknown option '%1'").arg(argument.section(QLatin1Char('='), 0, 0));
    if (!command->get_parent())
        return QStringLiteral("unknown command '%1'").arg(argument);
    if (!command->get_subcommands({}).empty())
        return QStringLiteral("unknown %1 action '%2': use %3")
            .arg(WordsOf(command), argument, CommandChoices(command));
    QString message = QString::fromLatin1(entry->strayArgument ? entry->strayArgument
                                                               : "unexpected argument '%1'");
    return message.replace(QLatin1String("%1"), argument);
}

// What a required value that is missing from command is called.
QString MissingMessage(const CLI::App* command, const std::exception& error)
{
    if (!command->get_subcommands({}).empty())
        return QStringLiteral("'%1' needs %2").arg(WordsOf(command), CommandChoices(command));
    for (const CLI::Option* option : command->get_options()) {
        if (!option->get_required() || option->count() > 0)
            continue;
        if (option->get_positional()) {
            QString name = Text(option->get_description());
            name.chop(name.endsWith(QLatin1Char('.')) ? 1 : 0);
            return name.left(1).toLower() + name.mid(1) + QStringLiteral(" is missing");
        }
        const QString name = Text(option->get_name() + ' ' + option->get_type_name());
        return option->get_expected_max() > 1
                   ? QStringLiteral("at least one %1 is required").arg(name)
                   : QStringLiteral("%1 is required").arg(name);
    }
    return QString::fromUtf8(error.what());
}

// The message for a failed reading of the command line, in our words rather than CLI11's.
QString UsageMessage(const std::exception& error, const CLI::App* command,
                     const QStringList& arguments)
{
    if (const auto* usage = dynamic_cast<const UsageError*>(&error))
        return usage->Message();
    if (dynamic_cast<const CLI::RequiredError*>(&error))
        return MissingMessage(command, error);
    if (dynamic_cast<const CLI::ArgumentMismatch*>(&error)) {
        for (const CLI::Option* option : command->get_options()) {
            if (option->get_expected_max() == 1 && option->count() > 1)
                return QStringLiteral("%1 is given more than once").arg(Text(option->get_name()));
        }
        // The only other mismatch: the line ended where the last option's value should be.
        return QStringLiteral("option '%1' needs a value")
            .arg(arguments.last().section(QLatin1Char('='), 0, 0));
    }
    return QString::fromUtf8(error.what());
}

// The first argument no command took, and the command that read it; the program's own
// command when there is none.
std::pair<const CLI::App*, QString> FirstStray(const CLI::App& root)
{
    for (const CLI::App* reading = &root; reading;) {
        for (const std::string& argument : reading->remaining()) {
            if (argument != "--")
                return {reading, Text(argument)};
        }
        const std::vector<CLI::App*> chosen = reading->get_subcommands();
        reading = chosen.empty() ? nullptr : chosen.front();
    }
    return {&root, QString()};
}

int ReportUsageError(const CLI::App& root, const EntryOfCommand& entries,
                     const std::exception& error, const QStringList& arguments)
{
    const CLI::App* command = ChosenCommand(root);
    const QString ownStray = QString::fromLatin1(entries.value(command)->strayArgument);
    QString message;
    // An argument no command took was read before anything could go wrong with the others.
    const auto [reading, stray] = FirstStray(root);
    if (stray.isNull()) {
        message = UsageMessage(error, command, arguments);
    } else if (!ownStray.isEmpty() && !ownStray.contains(QLatin1String("%1"))) {
        // A command whose message leaves the argument out never repeats one: it may be a secret
        // typed in the wrong place, whichever command CLI11 handed it to.
        message = ownStray;
    } else {
        command = reading;
        message = StrayMessage(command, stray, entries.value(command));
    }
    // The message is one line that may repeat what was typed.
    WriteError(
        QStringLiteral("%1: %2\nTry '%3 --help'.\n")
            .arg(QLatin1String(ProgramName), EscapeControlCharacters(message), PathOf(command)));
    return ExitUsage;
}

// The words CLI11 reads, last first. "--name=" gives name an empty value, as "--name ''" does,
// instead of taking the next word for it.
std::vector<std::string> WordsToRead(const QStringList& arguments)
{
    std::vector<std::string> words;
    bool options = true;
    for (const QString& argument : arguments) {
        options = options && argument != QLatin1String("--");
        if (options && argument.startsWith(QLatin1String("--")) &&
            argument.endsWith(QLatin1Char('='))) {
            words.push_back(argument.chopped(1).toStdString());
            words.push_back(std::string());
        } else {
            words.push_back(argument.toStdString());
        }
    }
    std::reverse(words.begin(), words.end());
    return words;
}

} // namespace

int RunCommandLine(const QStringList& arguments, const CliConnection& connection)
{
    CliOptions options;
    CLI::App root(std::string(), ProgramName);
    const EntryOfCommand entries = BuildCommands(root, options);

    // "help COMMAND" is "COMMAND --help".
    QStringList words = arguments;
    if (!words.isEmpty() && words.first() == QLatin1String("help")) {
        words.removeFirst();
        words.append(QStringLiteral("--help"));
    }
    std::vector<std::string> toRead = WordsToRead(words);

    try {
        root.parse(toRead);
        CheckOutputsDistinct(options.outputs, options.summaryOutputs, options.ideasOutputs,
                             options.trackingOutputs);
    } catch (const CLI::CallForHelp& help) {
        // An unknown command is no command to show the help of.
        if (!root.remaining().empty())
            return ReportUsageError(root, entries, help, words);
        WriteOutput(Text(root.help()));
        return ExitSuccess;
    } catch (const CLI::CallForVersion& version) {
        WriteOutput(QString::fromUtf8(version.what()) + QLatin1Char('\n'));
        return ExitSuccess;
    } catch (const CLI::ParseError& error) {
        return ReportUsageError(root, entries, error, words);
    } catch (const UsageError& error) {
        return ReportUsageError(root, entries, error, words);
    }

    const CliCommandEntry* entry = entries.value(ChosenCommand(root));
    if (!entry->run) {
        WriteError(Text(root.help()));
        return ExitUsage;
    }
    return entry->run(options, connection);
}
