#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cerrno>
#include <cstring>

#ifdef Q_OS_LINUX
#include <sched.h>
#include <sys/mount.h>
#endif
#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/resource.h>
#endif

// A folder on a small file system of its own, to be filled up so that saves fail as on a full
// disk. The calling thread first moves to a mount namespace of its own with private mounts, so
// the mount is seen only by this thread and the programs it starts, and goes away with the
// process; the destructor also unmounts it. Needs root; Problem() says why it could not be made.
class FullDisk
{
public:
    explicit FullDisk(const QString& folder) : m_folder(QFile::encodeName(folder))
    {
#ifdef Q_OS_LINUX
        if (::unshare(CLONE_NEWNS) != 0)
            m_problem = Failed("a mount namespace of its own");
        else if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            m_problem = Failed("private mounts");
        else if (::mount("korvelo-test", m_folder.constData(), "tmpfs", 0, "size=256k") != 0)
            m_problem = Failed("a small tmpfs");
        else
            m_mounted = true;
#else
        m_problem = QStringLiteral("a file system of its own needs Linux");
#endif
    }

    ~FullDisk()
    {
#ifdef Q_OS_LINUX
        if (m_mounted)
            ::umount2(m_folder.constData(), MNT_DETACH);
#endif
    }

    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;

    bool IsMounted() const
    {
        return m_mounted;
    }
    QString Problem() const
    {
        return m_problem;
    }

    // Takes all the room that is left but about room bytes (whole pages) with a file of its own.
    bool Fill(qint64 room = 0)
    {
        QFile filler(QFile::decodeName(m_folder) + QStringLiteral("/filler"));
        if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            return false;
        const QByteArray page(4096, 'f');
        while (filler.write(page) == page.size()) {
        }
        return room == 0 || filler.resize(qMax<qint64>(0, filler.size() - room));
    }

private:
    static QString Failed(const char* what)
    {
        return QStringLiteral("cannot make %1: %2")
            .arg(QLatin1String(what), QString::fromLocal8Bit(std::strerror(errno)));
    }

    QByteArray m_folder;
    QString m_problem;
    bool m_mounted = false;
};

#ifdef Q_OS_UNIX
// While it lives, the process may not write files beyond bytes: writes past it fail with
// "File too large", as a disk that refuses every further byte.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        m_handler = std::signal(SIGXFSZ, SIG_IGN);
        if (::getrlimit(RLIMIT_FSIZE, &m_old) != 0)
            return;
        rlimit limited = m_old;
        limited.rlim_cur = bytes;
        m_set = ::setrlimit(RLIMIT_FSIZE, &limited) == 0;
    }

    ~FileSizeLimit()
    {
        if (m_set)
            ::setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_handler);
    }

    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

    bool IsSet() const { return m_set; }

private:
    rlimit m_old{};
    void (*m_handler)(int) = nullptr;
    bool m_set = false;
};
#endif
