#include "platform/TerminalText.h"

namespace {

bool IsControl(char16_t c)
{
    return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

} // namespace

QString EscapeControlCharacters(QStringView text)
{
    static const char16_t hex[] = u"0123456789abcdef";
    QString result;
    result.reserve(text.size());
    for (const QChar c : text) {
        const char16_t code = c.unicode();
        if (!IsControl(code)) {
            result.append(c);
            continue;
        }
        result.append(u"\\x");
        result.append(QChar(hex[code >> 4]));
        result.append(QChar(hex[code & 0x0F]));
    }
    return result;
}
