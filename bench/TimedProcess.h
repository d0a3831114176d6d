#pragma once

// Program runs timed from outside, for the benchmarks that compare korvelo-cli with curl.

#include "TestHttpsServer.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

// korvelo-cli's environment against the test server: the key, the server's address and CA, and
// a data folder (the history) of the benchmark's own.
inline QProcessEnvironment CliEnvironment(const TestHttpsServer& server, const QByteArray& apiKey,
                                          const QString& dataFolder)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("KORVELO_API_KEY", QString::fromLatin1(apiKey));
    environment.insert("KORVELO_TEST_API_BASE", server.BaseAddress());
    environment.insert("KORVELO_TEST_CA_FILE", server.CaFile());
    environment.insert("XDG_DATA_HOME", dataFolder);
    return environment;
}

// The benchmarks' search run: the keyword file to a project file, a CSV and an HTML file, No to
// every question, details as given ("per-video" or "per-keyword").
inline QStringList SearchRunArguments(const QString& keywordsFile, const QString& details)
{
    return {"search",   "--keywords", keywordsFile, "--output", "run.kvo",
            "--output", "run.csv",    "--output",   "run.html", "--on-failure",
            "stop",     "--details",  details};
}

// Runs program in folder to its end, its standard input closed and its standard error passed on;
// its wall time in seconds. succeeded: it ended normally with exit code 0.
inline double RunTimedProcess(const QString& program, const QStringList& arguments,
                              const QProcessEnvironment& environment, const QString& folder,
                              bool& succeeded)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(folder);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer timer;
    timer.start();
    process.start(program, arguments);
    process.closeWriteChannel();
    process.waitForFinished(-1);
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    succeeded = process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    return seconds;
}
