#include "platform/ShellOpen.h"

#include <QDesktopServices>
#include <QUrl>

static ShellOpenHandler& CurrentHandler()
{
    static ShellOpenHandler handler;
    return handler;
}

void OpenAddress(const QString& address)
{
    if (const ShellOpenHandler& handler = CurrentHandler()) {
        handler(address);
        return;
    }
    QDesktopServices::openUrl(QUrl(address, QUrl::TolerantMode));
}

void SetShellOpenHandler(ShellOpenHandler handler)
{
    CurrentHandler() = std::move(handler);
}
