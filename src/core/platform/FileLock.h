#pragma once

#include <QString>

#include <memory>

// An exclusive lock on a file that tells other processes (and other parts of this one) that its
// holder is alive. The system drops the lock when the holder ends in any way, a kill or a crash
// included, so a lock that can be taken means its holder is gone.
class FileLock
{
public:
    // Creates the file when it is missing and takes its lock without waiting. IsHeld() tells
    // whether that worked.
    explicit FileLock(const QString& fileName);
    // Releases the lock and removes the file.
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    bool IsHeld() const { return m_held; }

private:
    struct Handle;
    QString m_fileName;
    std::unique_ptr<Handle> m_handle;
    bool m_held = false;
};

enum class LockState
{
    Held,    // a living holder keeps it
    Free,    // no file, or nobody holds it
    Unknown, // it could not be checked
};

// Whether somebody holds the named file's lock. A free lock's file is removed.
LockState CheckFileLock(const QString& fileName);
