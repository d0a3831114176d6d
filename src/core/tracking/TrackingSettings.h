#pragma once

#include <QStringList>

// "Your channels": the channel ids whose videos tracking marks, kept in the settings (group
// "Tracking", key "Channels", a list of texts). The compare window edits them; the command
// line reads them when no --channel is given.
QStringList LoadYourChannels();
void SaveYourChannels(const QStringList& channelIds);
