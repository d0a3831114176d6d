/*
 * Turns the body of a failed API response into an ApiError: ReadApiError parses the JSON, gathers
 * reason strings from error.errors and then error.details, and keeps the first one ReasonKind
 * tells apart. The message goes through PlainMessageText, which runs a fixed chain. Tags are
 * stripped (WithoutTags, using StartsTag and BreaksLine), then entities are decoded
 * (DecodeEntities, using EntityCharacter). White space is then collapsed and the text is cut to
 * length (Cut), and control characters are escaped last. The helpers keep no state; each reads the
 * text it is given and returns a new string.
 */
#include "core/search/ApiError.h"

#include "core/platform/JsonReader.h"
#include "core/platform/TerminalText.h"

#include <QStringList>

namespace {

// A reason from each element of an array of objects, in order.
QStringList ReasonsOf(const JsonValue* array)
{
    QStringList reasons;
    // A null array (an absent member) gives an empty list, so callers can pass a Member result
    // straight in.
    if (!array)
        return reasons;
    for (int i = 0; i < array->Count(); ++i) {
        // Elements whose reason is missing, is not a string or is empty are skipped, so the list
        // holds only usable reason text.
        const JsonValue* reason = array->At(i)->Member(u"reason");
        if (reason && reason->kind() == JsonValue::Kind::String && !reason->Text().isEmpty())
            reasons.append(reason->Text());
    }
    return reasons;
}

QString StringMember(const JsonValue* object, QStringView name)
{
    // A null object, an absent member or a member of another kind, such as a number, all give an
    // empty string.
    const JsonValue* value = object ? object->Member(name) : nullptr;
    return value && value->kind() == JsonValue::Kind::String ? value->Text() : QString();
}

bool StartsTag(QStringView text, qsizetype at)
{
    // A "<" starts a tag only when a letter, "/", "!" or "?" follows it, so "a < b" and "x<3" keep
    // their "<". A "<" as the last character is never a tag.
    if (at + 1 >= text.size() || text[at] != u'<')
        return false;
    const QChar next = text[at + 1];
    return (next >= u'a' && next <= u'z') || (next >= u'A' && next <= u'Z') || next == u'/' ||
           next == u'!' || next == u'?';
}

// Tags that break a line where they stand; other tags vanish without a trace ("your <a>quota</a>."
// reads "your quota.").
bool BreaksLine(QStringView tag)
{
    // Skipping "<" and an optional "/" gives "p" for both "<p>" and "</p>". The name ends at the
    // first character that is not a letter or digit, so "<br/>" gives "br" and "<div class=x>"
    // gives "div".
    qsizetype begin = 1;
    if (begin < tag.size() && tag[begin] == u'/')
        ++begin;
    qsizetype end = begin;
    while (end < tag.size() && tag[end].isLetterOrNumber())
        ++end;
    const QStringView name = tag.mid(begin, end - begin);
    for (const char16_t* block : {u"br", u"p", u"div", u"li", u"ul", u"ol", u"tr", u"td", u"th",
                                  u"h1", u"h2", u"h3", u"h4", u"h5", u"h6", u"hr", u"table"})
        if (name.compare(QStringView(block), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QString WithoutTags(QStringView text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (StartsTag(text, i)) {
            // Without a closing ">" the "<" is copied as an ordinary character and the scan goes
            // on after it.
            const qsizetype end = text.indexOf(u'>', i);
            if (end >= 0) {
                // A block tag becomes one blank, so "a<br>b" reads "a b" and not "ab";
                // simplified() later folds runs of blanks into one.
                if (BreaksLine(text.mid(i, end - i)))
                    out.append(u' ');
                // Jumps to the ">", and the loop's ++i then steps past it.
                i = end;
                continue;
            }
        }
        out.append(text[i]);
    }
    return out;
}

// The character of an entity's name ("amp", "#39", "#x27"), or -1 when it is none we know.
char32_t EntityCharacter(QStringView name)
{
    if (name.startsWith(u'#')) {
        bool ok = false;
        uint code = 0;
        // "#x27" reads hex digits after the "x" and "#39" reads decimal digits after the "#". A
        // bare "#" or "#x" leaves ok false and gives -1.
        if (name.size() > 2 && (name[1] == u'x' || name[1] == u'X'))
            code = name.mid(2).toUInt(&ok, 16);
        else if (name.size() > 1)
            code = name.mid(1).toUInt(&ok, 10);
        if (!ok)
            return char32_t(-1);
        // What no text may hold becomes the replacement character.
        if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return U'\uFFFD';
        return char32_t(code);
    }
    static const struct
    {
        const char16_t* name;
        char32_t character;
    } named[] = {{u"amp", U'&'},  {u"lt", U'<'},    {u"gt", U'>'},
                 {u"quot", U'"'}, {u"apos", U'\''}, {u"nbsp", U'\u00A0'}};
    // Names match in exact case, so "&AMP;" is unknown and stays as written.
    for (const auto& entry : named)
        if (name == QStringView(entry.name))
            return entry.character;
    return char32_t(-1);
}

QString DecodeEntities(QStringView text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'&') {
            const qsizetype end = text.indexOf(u';', i + 1);
            // Entity names are short; a lone "&" stays.
            if (end > i + 1 && end - i <= 12) {
                const char32_t character = EntityCharacter(text.mid(i + 1, end - i - 1));
                if (character != char32_t(-1)) {
                    // fromUcs4 writes a surrogate pair for a character above U+FFFF, so
                    // "&#x1F600;" becomes two UTF-16 units.
                    out.append(QString::fromUcs4(&character, 1));
                    i = end;
                    continue;
                }
            }
        }
        out.append(text[i]);
    }
    return out;
}

QString Cut(const QString& text, qsizetype length)
{
    if (text.size() <= length)
        return text;
    qsizetype end = length;
    // Never split a surrogate pair.
    if (text[end - 1].isHighSurrogate())
        --end;
    // Trailing blanks left by the cut are trimmed, so the ellipsis (U+2026) follows the last word
    // directly.
    return text.left(end).trimmed() + QChar(0x2026);
}

} // namespace

ApiReason ReasonKind(const QString& reason)
{
    static const struct
    {
        QLatin1String reason;
        ApiReason kind;
    } table[] = {
        {QLatin1String("quotaExceeded"), ApiReason::QuotaUsedUp},
        {QLatin1String("dailyLimitExceeded"), ApiReason::QuotaUsedUp},
        {QLatin1String("keyInvalid"), ApiReason::KeyInvalid},
        {QLatin1String("API_KEY_INVALID"), ApiReason::KeyInvalid},
        {QLatin1String("accessNotConfigured"), ApiReason::NotEnabled},
        {QLatin1String("forbidden"), ApiReason::Refused},
        {QLatin1String("backendError"), ApiReason::Temporary},
    };
    // The comparison is exact and case-sensitive; anything else, including an empty reason, is
    // Other.
    for (const auto& entry : table)
        if (reason == entry.reason)
            return entry.kind;
    return ApiReason::Other;
}

ApiError ReadApiError(const QByteArray& body)
{
    ApiError result;
    const JsonValue document = ParseJson(body);
    const JsonValue* error = document.Member(u"error");
    // Without an "error" object, both fields of the result stay empty.
    if (!error || !error->IsObject())
        return result;

    const JsonValue* errors = error->Member(u"errors");
    // Reasons from errors come before those from details, so a known reason in errors wins over
    // one in details.
    QStringList reasons = ReasonsOf(errors);
    reasons.append(ReasonsOf(error->Member(u"details")));
    // The first known reason wins, so ["x", "quotaExceeded"] gives "quotaExceeded". When none is
    // known, ["x", "y"] gives "x".
    for (const QString& reason : reasons) {
        if (ReasonKind(reason) != ApiReason::Other) {
            result.reason = reason;
            break;
        }
    }
    if (result.reason.isEmpty() && !reasons.isEmpty())
        result.reason = reasons.first();

    QString message = StringMember(error, u"message");
    // Only when error.message is empty or absent does the first errors element's message stand in.
    if (message.isEmpty() && errors)
        message = StringMember(errors->At(0), u"message");
    result.message = PlainMessageText(message);
    return result;
}

QString PlainMessageText(const QString& markup)
{
    // Decoded after the tags are gone, so an encoded "<" never starts a tag.
    const QString plain = DecodeEntities(WithoutTags(markup)).simplified();
    // The length limit counts characters before escaping.
    return EscapeControlCharacters(Cut(plain, MaxApiMessageLength));
}
