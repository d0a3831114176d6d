/*
 * Reads the history's user settings, keeping each default where no usable value is stored.
 */
#include "core/history/HistorySettings.h"

#include <QSettings>

HistorySettings LoadHistorySettings()
{
    HistorySettings settings;
    QSettings store(QStringLiteral("Pelmont"), QStringLiteral("Korvelo"));
    store.beginGroup(QStringLiteral("History"));
    settings.windowEnabled = store.value(QStringLiteral("Enabled"), true).toBool();
    bool isNumber = false;
    // A missing or non-numeric value keeps 30 days, while a stored 0 or negative number is taken
    // as it is.
    const int days = store.value(QStringLiteral("RetentionDays")).toInt(&isNumber);
    if (isNumber)
        settings.retentionDays = days;
    return settings;
}
