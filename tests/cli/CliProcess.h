#pragma once

#include <QByteArray>
#include <QDir>
#include <QLocale>
#include <QProcess>
#include <QSettings>
#include <QStringList>

#include <memory>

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

// Where the program keeps its history and its settings for a test. On Linux: under the folders the
// test names through XDG_DATA_HOME and XDG_CONFIG_HOME. Windows reads neither: there it is the
// profile and the registry of the test's own Wine prefix, which ClearProgramFolders empties
// before each test function as a new pair of temporary folders does on Linux (and refuses to
// anywhere else: they would be the user's own).
inline QString ProgramDataFolder([[maybe_unused]] const QString& dataHome)
{
#ifdef Q_OS_WIN
    return QDir::fromNativeSeparators(qEnvironmentVariable("APPDATA")) +
           QStringLiteral("/Pelmont/Korvelo");
#else
    return dataHome + QStringLiteral("/Pelmont/Korvelo");
#endif
}

inline std::unique_ptr<QSettings> ProgramSettings([[maybe_unused]] const QString& configHome)
{
#ifdef Q_OS_WIN
    return std::make_unique<QSettings>(QStringLiteral("Pelmont"), QStringLiteral("Korvelo"));
#else
    return std::make_unique<QSettings>(configHome + QStringLiteral("/Pelmont/Korvelo.conf"),
                                       QSettings::IniFormat);
#endif
}

inline bool ClearProgramFolders()
{
#ifdef Q_OS_WIN
    if (qEnvironmentVariable("KORVELO_WINE_OWN_PREFIX") != QLatin1String("1"))
        return false;
    ProgramSettings({})->clear();
    return QDir(ProgramDataFolder({})).removeRecursively();
#else
    return true;
#endif
}

// The formats a run of the program follows. On Linux: the locale the test names through LANG and
// LC_ALL. Windows programs read neither: they follow the user's Region setting, so there the
// test's own Wine prefix gets the Region a user of that locale sets (its short date and time
// formats, number and list separators) before the run.
inline void UseRegionOf([[maybe_unused]] const QString& localeName)
{
#ifdef Q_OS_WIN
    if (qEnvironmentVariable("KORVELO_WINE_OWN_PREFIX") != QLatin1String("1"))
        return; // the Region of a user's own
    const QLocale locale(localeName.section(QLatin1Char('.'), 0, 0));
    QString time = locale.timeFormat(QLocale::ShortFormat);
    time.replace(QLatin1String("AP"), QLatin1String("tt"))
        .replace(QLatin1String("ap"), QLatin1String("tt"));
    QSettings region(QStringLiteral("HKEY_CURRENT_USER\\Control Panel\\International"),
                     QSettings::NativeFormat);
    region.setValue(QStringLiteral("sShortDate"), locale.dateFormat(QLocale::ShortFormat));
    region.setValue(QStringLiteral("sShortTime"), time);
    region.setValue(QStringLiteral("sDecimal"), locale.decimalPoint());
    region.setValue(QStringLiteral("sThousand"), locale.groupSeparator());
    // What the program's list separator follows on Linux.
    region.setValue(QStringLiteral("sList"), locale.decimalPoint() == QLatin1String(",")
                                                 ? QStringLiteral(";")
                                                 : QStringLiteral(","));
#endif
}
