/*
 * Builds korvelo-cli's help text on top of CLI11's formatter, replacing the usage line, the
 * command list, option names and the wrapping of every text. make_help puts the parts in order,
 * and make_usage, make_subcommands and the make_option_* overrides fill them in. Words and Wrap do
 * the line filling: text is split on whitespace and words are packed into lines, so the line
 * breaks written in the source text are lost. Paragraphs keeps blank-line breaks. Commands leaves
 * out subcommands with empty names, and ListCommands walks groups recursively so each command is
 * listed under its full path.
 */
#include "cli/HelpFormatter.h"

#include <CLI/CLI.hpp>

#include <sstream>

namespace {

// Total line width. Option and command descriptions get Width - NameColumn = 58 columns, because
// they start after the name column.
constexpr std::size_t Width = 80;
constexpr std::size_t NameColumn = 22;

// Splits on any run of whitespace, so single line breaks and repeated spaces in the source text
// disappear.
std::vector<std::string> Words(const std::string& text)
{
    std::vector<std::string> words;
    std::istringstream in(text);
    for (std::string word; in >> word;)
        words.push_back(word);
    return words;
}

// A no-break space (U+00A0, UTF-8) joins words that stay on one line; it is shown as a space.
const std::string NoBreakSpace = "\u00A0";

// The words in lines of at most width columns, the first starting at column indent and the
// others indented to it. No line break at the end.
std::string Wrap(const std::vector<std::string>& words, std::size_t indent,
                 std::size_t width = Width)
{
    std::string out;
    std::size_t column = indent;
    // Taken by copy so the no-break spaces can be rewritten before the word's length is measured;
    // each two-byte U+00A0 becomes a one-byte space.
    for (std::string word : words) {
        for (std::size_t at = word.find(NoBreakSpace); at != std::string::npos;
             at = word.find(NoBreakSpace, at + 1))
            word.replace(at, NoBreakSpace.size(), " ");
        // A break happens only after some word is already on the line, so a word wider than the
        // space left still gets a line of its own and is never split. Example: indent 0, width 10,
        // "abcde" ends at column 5; "fghij" would reach 5+1+5 = 11 > 10, so it starts a new line.
        if (column > indent && column + 1 + word.size() > width) {
            out += '\n' + std::string(indent, ' ');
            column = indent;
        }
        if (column > indent) {
            out += ' ';
            ++column;
        }
        out += word;
        column += word.size();
    }
    return out;
}

// Paragraphs separated by blank lines, each wrapped; ends with a line break unless empty.
std::string Paragraphs(const std::string& text)
{
    std::string out;
    // Example: "a\n\nb" yields "a\n", then "\n" + "b\n", so the result is "a\n\nb\n". The blank
    // line between paragraphs survives, and each paragraph is rewrapped.
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find("\n\n", start);
        if (end == std::string::npos)
            end = text.size();
        out += (out.empty() ? "" : "\n") + Wrap(Words(text.substr(start, end - start)), 0) + '\n';
        start = end + 2;
    }
    return out;
}

// Matches the long name --help, so the help flag can be kept out of the usage line.
bool IsHelp(const CLI::Option* option)
{
    return option->check_lname("help");
}

// Only named subcommands count as commands; the unnamed ones are skipped for both usage and
// listing.
std::vector<const CLI::App*> Commands(const CLI::App* app)
{
    return app->get_subcommands([](const CLI::App* sub) { return !sub->get_name().empty(); });
}

} // namespace

HelpFormatter::HelpFormatter()
{
    // Sets how wide CLI11's name column is. ListCommands and make_option_desc rely on the same 22
    // when they compute the width left for descriptions.
    column_width(NameColumn);
    label("Positionals", "Arguments");
}

std::string HelpFormatter::make_help(const CLI::App* app, std::string name,
                                     CLI::AppFormatMode mode) const
{
    // Order: usage, summary, arguments, commands, option groups, then the details after a blank
    // line. The summary and details go through Paragraphs, so the table never wraps them by hand.
    std::string out = make_usage(app, name) + '\n' + Paragraphs(app->get_description());
    out += make_positionals(app) + make_subcommands(app, mode) + make_groups(app, mode);
    if (!app->get_footer().empty())
        out += '\n' + Paragraphs(app->get_footer());
    return out;
}

std::string HelpFormatter::UsageLine(const CLI::App* command, const std::string& name,
                                     const std::string& lead) const
{
    // Positional arguments come first; a required one is shown bare, an optional one in brackets.
    std::vector<std::string> pieces;
    for (const CLI::Option* option : command->get_options()) {
        if (option->get_positional())
            pieces.push_back(option->get_required() ? option->get_name(true)
                                                    : '[' + option->get_name(true) + ']');
    }
    for (const CLI::Option* option : command->get_options()) {
        if (option->get_positional() || IsHelp(option))
            continue;
        std::string piece = option->get_name();
        if (!option->get_type_name().empty())
            piece += ' ' + option->get_type_name();
        // An option that may be given more than once shows a repeat: a required one as "--output
        // FILE [--output FILE ...]", an optional one as "[--sort COLUMN ...]".
        const bool repeated = option->get_expected_max() > 1;
        if (option->get_required())
            pieces.push_back(repeated ? piece + " [" + piece + " ...]" : piece);
        else
            pieces.push_back('[' + piece + (repeated ? " ...]" : "]"));
    }
    if (pieces.empty())
        return lead + name + '\n';
    // Continuation lines are indented past the lead and the command name. For "Usage: " (7) plus
    // "korvelo-cli convert" (19), wrapped lines start at column 27.
    return lead + name + ' ' + Wrap(pieces, lead.size() + name.size() + 1) + '\n';
}

std::string HelpFormatter::make_usage(const CLI::App* app, std::string name) const
{
    const std::string usage = get_label("Usage") + ": ";
    const std::vector<const CLI::App*> commands = Commands(app);
    // Three cases. A command without subcommands gets its own full line. The program itself gets a
    // generic line. A group gets one line per command; lines after the first are padded to the
    // width of "Usage: " so the names line up.
    if (commands.empty())
        return UsageLine(app, name, usage);
    if (app->get_parent() == nullptr)
        return usage + name + " COMMAND [OPTIONS]\n";
    std::string out;
    for (const CLI::App* command : commands)
        out += UsageLine(command, name + ' ' + command->get_name(),
                         out.empty() ? usage : std::string(usage.size(), ' '));
    return out;
}

// Groups get no line of their own; their commands are listed with the group's name as a prefix,
// for example "key " + "set". The description is prewrapped to the width left after the name
// column.
void HelpFormatter::ListCommands(const CLI::App* app, const std::string& prefix,
                                 std::string& out) const
{
    for (const CLI::App* command : Commands(app)) {
        const std::string path = prefix + command->get_name();
        if (Commands(command).empty()) {
            std::ostringstream line;
            CLI::detail::format_help(line, path,
                                     Wrap(Words(command->get_description()), 0, Width - NameColumn),
                                     NameColumn);
            out += line.str();
        } else {
            ListCommands(command, path + ' ', out);
        }
    }
}

std::string HelpFormatter::make_subcommands(const CLI::App* app, CLI::AppFormatMode) const
{
    std::string out;
    ListCommands(app, std::string(), out);
    // The heading appears only when at least one command was listed.
    return out.empty() ? out : '\n' + get_label("Commands") + ":\n" + out;
}

std::string HelpFormatter::make_option_name(const CLI::Option* option, bool isPositional) const
{
    if (isPositional)
        return option->get_name(true);
    // CLI11 joins the names with bare commas, for example "-o,--output". A space is inserted after
    // each comma, giving "-o, --output". The search resumes two characters on, past the inserted
    // space.
    std::string names = option->get_name(false, true);
    for (std::size_t comma = names.find(','); comma != std::string::npos;
         comma = names.find(',', comma + 2))
        names.insert(comma + 1, " ");
    return names;
}

std::string HelpFormatter::make_option_opts(const CLI::Option* option) const
{
    // Positionals already show their name as their value, and flags have no type name, so neither
    // gets a suffix.
    if (option->get_positional() || option->get_type_name().empty())
        return std::string();
    return ' ' + option->get_type_name();
}

std::string HelpFormatter::make_option_desc(const CLI::Option* option) const
{
    return Wrap(Words(option->get_description()), 0, Width - NameColumn);
}
