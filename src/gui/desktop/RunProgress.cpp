/*
 * Numbers a run's keywords among its lines once, at Start. As each keyword begins, it turns the
 * reported line index into status text, and at the end into a closing sentence. Start must come
 * first; Text stays empty until a keyword line starts.
 */
#include "gui/desktop/RunProgress.h"

#include "core/search/KeywordList.h"

namespace {

QString Rows(qsizetype rows)
{
    return rows == 1 ? QStringLiteral("1 row") : QStringLiteral("%1 rows").arg(rows);
}

} // namespace

void RunProgress::Start(const QStringList& lines)
{
    // A line counts only when KeywordOfLine finds a keyword in it. Lines ["coffee", "", "tea"]
    // give numbers [1, 0, 2] and a count of 2.
    m_numbers.assign(size_t(lines.size()), 0);
    m_count = 0;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (!KeywordOfLine(lines[i]).isEmpty())
            m_numbers[size_t(i)] = ++m_count;
    }
    m_index = 0;
    m_keyword.clear();
}

void RunProgress::KeywordStarting(qsizetype lineIndex, const QString& keyword)
{
    // An index outside the lines keeps the previous number but still takes the new keyword. A
    // blank line's index sets 0, which empties Text.
    if (lineIndex >= 0 && size_t(lineIndex) < m_numbers.size())
        m_index = m_numbers[size_t(lineIndex)];
    m_keyword = keyword;
}

QString RunProgress::Text(qsizetype rows) const
{
    if (m_index == 0)
        return QString();
    return QStringLiteral("Keyword %1 of %2: %3, %4")
        .arg(m_index)
        .arg(m_count)
        .arg(m_keyword, Rows(rows));
}

QString RunProgress::EndText(RunEnd end, qsizetype rows) const
{
    switch (end) {
    case RunEnd::Completed:
        return QStringLiteral("Finished: %1 %2, %3.")
            .arg(m_count)
            .arg(m_count == 1 ? QStringLiteral("keyword") : QStringLiteral("keywords"), Rows(rows));
    case RunEnd::Stopped:
        // Reports the number of the keyword last started, not a count of keywords finished.
        return QStringLiteral("Stopped after %1 of %2 keywords, %3.")
            .arg(m_index)
            .arg(m_count)
            .arg(Rows(rows));
    case RunEnd::Declined:
        return QStringLiteral("Ended after a failed request at keyword %1 of %2, %3.")
            .arg(m_index)
            .arg(m_count)
            .arg(Rows(rows));
    case RunEnd::Failed:
        return QStringLiteral("Ended by an error at keyword %1 of %2, %3.")
            .arg(m_index)
            .arg(m_count)
            .arg(Rows(rows));
    }
    return QString();
}
