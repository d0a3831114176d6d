/*
 * Builds a watch-page address by appending the id, unencoded, to a fixed base.
 */
#include "core/table/WatchPage.h"

QString WatchPageBase()
{
    return QStringLiteral("http://www.youtube.com");
}

QString WatchPageAddress(const QString& id)
{
    return WatchPageBase() + QStringLiteral("/watch?v=") + id;
}
