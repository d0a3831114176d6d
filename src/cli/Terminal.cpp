#include "cli/Terminal.h"

#include <QtGlobal>

#include <iterator>

#ifdef Q_OS_WIN
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <csignal>
#include <termios.h>
#include <unistd.h>
#endif

bool IsTerminal(std::FILE* stream)
{
#ifdef Q_OS_WIN
    return _isatty(_fileno(stream)) != 0;
#else
    return isatty(fileno(stream)) != 0;
#endif
}

#ifdef Q_OS_WIN
namespace {

// Pipes and files carry the same bytes as elsewhere: no CR added before LF, no end of input at a
// Ctrl+Z byte.
[[maybe_unused]] const bool g_binaryStreams = [] {
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    return true;
}();

// A console takes the text as UTF-16, whatever its code page; false when the handle is no console.
bool WriteConsoleText(DWORD which, const QString& text)
{
    const HANDLE console = GetStdHandle(which);
    DWORD mode = 0;
    if (console == nullptr || console == INVALID_HANDLE_VALUE || !GetConsoleMode(console, &mode))
        return false;
    const auto* wide = reinterpret_cast<const wchar_t*>(text.utf16());
    qsizetype left = text.size();
    while (left > 0) {
        DWORD written = 0;
        const DWORD piece = DWORD(qMin<qsizetype>(left, 16384));
        if (!WriteConsoleW(console, wide, piece, &written, nullptr) || written == 0)
            break;
        wide += written;
        left -= written;
    }
    return true;
}

} // namespace
#endif

namespace {
QString* errorCopy = nullptr;
} // namespace

void CopyErrorsTo(QString* copy)
{
    errorCopy = copy;
}

void WriteError(const QString& text)
{
    if (errorCopy)
        errorCopy->append(text);
#ifdef Q_OS_WIN
    std::fflush(stderr);
    if (WriteConsoleText(STD_ERROR_HANDLE, text))
        return;
#endif
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
    std::fflush(stderr);
}

void WriteOutput(const QString& text)
{
#ifdef Q_OS_WIN
    std::fflush(stdout);
    if (WriteConsoleText(STD_OUTPUT_HANDLE, text))
        return;
#endif
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

QByteArray ReadAllStandardInput()
{
    QByteArray bytes;
    char buffer[65536];
    size_t count = 0;
    while ((count = std::fread(buffer, 1, sizeof buffer, stdin)) > 0)
        bytes.append(buffer, qsizetype(count));
    return bytes;
}

namespace {

// A line from a stream, without its line break; nothing at the end of the input.
std::optional<QByteArray> ReadRawLine(std::FILE* stream)
{
    QByteArray line;
    bool any = false;
    for (;;) {
        const int c = std::fgetc(stream);
        if (c == EOF)
            break;
        any = true;
        if (c == '\n')
            break;
        if (c == '\r') {
            const int next = std::fgetc(stream);
            if (next != '\n' && next != EOF)
                std::ungetc(next, stream);
            break;
        }
        line.append(char(c));
    }
    if (!any)
        return std::nullopt;
    return line;
}

#ifdef Q_OS_WIN
// The console's input mode before the prompt; Ctrl+C or Ctrl+Break puts it back, then the
// default handling ends the program.
HANDLE g_promptInput = nullptr;
DWORD g_promptMode = 0;

BOOL WINAPI RestoreConsoleOnBreak(DWORD)
{
    SetConsoleMode(g_promptInput, g_promptMode);
    return FALSE;
}
#else
// The terminal's mode before the prompt. A signal that ends the program while echo is off
// puts it back first (tcsetattr and write are safe in a signal handler).
using SignalAction = struct sigaction;
termios g_promptMode{};
const int g_endingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
SignalAction g_previousActions[std::size(g_endingSignals)];

extern "C" void RestoreTerminalAndEnd(int signal)
{
    tcsetattr(STDIN_FILENO, TCSANOW, &g_promptMode);
    const char lineBreak = '\n';
    [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, &lineBreak, 1);
    // End as the signal ends a program, so the caller sees the interrupt.
    SignalAction defaultAction{};
    defaultAction.sa_handler = SIG_DFL;
    sigemptyset(&defaultAction.sa_mask);
    sigaction(signal, &defaultAction, nullptr);
    raise(signal); // delivered when this handler returns
}
#endif

} // namespace

AnswerInput::AnswerInput(bool useControllingTerminal)
{
    if (useControllingTerminal) {
#ifdef Q_OS_WIN
        m_stream = std::fopen("CONIN$", "r");
#else
        m_stream = std::fopen("/dev/tty", "r");
#endif
        m_owned = m_stream != nullptr;
    } else {
        m_stream = stdin;
    }
}

AnswerInput::~AnswerInput()
{
    if (m_owned)
        std::fclose(m_stream);
}

std::optional<QString> AnswerInput::ReadLine()
{
    if (!m_stream)
        return std::nullopt;
    const std::optional<QByteArray> line = ReadRawLine(m_stream);
    if (!line)
        return std::nullopt;
    return QString::fromUtf8(*line);
}

std::optional<QString> ReadSecretLine(const QString& prompt)
{
    if (!IsTerminal(stdin)) {
        const std::optional<QByteArray> line = ReadRawLine(stdin);
        if (!line)
            return std::nullopt;
        return QString::fromUtf8(*line);
    }

    WriteError(prompt);
#ifdef Q_OS_WIN
    HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    DWORD mode = 0;
    const bool haveMode = GetConsoleMode(input, &mode);
    if (haveMode) {
        g_promptInput = input;
        g_promptMode = mode;
        SetConsoleCtrlHandler(RestoreConsoleOnBreak, TRUE);
        SetConsoleMode(input, mode & ~DWORD(ENABLE_ECHO_INPUT));
    }
    const std::optional<QByteArray> line = ReadRawLine(stdin);
    if (haveMode) {
        SetConsoleMode(input, mode);
        SetConsoleCtrlHandler(RestoreConsoleOnBreak, FALSE);
    }
#else
    const bool haveMode = tcgetattr(STDIN_FILENO, &g_promptMode) == 0;
    if (haveMode) {
        // Installed before echo goes off, so an interrupt at the prompt switches it back on.
        SignalAction restore{};
        restore.sa_handler = RestoreTerminalAndEnd;
        sigemptyset(&restore.sa_mask);
        for (const int signal : g_endingSignals)
            sigaddset(&restore.sa_mask, signal);
        for (size_t i = 0; i < std::size(g_endingSignals); ++i)
            sigaction(g_endingSignals[i], &restore, &g_previousActions[i]);
        termios quiet = g_promptMode;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    }
    const std::optional<QByteArray> line = ReadRawLine(stdin);
    if (haveMode) {
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &g_promptMode);
        for (size_t i = 0; i < std::size(g_endingSignals); ++i)
            sigaction(g_endingSignals[i], &g_previousActions[i], nullptr);
    }
#endif
    WriteError(QStringLiteral("\n"));
    if (!line)
        return std::nullopt;
    return QString::fromUtf8(*line);
}
