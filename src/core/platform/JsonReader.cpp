#include "core/platform/JsonReader.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <limits>
#include <string>
#include <vector>

// The store of one document: every value except the root, children of a container side by
// side, and the UTF-8 bytes of every name and scalar text.
class JsonDocumentData : public std::enable_shared_from_this<JsonDocumentData>
{
public:
    std::vector<JsonValue> values;
    std::string text;
};

JsonValue::JsonValue(const JsonValue& other)
    : m_kind(other.m_kind), m_nameOffset(other.m_nameOffset), m_nameLength(other.m_nameLength),
      m_begin(other.m_begin), m_count(other.m_count), m_document(other.m_document),
      m_owner(other.m_owner)
{
    if (!m_owner && m_document)
        m_owner = m_document->shared_from_this();
}

JsonValue& JsonValue::operator=(const JsonValue& other)
{
    if (this != &other)
        *this = JsonValue(other);
    return *this;
}

namespace {

bool SameName(std::string_view utf8, QStringView name)
{
    // Member names are nearly always ASCII: compare unit by unit and convert only otherwise.
    if (static_cast<qsizetype>(utf8.size()) == name.size()) {
        bool ascii = true;
        for (size_t i = 0; i < utf8.size(); ++i) {
            const auto byte = static_cast<unsigned char>(utf8[i]);
            if (byte >= 0x80) {
                ascii = false;
                break;
            }
            if (byte != name[qsizetype(i)].unicode())
                return false;
        }
        if (ascii)
            return true;
    }
    // A UTF-8 text has at least as many bytes as its UTF-16 form has units.
    if (static_cast<qsizetype>(utf8.size()) < name.size())
        return false;
    return QString::fromUtf8(utf8.data(), qsizetype(utf8.size())) == name;
}

// The value of the \u escape at position, or -1 when no whole one stands there.
int EscapedUnit(const QByteArray& text, qsizetype position)
{
    if (position + 6 > text.size() || text[position] != '\\' || text[position + 1] != 'u')
        return -1;
    int unit = 0;
    for (qsizetype i = position + 2; i < position + 6; ++i) {
        const char c = text[i];
        const int digit = c >= '0' && c <= '9'   ? c - '0'
                          : c >= 'a' && c <= 'f' ? c - 'a' + 10
                          : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                 : -1;
        if (digit < 0)
            return -1;
        unit = unit * 16 + digit;
    }
    return unit;
}

// The tokenizer refuses a \u escape of a surrogate without its partner, and with it the rest of
// the text, although JSON allows it. Each such escape is written \ufffd instead (the same
// length, so a real error stays where it was); a text without one is given back as it is.
QByteArray WithLoneSurrogatesReplaced(const QByteArray& bytes)
{
    QByteArray text = bytes;
    qsizetype position = text.indexOf('\\');
    while (position >= 0) {
        const int unit = EscapedUnit(text, position);
        qsizetype next = position + 2; // past a two-character escape such as \\ or \"
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            const int partner = EscapedUnit(text, position + 6);
            if (partner >= 0xDC00 && partner <= 0xDFFF) {
                next = position + 12;
            } else {
                text.replace(position + 2, 4, "fffd", 4);
                next = position + 6;
            }
        } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
            text.replace(position + 2, 4, "fffd", 4);
            next = position + 6;
        } else if (unit >= 0) {
            next = position + 6;
        }
        position = text.indexOf('\\', next);
    }
    return text;
}

} // namespace

const JsonValue* JsonValue::Member(QStringView name) const
{
    if (m_kind != Kind::Object || !m_document)
        return nullptr;
    const JsonValue* child = m_document->values.data() + m_begin;
    const char* text = m_document->text.data();
    for (uint32_t i = 0; i < m_count; ++i, ++child) {
        if (SameName(std::string_view(text + child->m_nameOffset, child->m_nameLength), name))
            return child;
    }
    return nullptr;
}

int JsonValue::Count() const
{
    if (m_kind != Kind::Array)
        return 0;
    return m_count > uint32_t(std::numeric_limits<int>::max()) ? std::numeric_limits<int>::max()
                                                               : int(m_count);
}

const JsonValue* JsonValue::At(int index) const
{
    if (m_kind != Kind::Array || !m_document || index < 0 || uint32_t(index) >= m_count)
        return nullptr;
    return m_document->values.data() + m_begin + uint32_t(index);
}

QString JsonValue::Text() const
{
    switch (m_kind) {
    case Kind::Object:
    case Kind::Array:
        return QString();
    case Kind::Null:
        return QStringLiteral("null");
    case Kind::Boolean:
    case Kind::Number:
    case Kind::String:
        break;
    }
    if (!m_document)
        return m_kind == Kind::Boolean ? QStringLiteral("false") : QString();
    return QString::fromUtf8(m_document->text.data() + m_begin, qsizetype(m_count));
}

QString JsonValue::Name() const
{
    if (!m_document)
        return QString();
    return QString::fromUtf8(m_document->text.data() + m_nameOffset, qsizetype(m_nameLength));
}

// Fills a document from the tokenizer's events without recursion: finished values wait on a
// stack until their container closes, then move side by side into the store.
class JsonDocumentBuilder
{
public:
    using Json = nlohmann::json;

    explicit JsonDocumentBuilder(std::shared_ptr<JsonDocumentData> document)
        : m_document(std::move(document))
    {
    }

    // nlohmann's SAX interface.
    bool null() { return Scalar(JsonValue::Kind::Null, 0, 0); }
    bool boolean(bool value)
    {
        return value ? AddText(JsonValue::Kind::Boolean, "true")
                     : AddText(JsonValue::Kind::Boolean, "false");
    }
    bool number_integer(Json::number_integer_t value)
    {
        // Only a negative token reaches here, so a zero was written "-0".
        if (value == 0)
            return AddText(JsonValue::Kind::Number, "-0");
        return AddNumber(value);
    }
    bool number_unsigned(Json::number_unsigned_t value) { return AddNumber(value); }
    bool number_float(Json::number_float_t, const std::string& token)
    {
        return AddText(JsonValue::Kind::Number, token);
    }
    bool string(std::string& value) { return AddText(JsonValue::Kind::String, value); }
    bool binary(Json::binary_t&) { return Scalar(JsonValue::Kind::Null, 0, 0); }
    bool start_object(std::size_t) { return Open(JsonValue::Kind::Object); }
    bool key(std::string& name)
    {
        m_nameOffset = Append(name);
        m_nameLength = uint32_t(name.size());
        return true;
    }
    bool end_object() { return Close(); }
    bool start_array(std::size_t) { return Open(JsonValue::Kind::Array); }
    bool end_array() { return Close(); }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&)
    {
        m_failed = true;
        return false;
    }

    // Closes whatever is still open (values read so far stay) and gives the root.
    JsonValue Finish()
    {
        while (!m_frames.empty())
            Close();
        JsonValue root;
        if (m_pending.empty()) {
            root.m_kind = JsonValue::Kind::Object;
        } else {
            root = std::move(m_pending.front());
            root.m_nameOffset = 0;
            root.m_nameLength = 0;
        }
        root.m_document = m_document.get();
        root.m_owner = m_document;
        return root;
    }

    bool Failed() const { return m_failed; }

private:
    struct Frame
    {
        JsonValue::Kind kind;
        uint32_t firstPending;
        uint32_t nameOffset;
        uint32_t nameLength;
    };

    uint32_t Append(std::string_view bytes)
    {
        const auto offset = uint32_t(m_document->text.size());
        m_document->text.append(bytes);
        return offset;
    }

    bool AddText(JsonValue::Kind kind, std::string_view text)
    {
        return Scalar(kind, Append(text), uint32_t(text.size()));
    }

    template <typename Integer> bool AddNumber(Integer value)
    {
        char digits[24];
        const auto result = std::to_chars(digits, digits + sizeof digits, value);
        return AddText(JsonValue::Kind::Number, std::string_view(digits, result.ptr - digits));
    }

    bool Scalar(JsonValue::Kind kind, uint32_t begin, uint32_t count)
    {
        JsonValue& value = m_pending.emplace_back();
        value.m_kind = kind;
        value.m_begin = begin;
        value.m_count = count;
        value.m_document = m_document.get();
        TakeName(value);
        return true;
    }

    void TakeName(JsonValue& value)
    {
        value.m_nameOffset = m_nameOffset;
        value.m_nameLength = m_nameLength;
        m_nameOffset = 0;
        m_nameLength = 0;
    }

    bool Open(JsonValue::Kind kind)
    {
        m_frames.push_back({kind, uint32_t(m_pending.size()), m_nameOffset, m_nameLength});
        m_nameOffset = 0;
        m_nameLength = 0;
        return true;
    }

    bool Close()
    {
        const Frame frame = m_frames.back();
        m_frames.pop_back();
        auto& values = m_document->values;
        const auto begin = uint32_t(values.size());
        const auto first = m_pending.begin() + frame.firstPending;
        values.insert(values.end(), std::make_move_iterator(first),
                      std::make_move_iterator(m_pending.end()));
        const auto count = uint32_t(m_pending.end() - first);
        m_pending.erase(first, m_pending.end());
        // A name read without its value (text broken off after it) is dropped here.
        m_nameOffset = frame.nameOffset;
        m_nameLength = frame.nameLength;
        return Scalar(frame.kind, begin, count);
    }

    std::shared_ptr<JsonDocumentData> m_document;
    std::vector<JsonValue> m_pending;
    std::vector<Frame> m_frames;
    uint32_t m_nameOffset = 0;
    uint32_t m_nameLength = 0;
    bool m_failed = false;
};

JsonValue ParseJson(const QByteArray& original, bool* complete)
{
    const QByteArray bytes = WithLoneSurrogatesReplaced(original);
    auto document = std::make_shared<JsonDocumentData>();
    // Offsets into the store are 32-bit; a longer text is read as broken off there.
    const auto size = std::min<qsizetype>(bytes.size(), std::numeric_limits<uint32_t>::max() / 2);
    document->values.reserve(size_t(size / 16));
    // Names and scalar texts never take more bytes than their tokens.
    document->text.reserve(size_t(size));
    JsonDocumentBuilder builder(document);
    bool read = false;
    try {
        const char* begin = bytes.constData();
        read = nlohmann::json::sax_parse(begin, begin + size, &builder);
    } catch (const std::exception&) {
        // The tokenizer reports through parse_error; anything thrown counts as the same.
        read = false;
    }
    // The tokenizer takes a NUL byte for the end of the text; JSON never holds one raw.
    if (complete)
        *complete = read && !builder.Failed() && size == bytes.size() && !bytes.contains('\0');
    return builder.Finish();
}

JsonValue ParseJson(const QByteArray& bytes)
{
    return ParseJson(bytes, nullptr);
}
