/*
 * Finds the command-line program that scheduled tasks start: the running program itself under its
 * test name, else korvelo-cli in the running program's folder. Also gives English weekday names,
 * which the systemd calendar text uses.
 */
#include "core/platform/SystemScheduler.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

QString ScheduledProgram()
{
    const QFileInfo self(QCoreApplication::applicationFilePath());
    // Tests run the test build of the command line, which starts itself.
    if (self.completeBaseName() == QLatin1String("korvelo-cli-testable"))
        return QDir::toNativeSeparators(self.absoluteFilePath());
#ifdef Q_OS_WIN
    const QString name = QStringLiteral("korvelo-cli.exe");
#else
    const QString name = QStringLiteral("korvelo-cli");
#endif
    // absolutePath is the folder holding the running program.
    return QDir::toNativeSeparators(self.absolutePath() + QLatin1Char('/') + name);
}

QString WeekdayName(int weekday)
{
    static const char* const names[] = {"Monday", "Tuesday",  "Wednesday", "Thursday",
                                        "Friday", "Saturday", "Sunday"};
    // Out-of-range days are clamped: 0 gives Monday and 9 gives Sunday.
    return QLatin1String(names[qBound(1, weekday, 7) - 1]);
}
