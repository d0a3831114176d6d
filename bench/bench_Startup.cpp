// Start-up: time from process start to the first paint of the main window, and the process's
// peak memory once the window is idle. A timed program, not a Google Benchmark: each run is one
// process start. Run it several times (scripts/bench-startup.sh) and take the median.
#include "gui/MainWindow.h"

#include <QApplication>
#include <QFile>
#include <QTimer>

#include <cstdio>
#include <ctime>
#include <unistd.h>

namespace {

// Seconds since boot at which this process started (from /proc, in clock ticks).
double ProcessStartSeconds()
{
    QFile stat(QStringLiteral("/proc/self/stat"));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray text = stat.readAll();
    // Field 22 (starttime) counts from after the command name's closing parenthesis.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    return fields.value(19).toDouble() / double(sysconf(_SC_CLK_TCK));
}

double SecondsSinceBoot()
{
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

long StatusKilobytes(const char* field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(qstrlen(field)).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

class FirstPaint : public QObject
{
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!m_seen && event->type() == QEvent::Paint) {
            m_seen = true;
            m_milliseconds = (SecondsSinceBoot() - ProcessStartSeconds()) * 1000.0;
            // Idle for a second, then read the memory figures.
            QTimer::singleShot(1000, qApp, [this] {
                std::printf("first paint: %.1f ms\nidle RSS: %.1f MB\npeak RSS: %.1f MB\n",
                            m_milliseconds, StatusKilobytes("VmRSS:") / 1024.0,
                            StatusKilobytes("VmHWM:") / 1024.0);
                QCoreApplication::quit();
            });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool m_seen = false;
    double m_milliseconds = 0;
};

} // namespace

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    PrepareApplication(application);

    FirstPaint firstPaint;
    MainWindow window;
    window.installEventFilter(&firstPaint);
    window.show();
    return QApplication::exec();
}
