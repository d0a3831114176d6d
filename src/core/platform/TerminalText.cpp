#include "core/platform/TerminalText.h"

namespace {

bool IsControl(char16_t c)
{
    return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

// The embeddings, overrides and isolates that reorder the text after them on the line.
bool IsBidiControl(char16_t c)
{
    return (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

} // namespace

QString EscapeControlCharacters(QStringView text)
{
    static const char16_t hex[] = u"0123456789abcdef";
    QString result;
    result.reserve(text.size());
    for (const QChar c : text) {
        const char16_t code = c.unicode();
        if (IsControl(code)) {
            result.append(u"\\x");
        } else if (IsBidiControl(code)) {
            result.append(u"\\u");
            result.append(QChar(hex[code >> 12]));
            result.append(QChar(hex[(code >> 8) & 0x0F]));
        } else {
            result.append(c);
            continue;
        }
        // Both escapes end in these two low hex digits: U+202E has "20" written above and gets
        // "2e" here, while ESC gets only "1b".
        result.append(QChar(hex[(code >> 4) & 0x0F]));
        result.append(QChar(hex[code & 0x0F]));
    }
    return result;
}
