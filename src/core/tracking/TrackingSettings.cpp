/*
 * Reads and writes the channel id list under one key of the application's QSettings store. Each
 * call opens the store afresh, so the two functions share no state.
 */
#include "core/tracking/TrackingSettings.h"

#include <QSettings>

namespace {

QString ChannelsKey()
{
    return QStringLiteral("Tracking/Channels");
}

} // namespace

QStringList LoadYourChannels()
{
    const QSettings store(QStringLiteral("Pelmont"), QStringLiteral("Korvelo"));
    return store.value(ChannelsKey()).toStringList();
}

void SaveYourChannels(const QStringList& channelIds)
{
    QSettings store(QStringLiteral("Pelmont"), QStringLiteral("Korvelo"));
    // An empty list removes the key instead of storing an empty value; loading a missing key then
    // gives an empty list.
    if (channelIds.isEmpty())
        store.remove(ChannelsKey());
    else
        store.setValue(ChannelsKey(), channelIds);
}
