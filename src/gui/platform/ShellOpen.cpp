/*
 * Sends addresses to the desktop's URL handler or, while record-only is set, appends them to a
 * file-local list instead; TakeRecords drains that list and ResetSeam clears both the flag and the
 * list.
 */
#include "gui/platform/ShellOpen.h"

#include <QDesktopServices>
#include <QUrl>

#include <utility>

namespace {
bool g_recordOnly = false;
QStringList g_records;
} // namespace

void ShellOpen::OpenAddress(const QString& address)
{
    if (g_recordOnly) {
        g_records.append(address);
        return;
    }
    QDesktopServices::openUrl(QUrl(address, QUrl::TolerantMode));
}

void ShellOpen::SetRecordOnly(bool enabled)
{
    g_recordOnly = enabled;
}

QStringList ShellOpen::TakeRecords()
{
    // Swaps in an empty list, so each recorded address is returned by exactly one call.
    return std::exchange(g_records, {});
}

void ShellOpen::ResetSeam()
{
    g_recordOnly = false;
    g_records.clear();
}
