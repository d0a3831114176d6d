#pragma once

#include "cli/CliCommands.h"
#include "cli/CliOptions.h"

#include <QString>

#include <span>

namespace CLI {
class App;
}

// One row of korvelo-cli's command table. Adding a command or an option is a change to the table
// (CommandTable.cpp) only, plus the CliOptions field it fills and the code the command runs.
// Help, usage lines, usage errors and the dispatch are made from the rows.
struct CliCommandEntry
{
    // The command's words: "" is the program itself, "search" a command, "key set" a command of
    // the group "key". A group is a row of its own (no options, no run), before its commands.
    const char* path;
    // One sentence: in the list of commands and under the command's usage line.
    const char* summary;
    // The paragraphs after the options in the command's help, separated by blank lines. Never
    // wrapped by hand: the help wraps them.
    const char* details;
    // Declares the command's options (CLI11), bound to the fields of options they fill. Values are
    // checked in the options' callbacks, which throw UsageError with the message to show. Named
    // options marked required() are reported as "--name TYPE is required" (or "at least one
    // --name TYPE is required" when it may be repeated); a required positional argument's
    // description names it: "The project file to convert" is reported as "the project file to
    // convert is missing". Null: no options.
    void (*declare)(CLI::App& command, CliOptions& options);
    // Runs the command and returns the exit status. Null for the program and for a group.
    int (*run)(const CliOptions& options, const CliConnection& connection);
    // The message for an argument the command does not take, "%1" standing for the argument.
    // Without "%1" the message stands for every argument the command line does not take, options
    // too: for a command given a secret in the wrong place. Null: "unexpected argument '%1'".
    const char* strayArgument = nullptr;
    // Text for "%1" in details, made where the rule it shows lives. Null: details as written.
    QString (*detailsArgument)() = nullptr;
};

// The rows, the program first, every group before its commands.
std::span<const CliCommandEntry> CliCommandTable();
