#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>

class JsonDocumentData;

// A value of a JSON document. Objects keep their members in document order; lookup finds the
// first member of a name. Scalars keep their text: a string its characters, a number its token
// as written, literals "true", "false", "null".
//
// The values of one document live in one flat store shared by the document's values. The
// pointers that Member and At give stay valid while the value they came from (or a copy of it)
// lives; a copy of any value keeps the whole document alive.
class JsonValue
{
public:
    enum class Kind : uint8_t
    {
        Null,
        Boolean,
        Number,
        String,
        Object,
        Array
    };

    JsonValue() = default;
    JsonValue(const JsonValue& other);
    JsonValue(JsonValue&& other) noexcept = default;
    JsonValue& operator=(const JsonValue& other);
    JsonValue& operator=(JsonValue&& other) noexcept = default;
    ~JsonValue() = default;

    Kind kind() const { return m_kind; }
    bool IsObject() const { return m_kind == Kind::Object; }
    bool IsArray() const { return m_kind == Kind::Array; }

    // The first member of that exact name, or nullptr (also when this is not an object).
    const JsonValue* Member(QStringView name) const;
    // Array elements; 0 for anything that is not an array.
    int Count() const;
    // Element by index, or nullptr when out of range or not an array.
    const JsonValue* At(int index) const;
    // The text of the value: scalars as above; objects and arrays give empty text.
    QString Text() const;
    // The member name under which this value stands in its object; empty elsewhere.
    QString Name() const;

private:
    friend class JsonDocumentBuilder;

    Kind m_kind = Kind::Null;
    // Member name: bytes of the document's text store.
    uint32_t m_nameOffset = 0;
    uint32_t m_nameLength = 0;
    // Containers: first child in the document's value store and the number of children.
    // Scalars: their UTF-8 text in the document's text store.
    uint32_t m_begin = 0;
    uint32_t m_count = 0;
    const JsonDocumentData* m_document = nullptr;
    // Set on values handed out to callers, never on values inside the store.
    std::shared_ptr<const JsonDocumentData> m_owner;
};

// Parses UTF-8 JSON. A text that breaks off or is not JSON keeps every value read before the
// first error (a body that is not JSON at all gives an empty object). A \u escape of a surrogate
// without its partner is valid JSON but no character: it reads as U+FFFD.
JsonValue ParseJson(const QByteArray& bytes);

// As above; complete tells whether the whole text was read without an error.
JsonValue ParseJson(const QByteArray& bytes, bool* complete);
