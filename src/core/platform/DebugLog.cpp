#include "core/platform/DebugLog.h"

#include "core/platform/LocaleFacts.h"
#include "core/platform/TerminalText.h"

#include <QDateTime>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace {

// Debug messages are off unless the logging rules switch them on. Defined by hand rather than
// with Q_LOGGING_CATEGORY, whose object is const: DebugLogEnabled may switch it on.
QLoggingCategory& KorveloDebugCategory()
{
    static QLoggingCategory category("korvelo.debug", QtInfoMsg);
    return category;
}

} // namespace

const QLoggingCategory& lcKorveloDebug()
{
    return KorveloDebugCategory();
}

// Qt reads the rule "korvelo.debug=true" as the debug messages of a category "korvelo"; that
// spelling switches the lines on as well.
Q_LOGGING_CATEGORY(lcKorvelo, "korvelo", QtInfoMsg)

bool DebugLogEnabled()
{
    QLoggingCategory& category = KorveloDebugCategory();
    if (category.isDebugEnabled())
        return true;
    if (!lcKorvelo().isDebugEnabled())
        return false;
    // Holds until the rules change; then both categories are set anew from them.
    category.setEnabled(QtDebugMsg, true);
    return true;
}

void DebugLog(const QString& message)
{
    if (!DebugLogEnabled())
        return;
    const QDateTime now = QDateTime::currentDateTime();
    const QDate date = now.date();
    const QTime time = now.time();
    const QString separator = TimeSeparator();
    const auto two = [](int number) { return QString::number(number).rightJustified(2, u'0'); };
    const QString line = u'[' + two(date.year() % 100) + u'-' + two(date.month()) + u'-' +
                         two(date.day()) + u' ' + two(time.hour()) + separator +
                         two(time.minute()) + separator + two(time.second()) +
                         QStringLiteral("] ") + EscapeControlCharacters(message);
#ifdef Q_OS_WIN
    // The debugger's channel, which a debugger or a debug-output viewer shows.
    OutputDebugStringW(reinterpret_cast<const wchar_t*>((line + u'\n').utf16()));
#else
    // The lines go to standard error, often a terminal; messages carry cell texts.
    qCDebug(lcKorveloDebug).noquote() << line;
#endif
}
