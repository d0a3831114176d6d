#pragma once

// The history's user settings, in QSettings("Pelmont", "Korvelo"), group "History":
//   Enabled        the window keeps its runs in the history (true by default; korvelo-cli has
//                  --no-history instead)
//   RetentionDays  what is older is deleted when a program opens the history (30 by default;
//                  0 or less keeps everything)
struct HistorySettings
{
    bool windowEnabled = true;
    int retentionDays = 30;
};

HistorySettings LoadHistorySettings();
