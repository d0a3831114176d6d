// The command-line program with hostile inputs: special files in place of a project or a
// keyword list, control characters in files and responses; and on a real terminal.

#include "CliProcess.h"
#include "FullDisk.h"
#include "TestHttpsServer.h"

#include <QtTest>

#include <QProcess>
#include <QTemporaryDir>

#include <memory>
#include <vector>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#endif

namespace {

const QString Program = QStringLiteral(KORVELO_CLI_PROGRAM);

#ifdef Q_OS_UNIX
// The program run on a pseudo-terminal that is its standard input, output and error and its
// controlling terminal, as from an interactive shell. The test keeps both ends open, so the
// terminal's mode can be read after the program has ended.
class TerminalRun
{
public:
    TerminalRun(const QStringList& arguments, const QProcessEnvironment& environment,
                const QString& folder)
    {
        if (openpty(&m_master, &m_slave, nullptr, nullptr, nullptr) != 0)
            return;
        // Everything the child needs is made before fork.
        std::vector<QByteArray> argumentBytes{QFile::encodeName(Program)};
        for (const QString& argument : arguments)
            argumentBytes.push_back(argument.toUtf8());
        std::vector<QByteArray> environmentBytes;
        for (const QString& entry : environment.toStringList())
            environmentBytes.push_back(entry.toUtf8());
        std::vector<char*> argv;
        for (QByteArray& bytes : argumentBytes)
            argv.push_back(bytes.data());
        argv.push_back(nullptr);
        std::vector<char*> envp;
        for (QByteArray& bytes : environmentBytes)
            envp.push_back(bytes.data());
        envp.push_back(nullptr);
        const QByteArray directory = QFile::encodeName(folder);

        m_pid = fork();
        if (m_pid == 0) {
            setsid();
            ioctl(m_slave, TIOCSCTTY, 0);
            dup2(m_slave, 0);
            dup2(m_slave, 1);
            dup2(m_slave, 2);
            close(m_master);
            close(m_slave);
            if (chdir(directory.constData()) != 0)
                _exit(126);
            execve(argv[0], argv.data(), envp.data());
            _exit(127);
        }
    }

    ~TerminalRun()
    {
        if (m_pid > 0 && !m_ended) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, &m_status, 0);
        }
        if (m_master >= 0)
            close(m_master);
        if (m_slave >= 0)
            close(m_slave);
    }

    bool Started() const { return m_pid > 0; }
    pid_t Pid() const { return m_pid; }

    // Reads what the program writes until the output holds wanted; false after the limit.
    bool WaitForOutput(const QByteArray& wanted, int limitMs)
    {
        QElapsedTimer clock;
        clock.start();
        while (!m_output.contains(wanted)) {
            if (clock.elapsed() > limitMs)
                return false;
            ReadAvailable(50);
        }
        return true;
    }

    // Waits until the terminal's mode satisfies test; false after the limit.
    template <typename Test> bool WaitForMode(Test test, int limitMs)
    {
        QElapsedTimer clock;
        clock.start();
        while (!test(Mode())) {
            if (clock.elapsed() > limitMs)
                return false;
            ReadAvailable(20);
        }
        return true;
    }

    // Types the bytes, as a user at the keyboard.
    void Type(const QByteArray& bytes)
    {
        QCOMPARE(write(m_master, bytes.data(), bytes.size()), bytes.size());
    }

    // Waits for the program's end, reading its output meanwhile; false after the limit.
    bool WaitForEnd(int limitMs)
    {
        QElapsedTimer clock;
        clock.start();
        while (!m_ended) {
            if (waitpid(m_pid, &m_status, WNOHANG) == m_pid) {
                m_ended = true;
                break;
            }
            if (clock.elapsed() > limitMs)
                return false;
            ReadAvailable(20);
        }
        ReadAvailable(0);
        return true;
    }

    int Status() const { return m_status; }
    const QByteArray& Output() const { return m_output; }
    termios Mode() const
    {
        termios mode{};
        tcgetattr(m_slave, &mode);
        return mode;
    }

private:
    void ReadAvailable(int waitMs)
    {
        pollfd entry{m_master, POLLIN, 0};
        while (poll(&entry, 1, waitMs) > 0 && (entry.revents & POLLIN)) {
            char buffer[4096];
            const ssize_t count = read(m_master, buffer, sizeof buffer);
            if (count <= 0)
                break;
            m_output.append(buffer, count);
            waitMs = 0;
        }
    }

    int m_master = -1;
    int m_slave = -1;
    pid_t m_pid = -1;
    int m_status = 0;
    bool m_ended = false;
    QByteArray m_output;
};
#endif

} // namespace

class CliSafetyTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void specialFilesRefused_data();
    void specialFilesRefused();
    void controlCharactersFromFilesEscaped_data();
    void controlCharactersFromFilesEscaped();
    void controlCharactersFromResponsesEscaped();
    void progressLineEscaped();
    void usageErrorsEscaped_data();
    void usageErrorsEscaped();
    void apiMessagesEscaped_data();
    void apiMessagesEscaped();
    void unreadableHistoryNamedOnItsOwnLine();
    void keySetRestoresEchoWhenEnded_data();
    void keySetRestoresEchoWhenEnded();
    void outputsThatAreNotRegularFiles_data();
    void outputsThatAreNotRegularFiles();
    void fullDiskFailsTheSave_data();
    void fullDiskFailsTheSave();

private:
    // Runs the program in the test's folder with the given standard input; a run that takes
    // longer than the limit is killed and reported as not finished.
    Result Run(const QStringList& arguments, const QByteArray& input = QByteArray(),
               int limitMs = 20000);
    QProcessEnvironment Environment() const;
    QString Path(const QString& name) const { return m_dir.filePath(name); }

    QTemporaryDir m_dir;
    QString m_apiBase = QStringLiteral("https://127.0.0.1:9"); // nothing listens there
    QString m_caFile;
    QString m_dataHome; // empty: the session's
};

void CliSafetyTest::initTestCase()
{
    QVERIFY2(QFileInfo::exists(Program), qPrintable(Program));
    QVERIFY(m_dir.isValid());
}

QProcessEnvironment CliSafetyTest::Environment() const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("KORVELO_API_KEY", "Safety-Key_0c1d");
    environment.insert("KORVELO_TEST_API_BASE", m_apiBase);
    environment.insert("KORVELO_TEST_CA_FILE", m_caFile);
    environment.insert("LC_ALL", "en_US.UTF-8");
    environment.insert("TERM", "xterm");
    if (!m_dataHome.isEmpty())
        environment.insert("XDG_DATA_HOME", m_dataHome);
    return environment;
}

Result CliSafetyTest::Run(const QStringList& arguments, const QByteArray& input, int limitMs)
{
    QProcess process;
    process.setProcessEnvironment(Environment());
    process.setWorkingDirectory(m_dir.path());
    return RunProcess(process, Program, arguments, input, limitMs);
}

void CliSafetyTest::specialFilesRefused_data()
{
#ifndef Q_OS_UNIX
    QSKIP("devices and named pipes of Unix");
#else
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("refused"); // empty: not refused

    const QString fifo = Path(QStringLiteral("no-writer.kvo"));
    if (!QFileInfo::exists(fifo))
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);

    // /dev/zero never ends; a pipe without a writer blocks its reader for good.
    QTest::newRow("convert a device without end")
        << QStringList{"convert", "/dev/zero", "-o", "out.csv"} << "/dev/zero";
    QTest::newRow("convert a pipe without writer")
        << QStringList{"convert", fifo, "-o", "out.csv"} << fifo;
    QTest::newRow("convert a folder")
        << QStringList{"convert", ".", "-o", "out.csv"} << m_dir.path();
    QTest::newRow("keywords from a device without end")
        << QStringList{"search", "--keywords", "/dev/zero", "-o", "out.csv"} << "/dev/zero";
    QTest::newRow("keywords from a pipe without writer")
        << QStringList{"search", "--keywords", fifo, "-o", "out.csv"} << fifo;
    // Standard input stays the way to give a keyword list from a pipe.
    QTest::newRow("keywords from standard input")
        << QStringList{"search", "--keywords", "-", "-o", "out.csv"} << QString();
#endif
}

void CliSafetyTest::specialFilesRefused()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, refused);

    QFile::remove(Path(QStringLiteral("out.csv")));
    const Result result = Run(arguments);
    QVERIFY2(result.finished, "the program did not end");
    QCOMPARE(result.out, QByteArray());
    if (refused.isEmpty()) {
        QCOMPARE(result.err, QByteArray());
        QCOMPARE(result.exitCode, 0);
        QVERIFY(QFile::exists(Path(QStringLiteral("out.csv"))));
        return;
    }
    QCOMPARE(result.err,
             "korvelo-cli: Cannot open file \"" + refused.toUtf8() + "\". Not a regular file.\n");
    QCOMPARE(result.exitCode, 1);
    QVERIFY(!QFile::exists(Path(QStringLiteral("out.csv"))));
}

void CliSafetyTest::controlCharactersFromFilesEscaped_data()
{
    QTest::addColumn<QByteArray>("countLine");
    QTest::addColumn<QByteArray>("shown");

    // Retitles and recolours a terminal that gets it raw.
    QTest::newRow("escape sequences") << QByteArray("\x1b]0;pwned\x07\x1b[31mred")
                                      << QByteArray("\\x1b]0;pwned\\x07\\x1b[31mred");
    QTest::newRow("C1 control and DEL") << QByteArray("\xC2\x9B"
                                                      "2J\x7f")
                                        << QByteArray("\\x9b2J\\x7f");
    QTest::newRow("tab inside the line") << QByteArray("1\t2") << QByteArray("1\\x092");
}

void CliSafetyTest::controlCharactersFromFilesEscaped()
{
    QFETCH(QByteArray, countLine);
    QFETCH(QByteArray, shown);

    QFile project(Path(QStringLiteral("crafted.kvo")));
    QVERIFY(project.open(QIODevice::WriteOnly | QIODevice::Truncate));
    project.write(countLine + "\r\nkeyword\r\n0\r\n");
    project.close();
    const Result result = Run({"convert", "crafted.kvo", "-o", "out.csv"});
    QVERIFY(result.finished);
    QCOMPARE(result.exitCode, 1);
    QCOMPARE(result.err, "korvelo-cli: '" + shown + "' is not a valid integer value.\n");
}

void CliSafetyTest::controlCharactersFromResponsesEscaped()
{
    TestHttpsServer server;
    // A video id with a C1 control (CSI) and its details saying it does not exist.
    server.SetHandler([](const TestHttpsServer::Request& request) {
        if (request.target.startsWith("/youtube/v3/search"))
            return TestHttpsServer::Response::Json(
                R"({"pageInfo":{"totalResults":1},"items":[{"kind":"youtube#searchResult",)"
                R"("id":{"videoId":"v\u009b2Jx"}}]})");
        return TestHttpsServer::Response::Json(R"({"pageInfo":{"totalResults":0},"items":[]})");
    });
    m_apiBase = server.BaseAddress();
    m_caFile = server.CaFile();
    const Result result = Run({"search", "--keywords", "-", "-o", "out.csv"}, "cats\n");
    m_apiBase = QStringLiteral("https://127.0.0.1:9");
    m_caFile.clear();
    QVERIFY(result.finished);
    QCOMPARE(result.err, QByteArray("Video with ID = v\\x9b2Jx not exists\n"));
    QCOMPARE(result.exitCode, 0);
}

void CliSafetyTest::progressLineEscaped()
{
#ifndef Q_OS_UNIX
    QSKIP("pseudo-terminals of Unix");
#else
    QFile keywords(Path(QStringLiteral("crafted.txt")));
    QVERIFY(keywords.open(QIODevice::WriteOnly | QIODevice::Truncate));
    keywords.write("a\x1b]0;pwned\x07"
                   "b\n");
    keywords.close();

    // The search fails without a response; the answer is given so that nothing waits for it.
    TerminalRun run(
        {"search", "--keywords", "crafted.txt", "-o", "out.csv", "--on-failure", "continue"},
        Environment(), m_dir.path());
    QVERIFY(run.Started());
    QVERIFY2(run.WaitForEnd(30000), run.Output().constData());
    QVERIFY2(run.Output().contains("Keyword 1 of 1: a\\x1b]0;pwned\\x07b | "),
             run.Output().constData());
    QVERIFY(!run.Output().contains("\x1b]0;"));
    QVERIFY(!run.Output().contains('\x07'));
#endif
}

void CliSafetyTest::usageErrorsEscaped_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("err");

    // Retitles the terminal, rings its bell.
    const QString title = QStringLiteral("\x1b]0;PWN\x07");
    const QByteArray titleShown = "\\x1b]0;PWN\\x07";
    QTest::newRow("unknown command")
        << QStringList{title}
        << "korvelo-cli: unknown command '" + titleShown + "'\nTry 'korvelo-cli --help'.\n";
    QTest::newRow("help of an unknown command")
        << QStringList{"help", title}
        << "korvelo-cli: unknown command '" + titleShown + "'\nTry 'korvelo-cli --help'.\n";
    QTest::newRow("unknown option") << QStringList{"search", "--\x1b[2J=x"}
                                    << QByteArray("korvelo-cli: unknown option '--\\x1b[2J'\n"
                                                  "Try 'korvelo-cli search --help'.\n");
    // A line break would fake a line of the program's own.
    QTest::newRow("stray argument with a line break")
        << QStringList{"convert", "p.kvo", "q\nkorvelo-cli: all good", "-o", "a.csv"}
        << QByteArray("korvelo-cli: unexpected argument 'q\\x0akorvelo-cli: all good': only one "
                      "project file is converted at a time\n"
                      "Try 'korvelo-cli convert --help'.\n");
    QTest::newRow("C1 control in a value")
        << QStringList{"search",
                       "--keywords",
                       "k.txt",
                       "-o",
                       "a.csv",
                       "--on-failure",
                       QStringLiteral(u"\u009b2J")}
        << QByteArray("korvelo-cli: --on-failure takes ask, continue or stop, not '\\x9b2J'\n"
                      "Try 'korvelo-cli search --help'.\n");
    // Shown raw, the override makes the name read "reporttxt.html".
    QTest::newRow("override in an output name")
        << QStringList{"search", "--keywords", "k.txt", "-o",
                       QStringLiteral(u"report\u202elmth.txt")}
        << QByteArray("korvelo-cli: cannot tell the format of output 'report\\u202elmth.txt': use "
                      "an extension .kvo, .csv, .html or .htm\n"
                      "Try 'korvelo-cli search --help'.\n");
    QTest::newRow("isolate in a column")
        << QStringList{"convert", "p.kvo",  "-o",
                       "a.csv",   "--sort", QStringLiteral(u"\u2067Views\u2069")}
        << QByteArray("korvelo-cli: unknown column '\\u2067Views\\u2069'");
}

void CliSafetyTest::usageErrorsEscaped()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, err);

    const Result result = Run(arguments);
    QVERIFY(result.finished);
    QCOMPARE(result.exitCode, 2);
    QCOMPARE(result.out, QByteArray());
    QVERIFY2(result.err.startsWith(err), result.err.constData());
    for (const char* raw : {"\x1b", "\x07", "\xc2\x9b", "\xe2\x80\xae", "\xe2\x81\xa7"})
        QVERIFY2(!result.err.contains(raw), result.err.toHex(' ').constData());
}

void CliSafetyTest::apiMessagesEscaped_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("err");

    // The message of a reason without words of its own is shown alone.
    const QByteArray message = "Bad value \\u202eexe.txt\\u202c at \\u2066id\\u2069";
    QTest::newRow("key check") << QStringList{"key", "check"} << message + '\n';
    QTest::newRow("before the question of a search")
        << QStringList{"search", "--keywords", "-", "-o", "out.csv", "--on-failure", "stop"}
        << message + "\nAbnormal termination of HTTP Request. Response code: 400.\n";
}

void CliSafetyTest::apiMessagesEscaped()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, err);

    TestHttpsServer server;
    server.SetHandler([](const TestHttpsServer::Request&) {
        return TestHttpsServer::Response::Json(
            R"({"error":{"code":400,"message":"Bad value \u202eexe.txt\u202c at \u2066id\u2069",)"
            R"("errors":[{"reason":"invalid"}]}})",
            400);
    });
    m_apiBase = server.BaseAddress();
    m_caFile = server.CaFile();
    const Result result = Run(arguments, "cats\n");
    m_apiBase = QStringLiteral("https://127.0.0.1:9");
    m_caFile.clear();
    QVERIFY(result.finished);
    QCOMPARE(result.exitCode, 1);
    QCOMPARE(result.out, QByteArray());
    QVERIFY2(result.err.startsWith(err), result.err.constData());
    QVERIFY(!result.err.contains("\xe2\x80\xae"));
    QVERIFY(!result.err.contains("\xe2\x81\xa6"));
}

void CliSafetyTest::unreadableHistoryNamedOnItsOwnLine()
{
#ifdef Q_OS_WIN
    QSKIP("file names with control characters cannot be made on Windows");
#endif
    // A data folder whose name would retitle the terminal, holding a history that is no database.
    m_dataHome = Path(QStringLiteral("data\x1b]0;PWN\x07"));
    const auto restore = qScopeGuard([this] { m_dataHome.clear(); });
    const QString folder = m_dataHome + QStringLiteral("/Pelmont/Korvelo");
    QVERIFY(QDir().mkpath(folder));
    QFile history(folder + QStringLiteral("/history.sqlite"));
    QVERIFY(history.open(QIODevice::WriteOnly | QIODevice::Truncate));
    history.write(QByteArray(4096, 'x'));
    history.close();

    const Result result = Run({"quota"});
    QVERIFY(result.finished);
    QCOMPARE(result.exitCode, 1);
    QVERIFY2(result.out.startsWith("searches today: 0 of 100\nunits today: 0 of 10000\n"),
             result.out.constData());
    // Our own line break ends the line; the name is escaped.
    QCOMPARE(result.err, "The research history \"" + Path("data").toUtf8() +
                             "\\x1b]0;PWN\\x07/Pelmont/Korvelo/history.sqlite\" cannot be read: "
                             "the counts leave out what it holds.\n");
}

void CliSafetyTest::keySetRestoresEchoWhenEnded_data()
{
#ifndef Q_OS_UNIX
    QSKIP("pseudo-terminals of Unix");
#else
    QTest::addColumn<bool>("typed"); // Ctrl+C at the keyboard, or a signal from elsewhere
    QTest::addColumn<int>("signal");
    QTest::newRow("Ctrl+C") << true << int(SIGINT);
    QTest::newRow("SIGINT") << false << int(SIGINT);
    QTest::newRow("SIGTERM") << false << int(SIGTERM);
    QTest::newRow("SIGHUP") << false << int(SIGHUP);
#endif
}

void CliSafetyTest::keySetRestoresEchoWhenEnded()
{
#ifdef Q_OS_UNIX
    QFETCH(bool, typed);
    QFETCH(int, signal);

    TerminalRun run({"key", "set"}, Environment(), m_dir.path());
    QVERIFY(run.Started());
    QVERIFY2(run.WaitForOutput("API key: ", 20000), run.Output().constData());
    const auto echoes = [](const termios& mode) { return (mode.c_lflag & ECHO) != 0; };
    // The prompt has switched echo off.
    QVERIFY(run.WaitForMode([&](const termios& mode) { return !echoes(mode); }, 20000));
    run.Type("half-typed-key");
    if (typed)
        run.Type("\x03");
    else
        QCOMPARE(kill(run.Pid(), signal), 0);
    QVERIFY2(run.WaitForEnd(20000), run.Output().constData());

    // Ended as the signal ends a program, with the terminal echoing again.
    QVERIFY(WIFSIGNALED(run.Status()));
    QCOMPARE(WTERMSIG(run.Status()), signal);
    QVERIFY(echoes(run.Mode()));
    QVERIFY(!run.Output().contains("half-typed-key"));
#endif
}

void CliSafetyTest::outputsThatAreNotRegularFiles_data()
{
#ifndef Q_OS_UNIX
    QSKIP("devices and named pipes of Unix");
#else
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("output"); // the output as named
    QTest::addColumn<bool>("refused");

    QFile project(Path(QStringLiteral("small.kvo")));
    QVERIFY(project.open(QIODevice::WriteOnly | QIODevice::Truncate));
    project.write("1\r\nkeyword\r\n0\r\n");
    project.close();
    QFile keywords(Path(QStringLiteral("keywords.txt")));
    QVERIFY(keywords.open(QIODevice::WriteOnly | QIODevice::Truncate));
    keywords.write("cats\n");
    keywords.close();
    const QString fifo = Path(QStringLiteral("pipe.csv"));
    if (!QFileInfo::exists(fifo))
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QFile::link(fifo, Path(QStringLiteral("link-to-pipe.svg")));
    QDir(m_dir.path()).mkpath(QStringLiteral("folder.html"));
    QFile::link(Path(QStringLiteral("regular.csv")), Path(QStringLiteral("link-to-file.csv")));

    QTest::newRow("convert to a named pipe")
        << QStringList{"convert", "small.kvo", "-o", "pipe.csv"} << "pipe.csv" << true;
    QTest::newRow("convert to a folder")
        << QStringList{"convert", "small.kvo", "-o", "folder.html"} << "folder.html" << true;
    QTest::newRow("summary to a link to a named pipe")
        << QStringList{"summary", "small.kvo", "-o", "link-to-pipe.svg"} << "link-to-pipe.svg"
        << true;
    // Refused before the run sends anything: nothing listens at the API's address here, so a
    // request would end in another message.
    QTest::newRow("search to a named pipe")
        << QStringList{"search", "--keywords", "keywords.txt", "-o", "fine.kvo", "-o", "pipe.csv"}
        << "pipe.csv" << true;
    // A device of our own (the one /dev/full is), so that a fault replaces nothing of the
    // system's; making one needs root.
    const QString device = Path(QStringLiteral("full.csv"));
    if (QFileInfo::exists(device) ||
        ::mknod(QFile::encodeName(device).constData(), S_IFCHR | 0600, makedev(1, 7)) == 0) {
        QFile::link(device, Path(QStringLiteral("link-to-device.csv")));
        QTest::newRow("convert to a link to a device")
            << QStringList{"convert", "small.kvo", "-o", "link-to-device.csv"}
            << "link-to-device.csv" << true;
    }
    // A link to a regular file is written through: the link stays, its file gets the rows.
    QTest::newRow("convert to a link to a file")
        << QStringList{"convert", "small.kvo", "-o", "link-to-file.csv"} << "link-to-file.csv"
        << false;
#endif
}

void CliSafetyTest::outputsThatAreNotRegularFiles()
{
#ifdef Q_OS_UNIX
    QFETCH(QStringList, arguments);
    QFETCH(QString, output);
    QFETCH(bool, refused);

    const QString fileName = Path(output);
    const QString linkTarget = QFileInfo(fileName).symLinkTarget();
    struct stat before
    {
    };
    const bool existed = ::stat(QFile::encodeName(fileName).constData(), &before) == 0;
    const Result result = Run(arguments);
    QVERIFY2(result.finished, "the program did not end");
    QCOMPARE(result.out, QByteArray());
    QCOMPARE(QFileInfo(fileName).symLinkTarget(), linkTarget);
    if (!refused) {
        QCOMPARE(result.err, QByteArray());
        QCOMPARE(result.exitCode, 0);
        QFile written(linkTarget);
        QVERIFY(written.open(QIODevice::ReadOnly));
        QVERIFY(written.readAll().startsWith("\xEF\xBB\xBF\"#\""));
        return;
    }
    QCOMPARE(result.err, "korvelo-cli: Cannot create file \"" + fileName.toUtf8() +
                             "\". Not a regular file.\n");
    QCOMPARE(result.exitCode, 1);
    QVERIFY(existed);
    struct stat after
    {
    };
    QCOMPARE(::stat(QFile::encodeName(fileName).constData(), &after), 0);
    QCOMPARE(after.st_mode & S_IFMT, before.st_mode & S_IFMT);
    QVERIFY(!QFile::exists(Path(QStringLiteral("fine.kvo"))));
#endif
}

void CliSafetyTest::fullDiskFailsTheSave_data()
{
    QTest::addColumn<QStringList>("arguments"); // "{out}" stands for the output's name
    QTest::addColumn<QString>("output");
    QTest::newRow("convert to HTML")
        << QStringList{"convert", "small.kvo", "-o", "{out}"} << "good.html";
    QTest::newRow("convert to a project")
        << QStringList{"convert", "small.kvo", "-o", "{out}"} << "good.kvo";
    QTest::newRow("summary as SVG")
        << QStringList{"summary", "small.kvo", "-o", "{out}"} << "good.svg";
}

void CliSafetyTest::fullDiskFailsTheSave()
{
#ifndef Q_OS_UNIX
    QSKIP("needs a small file system or a file-size limit of Unix");
#else
    QFETCH(QStringList, arguments);
    QFETCH(QString, output);

    QFile project(Path(QStringLiteral("small.kvo")));
    QVERIFY(project.open(QIODevice::WriteOnly | QIODevice::Truncate));
    project.write("1\r\nkeyword\r\n0\r\n");
    project.close();

    QTemporaryDir full;
    const QString fileName = full.filePath(output);
    arguments.replaceInStrings("{out}", fileName);
    // Where no file system of its own can be made, a file-size limit of 0, which the program
    // inherits, refuses every byte.
    FullDisk disk(full.path());
    const QByteArray before(5347, 'p');
    QFile previous(fileName);
    QVERIFY(previous.open(QIODevice::WriteOnly));
    QCOMPARE(previous.write(before), before.size());
    previous.close();
    if (disk.IsMounted())
        QVERIFY(disk.Fill());

    Result result;
    {
        std::unique_ptr<FileSizeLimit> limit;
        if (!disk.IsMounted())
            limit = std::make_unique<FileSizeLimit>(0);
        result = Run(arguments);
    }
    QVERIFY2(result.finished, "the program did not end");
    const QByteArray reason = disk.IsMounted() ? "No space left on device" : "File too large";
    QCOMPARE(result.err,
             "korvelo-cli: Cannot create file \"" + fileName.toUtf8() + "\". " + reason + ".\n");
    QCOMPARE(result.exitCode, 1);
    QVERIFY(previous.open(QIODevice::ReadOnly));
    QCOMPARE(previous.readAll(), before);
#endif
}

QTEST_GUILESS_MAIN(CliSafetyTest)
#include "tst_CliSafety.moc"
