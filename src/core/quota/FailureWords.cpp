/*
 * Turns the body of a failed API response into text for the window or the command line.
 * ReasonWords gives a fixed sentence for the error's reason, and FailureExplanation pairs that
 * sentence with the API's own message. The joiners shape that list for a dialog (line breaks) or a
 * terminal (blanks). FailedRequestLine, KeyCheckText and ChannelSizesProblem add the cases with no
 * usable body, where status -1 means no response.
 */
#include "core/quota/FailureWords.h"

#include "core/search/ApiError.h"

QString ReasonWords(const QString& reason, const QDateTime& now, const TimeDisplay& display,
                    FailureReader reader)
{
    // Reasons that ReasonKind maps to Other get no words, and the caller then shows the API's
    // message alone.
    switch (ReasonKind(reason)) {
    case ApiReason::Other:
        return QString();
    case ApiReason::QuotaUsedUp:
        // The reset is the next Pacific midnight after now, shown in the display's zone and short
        // clock format.
        return QStringLiteral("The daily quota for this request type is used up; it resets at %1.")
            .arg(ClockText(QuotaDayAt(now).resetUtc, display));
    case ApiReason::KeyInvalid:
        // Only the key advice differs by reader: each reader is pointed to its own way of changing
        // the key.
        if (reader == FailureReader::CommandLine)
            return QStringLiteral("The API key is not valid: set a valid key with 'korvelo-cli "
                                  "key set' and check it with 'korvelo-cli key check'.");
        return QStringLiteral("The API key is not valid: check it with Set/Change API key.");
    case ApiReason::NotEnabled:
        return QStringLiteral("YouTube Data API v3 is not enabled for this key's project (after "
                              "enabling it, allow a few minutes).");
    case ApiReason::Refused:
        return QStringLiteral("The API refused this request for this key.");
    case ApiReason::Temporary:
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
    // Each part is added only when it is non-empty, so the list holds zero, one or two lines and
    // never a blank one.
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
    // Blanks instead of line breaks keep the explanation on one terminal line.
    return FailureExplanation(body, now, display, FailureReader::CommandLine)
        .join(QLatin1Char(' '));
}

QString FailedRequestLine(const FailedRequest& failure, const QDateTime& now,
                          const TimeDisplay& display)
{
    // A status of -1 means no response arrived at all, so there is no body to explain.
    if (failure.status == -1)
        return QStringLiteral("no response from the API: check the network");
    return FailureLine(failure.body, now, display);
}

QString KeyCheckText(int status, const QByteArray& body, const QDateTime& now,
                     const TimeDisplay& display)
{
    if (status == 200)
        return QStringLiteral("key: ok");
    // Reuses the failed-request wording as a details request; a body with neither reason nor
    // message gives an empty line, and the status fallback below is used.
    const QString line = FailedRequestLine({RequestKind::Details, status, body}, now, display);
    if (!line.isEmpty())
        return line;
    return QStringLiteral("the API answered with status %1").arg(status);
}

QString ChannelSizesProblem(const ChannelsAnswer& answer, const QDateTime& now,
                            const TimeDisplay& display, FailureReader reader)
{
    if (answer.Answered())
        return QString();
    QString why;
    if (answer.status == -1)
        why = QStringLiteral("no response from the API");
    else if (answer.status == 200)
        why = QStringLiteral("the response held no channel list");
    else
        why = QStringLiteral("the API answered with status %1").arg(answer.status);
    // For example, keyword "cats" with status 403 gives "No channel sizes for "cats": the API
    // answered with status 403", followed by ". " and the explanation when the body has one.
    QString line = QStringLiteral("No channel sizes for \"%1\": %2").arg(answer.keyword, why);
    const QStringList explanation = FailureExplanation(answer.body, now, display, reader);
    if (!explanation.isEmpty())
        line += QStringLiteral(". ") + explanation.join(QLatin1Char(' '));
    return line;
}
