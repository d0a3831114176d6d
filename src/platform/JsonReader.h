#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <utility>
#include <vector>

// A value of a JSON document. Objects keep their members in document order; lookup finds the
// first member of a name. Scalars keep their text: a string its characters, a number its token
// as written, literals "true", "false", "null".
class JsonValue
{
public:
    enum class Kind { Null, Boolean, Number, String, Object, Array };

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

private:
    friend class JsonDocumentBuilder;
    Kind m_kind = Kind::Null;
    QString m_text;
    std::vector<std::pair<QString, JsonValue>> m_members;
    std::vector<JsonValue> m_elements;
};

// Parses UTF-8 JSON. A text that breaks off or is not JSON keeps every value read before the
// first error (a body that is not JSON at all gives an empty object).
JsonValue ParseJson(const QByteArray& bytes);

// The text read as a 32-bit signed decimal integer (leading blanks and a sign allowed);
// anything else, or a value outside the range, gives 0.
int32_t IntegerOfText(const QString& text);
