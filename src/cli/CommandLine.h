#pragma once

#include "cli/CliCommands.h"

#include <QStringList>

// Reads korvelo-cli's arguments (after the program name) by the command table and runs the
// command they name; returns the exit status.
//   --help, -h, "help COMMAND": the command's help on standard output, status 0; --help wins over
//   everything else given with the command. --version: "korvelo-cli VERSION" on standard output.
//   No command: the program's help on standard error, status 2.
//   A usage error: "korvelo-cli: MESSAGE" and "Try 'korvelo-cli COMMAND --help'." on standard
//   error, status 2. An argument the command does not take is reported before anything else:
//   "unknown command 'X'", "unknown option '--x'", "unknown key action 'x': use 'set' or
//   'clear'", or the command's own message for a stray argument ("unexpected argument 'x'").
//   Then: "option '--x' needs a value", "--x is given more than once", the option's own message
//   for a value it refuses, "--x TYPE is required", "at least one --x TYPE is required", "the
//   (argument's description) is missing", "'key' needs 'set' or 'clear'". Last, two outputs of one
//   file (CheckOutputsDistinct), before anything is read or sent.
int RunCommandLine(const QStringList& arguments, const CliConnection& connection);
