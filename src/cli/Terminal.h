#pragma once

#include <QByteArray>
#include <QString>

#include <cstdio>
#include <optional>

// The few terminal facts and operations the command line needs.

bool IsTerminal(std::FILE* stream);

// Writes a text to standard error at once (UTF-8).
void WriteError(const QString& text);
// From now on every text written to standard error is also appended to copy; null stops that.
void CopyErrorsTo(QString* copy);
// Writes a text to standard output at once (UTF-8).
void WriteOutput(const QString& text);

// Reads standard input to its end.
QByteArray ReadAllStandardInput();

// A source of typed lines: standard input, or the terminal itself when standard input is
// taken by something else (a keyword list read from "-").
class AnswerInput
{
public:
    explicit AnswerInput(bool useControllingTerminal);
    ~AnswerInput();
    AnswerInput(const AnswerInput&) = delete;
    AnswerInput& operator=(const AnswerInput&) = delete;

    // One line without its line break; nothing at the end of the input.
    std::optional<QString> ReadLine();

private:
    std::FILE* m_stream = nullptr;
    bool m_owned = false;
};

// Reads one line from standard input, without its line break (LF, CR LF or CR). When standard
// input is a terminal, the prompt goes to standard error and the typed text is not echoed; an
// interrupt (Ctrl+C) or another signal that ends the program at the prompt switches echo back
// on first.
// Nothing when the input ends before any character.
std::optional<QString> ReadSecretLine(const QString& prompt);
