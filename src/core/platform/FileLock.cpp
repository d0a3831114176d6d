/*
 * Keeps an exclusive lock on a file for as long as a FileLock lives, with LockFileEx on one byte
 * on Windows and flock elsewhere. The constructor opens or creates the file and tries the lock
 * without waiting. The destructor removes the file only when the lock was taken, and closing the
 * file then releases it. CheckFileLock tries the same lock on an existing file: success means Free
 * and removes the file, a lock conflict means Held, and any other error means Unknown.
 */
#include "core/platform/FileLock.h"

#include <QFile>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

// flock (not fcntl) on Unix: its locks belong to the open file, so a second open in the same
// process sees the first one's lock, and closing that second open releases nothing.

#ifdef Q_OS_WIN

struct FileLock::Handle
{
    HANDLE file = INVALID_HANDLE_VALUE;
};

namespace {

HANDLE OpenLockFile(const QString& fileName, DWORD disposition)
{
    // The share flags let other processes open and delete the file while it is locked, which
    // CheckFileLock needs.
    return CreateFileW(reinterpret_cast<const wchar_t*>(fileName.utf16()),
                       GENERIC_READ | GENERIC_WRITE,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, disposition,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

bool TryLock(HANDLE file)
{
    OVERLAPPED overlapped{};
    // Locks the single byte at offset 0, failing at once instead of waiting.
    return LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0,
                      &overlapped);
}

void Unlock(HANDLE file)
{
    OVERLAPPED overlapped{};
    UnlockFileEx(file, 0, 1, 0, &overlapped);
}

} // namespace

FileLock::FileLock(const QString& fileName) : m_fileName(fileName), m_handle(new Handle)
{
    m_handle->file = OpenLockFile(fileName, OPEN_ALWAYS);
    // False when the file could not be opened or another holder has the lock.
    m_held = m_handle->file != INVALID_HANDLE_VALUE && TryLock(m_handle->file);
}

FileLock::~FileLock()
{
    // Opening failed, so there is nothing to release.
    if (m_handle->file == INVALID_HANDLE_VALUE)
        return;
    if (m_held) {
        QFile::remove(m_fileName);
        Unlock(m_handle->file);
    }
    CloseHandle(m_handle->file);
}

LockState CheckFileLock(const QString& fileName)
{
    const HANDLE file = OpenLockFile(fileName, OPEN_EXISTING);
    if (file == INVALID_HANDLE_VALUE)
        return GetLastError() == ERROR_FILE_NOT_FOUND ? LockState::Free : LockState::Unknown;
    LockState state = LockState::Held;
    if (TryLock(file)) {
        state = LockState::Free;
        QFile::remove(fileName);
        Unlock(file);
    } else if (GetLastError() != ERROR_LOCK_VIOLATION) {
        state = LockState::Unknown;
    }
    CloseHandle(file);
    return state;
}

#else

struct FileLock::Handle
{
    int fd = -1;
};

FileLock::FileLock(const QString& fileName) : m_fileName(fileName), m_handle(new Handle)
{
    m_handle->fd =
        ::open(QFile::encodeName(fileName).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    m_held = m_handle->fd >= 0 && ::flock(m_handle->fd, LOCK_EX | LOCK_NB) == 0;
}

FileLock::~FileLock()
{
    if (m_handle->fd < 0)
        return;
    // Removed while still locked, so nobody takes a lock on a file that is about to go.
    if (m_held)
        QFile::remove(m_fileName);
    ::close(m_handle->fd);
}

LockState CheckFileLock(const QString& fileName)
{
    const int fd = ::open(QFile::encodeName(fileName).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT ? LockState::Free : LockState::Unknown;
    LockState state = LockState::Held;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        state = LockState::Free;
        QFile::remove(fileName);
    } else if (errno != EWOULDBLOCK) {
        state = LockState::Unknown;
    }
    ::close(fd);
    return state;
}

#endif
