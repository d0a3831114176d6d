#include "quota/FailureWords.h"

#include "quota/ApiError.h"

namespace {

enum class Words
{
    None,
    QuotaUsedUp,
    KeyInvalid,
    NotEnabled,
    Refused,
    Temporary
};

Words WordsFor(const QString& reason)
{
    static const struct
    {
        QLatin1String reason;
        Words words;
    } table[] = {
        {QLatin1String("quotaExceeded"), Words::QuotaUsedUp},
        {QLatin1String("dailyLimitExceeded"), Words::QuotaUsedUp},
        {QLatin1String("keyInvalid"), Words::KeyInvalid},
        {QLatin1String("API_KEY_INVALID"), Words::KeyInvalid},
        {QLatin1String("accessNotConfigured"), Words::NotEnabled},
        {QLatin1String("forbidden"), Words::Refused},
        {QLatin1String("backendError"), Words::Temporary},
    };
    for (const auto& entry : table)
        if (reason == entry.reason)
            return entry.words;
    return Words::None;
}

} // namespace

bool ReasonHasWords(const QString& reason)
{
    return WordsFor(reason) != Words::None;
}

QString ReasonWords(const QString& reason, const QDateTime& now, const TimeDisplay& display,
                    FailureReader reader)
{
    switch (WordsFor(reason)) {
    case Words::None:
        return QString();
    case Words::QuotaUsedUp:
        return QStringLiteral("The daily quota for this request type is used up; it resets at %1.")
            .arg(ClockText(QuotaDayAt(now).resetUtc, display));
    case Words::KeyInvalid:
        if (reader == FailureReader::CommandLine)
            return QStringLiteral("The API key is not valid: set a valid key with 'korvelo-cli "
                                  "key set' and check it with 'korvelo-cli key check'.");
        return QStringLiteral("The API key is not valid: check it with Set/Change API key.");
    case Words::NotEnabled:
        return QStringLiteral("YouTube Data API v3 is not enabled for this key's project (after "
                              "enabling it, allow a few minutes).");
    case Words::Refused:
        return QStringLiteral("The API refused this request for this key.");
    case Words::Temporary:
        return QStringLiteral("A temporary fault at the API; trying again later usually works.");
    }
    return QString();
}

QStringList FailureExplanation(const QByteArray& body, const QDateTime& now,
                               const TimeDisplay& display, FailureReader reader)
{
    const ApiError error = ReadApiError(body);
    QStringList lines;
    const QString words = ReasonWords(error.reason, now, display, reader);
    if (!words.isEmpty())
        lines.append(words);
    if (!error.message.isEmpty())
        lines.append(error.message);
    return lines;
}

QString FailureInformativeText(const QByteArray& body, const QDateTime& now,
                               const TimeDisplay& display)
{
    return FailureExplanation(body, now, display, FailureReader::Window).join(QLatin1Char('\n'));
}

QString FailureLine(const QByteArray& body, const QDateTime& now, const TimeDisplay& display)
{
    return FailureExplanation(body, now, display, FailureReader::CommandLine)
        .join(QLatin1Char(' '));
}

QString KeyCheckText(int status, const QByteArray& body, const QDateTime& now,
                     const TimeDisplay& display)
{
    if (status == 200)
        return QStringLiteral("key: ok");
    if (status == -1)
        return QStringLiteral("no response from the API: check the network");
    const QString line = FailureLine(body, now, display);
    if (!line.isEmpty())
        return line;
    return QStringLiteral("the API answered with status %1").arg(status);
}
