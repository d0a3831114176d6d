// korvelo-cli's text on Windows: a console gets the characters themselves (UTF-16, whatever its
// code page), a pipe or a file gets UTF-8 with the line ends as written. Windows only.

#include "CliProcess.h"
#include "cli/Terminal.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <windows.h>

class ConsoleTextTest : public QObject
{
    Q_OBJECT

private slots:
    void consoleShowsEveryCharacter_data();
    void consoleShowsEveryCharacter();
    void pipeAndFileGetUtf8_data();
    void pipeAndFileGetUtf8();
};

void ConsoleTextTest::consoleShowsEveryCharacter_data()
{
    QTest::addColumn<bool>("toError");
    QTest::addColumn<QString>("text");
    QTest::newRow("output, Japanese") << false << QStringLiteral(u"東京の朝ごはん");
    QTest::newRow("output, Cyrillic") << false << QStringLiteral(u"Утренний кофе");
    QTest::newRow("error, Latin accents") << true << QStringLiteral(u"café crème brûlée");
    QTest::newRow("error, mixed") << true << QStringLiteral(u"кофе 珈琲 café \u20ac");
}

void ConsoleTextTest::consoleShowsEveryCharacter()
{
    QFETCH(bool, toError);
    QFETCH(QString, text);
    // A console of this process's own, as when the program is started in a console window.
    static const bool console = [] {
        FreeConsole();
        return AllocConsole() != FALSE;
    }();
    QVERIFY(console);
    // A screen buffer of that console stands for the window the text would show in.
    const HANDLE screen =
        CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, CONSOLE_TEXTMODE_BUFFER, nullptr);
    QVERIFY(screen != INVALID_HANDLE_VALUE);
    const DWORD which = toError ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE;
    const HANDLE previous = GetStdHandle(which);
    SetStdHandle(which, screen);
    CONSOLE_SCREEN_BUFFER_INFO before{};
    QVERIFY2(GetConsoleScreenBufferInfo(screen, &before),
             qPrintable(QString::number(GetLastError())));
    const COORD start{0, before.dwCursorPosition.Y};
    if (toError)
        WriteError(text + QLatin1Char('\n'));
    else
        WriteOutput(text + QLatin1Char('\n'));
    SetStdHandle(which, previous);

    std::vector<wchar_t> cells(size_t(text.size()) + 1, L'\0');
    DWORD read = 0;
    QVERIFY(ReadConsoleOutputCharacterW(screen, cells.data(), DWORD(text.size()), start, &read));
    CloseHandle(screen);
    QCOMPARE(QString::fromWCharArray(cells.data(), int(read)), text);
}

void ConsoleTextTest::pipeAndFileGetUtf8_data()
{
    QTest::addColumn<bool>("toFile");
    QTest::newRow("pipe") << false;
    QTest::newRow("file") << true;
}

void ConsoleTextTest::pipeAndFileGetUtf8()
{
    QFETCH(bool, toFile);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // A message that names a file: the name comes back in the program's error text.
    const QString missing = dir.filePath(QStringLiteral(u"Утро 朝 café.kvo"));
    QProcess process;
    process.setWorkingDirectory(dir.path());
    const QString errorFile = dir.filePath(QStringLiteral("err.txt"));
    if (toFile)
        process.setStandardErrorFile(errorFile);
    const Result result = RunProcess(
        process, QStringLiteral(KORVELO_CLI_PROGRAM),
        {QStringLiteral("convert"), missing, QStringLiteral("--output"), QStringLiteral("x.csv")});
    QVERIFY(result.finished);
    QCOMPARE(result.exitCode, 1);
    QByteArray bytes = result.err;
    if (toFile) {
        QFile file(errorFile);
        QVERIFY(file.open(QIODevice::ReadOnly));
        bytes = file.readAll();
    }
    const QByteArray name = QStringLiteral(u"Утро 朝 café.kvo").toUtf8();
    QVERIFY2(bytes.contains(name), bytes.constData());
    QVERIFY2(!bytes.contains("\r\n"), bytes.constData());
    QVERIFY(bytes.endsWith('\n'));
}

QTEST_GUILESS_MAIN(ConsoleTextTest)
#include "tst_ConsoleText.moc"
