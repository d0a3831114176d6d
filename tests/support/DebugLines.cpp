#include "DebugLines.h"

#include <QtGlobal>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace {

QList<DebugLine> g_lines;
bool g_collecting = false;

void Collect(QtMsgType, const QMessageLogContext& context, const QString& message)
{
    if (g_collecting)
        g_lines.append({QString::fromLatin1(context.category), message});
}

#ifdef Q_OS_WIN
// OutputDebugString raises an exception that a debugger would take; a vectored handler sees it
// first. The wide form carries the text as given; the narrow one comes after it (or alone, on
// systems that convert first), so it is kept only when no wide one came.
bool g_wideSeen = false;

LONG CALLBACK CollectDebugString(EXCEPTION_POINTERS* pointers)
{
    const EXCEPTION_RECORD& record = *pointers->ExceptionRecord;
    if (!g_collecting || record.NumberParameters < 2)
        return EXCEPTION_CONTINUE_SEARCH;
    const auto length = qsizetype(record.ExceptionInformation[0]);
    QString text;
    if (record.ExceptionCode == DBG_PRINTEXCEPTION_WIDE_C) {
        text = QString::fromWCharArray(
            reinterpret_cast<const wchar_t*>(record.ExceptionInformation[1]), length);
        g_wideSeen = true;
    } else if (record.ExceptionCode == DBG_PRINTEXCEPTION_C && !g_wideSeen) {
        text = QString::fromLocal8Bit(reinterpret_cast<const char*>(record.ExceptionInformation[1]),
                                      length);
    } else {
        return EXCEPTION_CONTINUE_SEARCH;
    }
    while (text.endsWith(u'\0'))
        text.chop(1);
    if (text.endsWith(u'\n'))
        text.chop(1);
    g_lines.append({QStringLiteral("korvelo.debug"), text}); // the only lines sent this way
    return EXCEPTION_CONTINUE_SEARCH;
}
#endif

} // namespace

void StartCollectingDebugLines()
{
#ifdef Q_OS_WIN
    static void* const handler = AddVectoredExceptionHandler(1, CollectDebugString);
    Q_UNUSED(handler);
    g_wideSeen = false;
#endif
    g_lines.clear();
    g_collecting = true;
    qInstallMessageHandler(Collect);
}

void StopCollectingDebugLines()
{
    g_collecting = false;
    qInstallMessageHandler(nullptr);
}

const QList<DebugLine>& CollectedDebugLines()
{
    return g_lines;
}
