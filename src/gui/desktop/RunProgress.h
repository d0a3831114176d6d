#pragma once

#include "core/search/SearchRun.h"

#include <QString>
#include <QStringList>

#include <vector>

// A run's progress in the window's status bar, worded as the command line words it.
class RunProgress
{
public:
    // The lines the run goes through; keywords are numbered among the non-blank ones.
    void Start(const QStringList& lines);
    void KeywordStarting(qsizetype lineIndex, const QString& keyword);

    // "Keyword 2 of 4: latte art, 14 rows"; empty before the first keyword.
    QString Text(qsizetype rows) const;
    // How the run ended: "Finished: 4 keywords, 58 rows.", "Stopped after 2 of 4 keywords,
    // 30 rows.", "Ended after a failed request at keyword 2 of 4, 30 rows.", "Ended by an error
    // at keyword 2 of 4, 30 rows."
    QString EndText(RunEnd end, qsizetype rows) const;

private:
    std::vector<int> m_numbers; // each line's keyword number (0 for a blank line)
    int m_count = 0;
    int m_index = 0;
    QString m_keyword;
};
