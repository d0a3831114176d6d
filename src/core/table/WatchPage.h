#pragma once

#include <QString>

// Scheme and host of the video site's public pages.
QString WatchPageBase();

// The watch page of a video: WatchPageBase() + "/watch?v=" + id, nothing encoded or added.
QString WatchPageAddress(const QString& id);
