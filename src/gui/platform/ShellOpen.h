#pragma once

#include <QString>
#include <QStringList>

// Hands addresses to the user's default web browser.
// Test seam, in MessageBox's style: SetRecordOnly keeps addresses from the desktop and records
// them; TakeRecords reads them; ResetSeam hands addresses to the desktop again.
class ShellOpen
{
public:
    // Opens the address in the default browser. Whether it opened is not reported.
    static void OpenAddress(const QString& address);

    // Test seam: while set, addresses are recorded instead of opened.
    static void SetRecordOnly(bool enabled);
    // Addresses recorded since the last call.
    static QStringList TakeRecords();
    // Test seam: nothing recorded, addresses open again.
    static void ResetSeam();
};
