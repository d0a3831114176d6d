#pragma once

#include <QByteArray>
#include <QProcess>
#include <QStringList>

// What a run of a program gave.
struct Result
{
    bool finished = false; // false: it did not start, or did not end in time and was killed
    int exitCode = -1;     // -2 when it ended by a signal
    QByteArray out;
    QByteArray err;
};

// Starts program in the prepared process (environment, folder), writes input to its standard
// input and closes it, and waits up to limitMs for the end.
inline Result RunProcess(QProcess& process, const QString& program, const QStringList& arguments,
                         const QByteArray& input = {}, int limitMs = 120000)
{
    Result result;
    process.start(program, arguments);
    if (!process.waitForStarted(10000))
        return result;
    process.write(input);
    process.closeWriteChannel();
    if (!process.waitForFinished(limitMs)) {
        process.kill();
        process.waitForFinished();
        return result;
    }
    result.finished = true;
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    return result;
}
