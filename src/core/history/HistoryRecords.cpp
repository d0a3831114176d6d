/*
 * Turns history values into the text the history keeps and shows: source and state names, a run's
 * usable keywords, and a per-key fingerprint that does not reveal the key.
 */
#include "core/history/HistoryRecords.h"

#include <QCryptographicHash>

QString RunSourceName(RunSource source)
{
    // Every source other than Window is named "cli".
    return source == RunSource::Window ? QStringLiteral("window") : QStringLiteral("cli");
}

QString RunStateName(RunState state)
{
    static const QString names[] = {
        QStringLiteral("running"),  QStringLiteral("completed"), QStringLiteral("stopped"),
        QStringLiteral("declined"), QStringLiteral("failed"),    QStringLiteral("interrupted"),
    };
    // Indexed by the enum's underlying value, so this list must stay in RunState's declared order.
    return names[int(state)];
}

QStringList RunSummary::Keywords() const
{
    QStringList keywords;
    for (const QString& line : keywordLines) {
        const QString keyword = TrimControl(line);
        if (!keyword.isEmpty())
            keywords.append(keyword);
    }
    return keywords;
}

QString KeyFingerprint(const QString& apiKey)
{
    const QByteArray hash = QCryptographicHash::hash(apiKey.toUtf8(), QCryptographicHash::Sha256);
    // The hex form of the 32-byte hash has 64 digits; keeping 16 of them keeps the first 8 bytes.
    return QString::fromLatin1(hash.toHex().left(16));
}
