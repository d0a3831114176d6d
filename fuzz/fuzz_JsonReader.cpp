// Feeds arbitrary bytes to the JSON reader. Beyond "no crash": the reader reads a text in full
// exactly when the tokenizer accepts it (once the surrogate escapes without a partner that the
// tokenizer refuses are written as U+FFFD), and then holds the same arrays, names and strings.

#include "core/NumberText.h"
#include "core/platform/JsonReader.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

// Walks both trees side by side without recursion.
void Compare(const nlohmann::json& expected, const JsonValue& root)
{
    std::vector<std::pair<const nlohmann::json*, const JsonValue*>> pending{{&expected, &root}};
    while (!pending.empty()) {
        const auto [json, value] = pending.back();
        pending.pop_back();
        switch (json->type()) {
        case nlohmann::json::value_t::object:
            Check(value->IsObject());
            // Of duplicate names the tokenizer's tree keeps the last, ours the first: only the
            // names are compared.
            for (const auto& [name, member] : json->items())
                Check(value->Member(QString::fromStdString(name)) != nullptr);
            break;
        case nlohmann::json::value_t::array:
            Check(value->IsArray());
            Check(value->Count() == int(json->size()));
            for (int i = 0; i < value->Count(); ++i)
                pending.emplace_back(&(*json)[size_t(i)], value->At(i));
            break;
        case nlohmann::json::value_t::string:
            Check(value->kind() == JsonValue::Kind::String);
            Check(value->Text() == QString::fromStdString(json->get<std::string>()));
            break;
        case nlohmann::json::value_t::boolean:
            Check(value->Text() == QLatin1String(json->get<bool>() ? "true" : "false"));
            break;
        case nlohmann::json::value_t::null:
            Check(value->kind() == JsonValue::Kind::Null);
            break;
        default:
            Check(value->kind() == JsonValue::Kind::Number);
            Check(!value->Text().isEmpty());
            break;
        }
    }
}

bool IsHex(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Whether a \u escape of a surrogate in the range from..to starts at position.
bool SurrogateEscapeAt(const std::string& text, long position, char from, char to)
{
    if (position < 0 || size_t(position) + 6 > text.size() || text[size_t(position)] != '\\' ||
        text[size_t(position) + 1] != 'u' || (text[size_t(position) + 2] | 0x20) != 'd')
        return false;
    const char third = char(text[size_t(position) + 3] | 0x20);
    return third >= from && third <= to && IsHex(text[size_t(position) + 4]) &&
           IsHex(text[size_t(position) + 5]);
}

// The reader takes a surrogate escape without its partner for U+FFFD, where the tokenizer stops.
// Where the tokenizer's error names such an escape, writes it \ufffd; false for any other error.
// The escape is found from the error's position alone (the tokenizer has read the escape of a
// low surrogate, or the high one and one, two or six characters after it).
bool ReplaceRefusedSurrogate(std::string& text, const nlohmann::json::parse_error& error)
{
    const std::string what = error.what();
    const auto end = long(error.byte);
    long start = -1;
    if (what.find("must follow U+D800..U+DBFF") != std::string::npos) {
        if (SurrogateEscapeAt(text, end - 6, 'c', 'f'))
            start = end - 6;
    } else if (what.find("must be followed by U+DC00..U+DFFF") != std::string::npos) {
        for (const long back : {12L, 8L, 7L}) {
            if (SurrogateEscapeAt(text, end - back, '8', 'b')) {
                start = end - back;
                break;
            }
        }
    }
    if (start < 0)
        return false;
    text.replace(size_t(start) + 2, 4, "fffd");
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    bool complete = false;
    const JsonValue root = ParseJson(bytes, &complete);

    // Every value's text, and the integer and count of each.
    std::vector<const JsonValue*> pending{&root};
    while (!pending.empty()) {
        const JsonValue* value = pending.back();
        pending.pop_back();
        const QString text = value->Text();
        (void)IntegerOfText(text);
        (void)CountOfText(text);
        (void)value->Member(u"items");
        for (int i = 0; i < value->Count(); ++i)
            pending.push_back(value->At(i));
    }

    const bool holdsNul = bytes.contains('\0');
    std::string text(reinterpret_cast<const char*>(data), size);
    if (nlohmann::json::accept(text)) {
        Check(complete == !holdsNul);
        if (complete)
            Compare(nlohmann::json::parse(text), root);
        return 0;
    }
    // Refused: read in full only when replacing the surrogates the tokenizer refuses, one by one,
    // makes a text it takes, and then with that text's values.
    for (size_t replaced = 0; replaced <= size / 6; ++replaced) {
        try {
            const nlohmann::json expected = nlohmann::json::parse(text);
            Check(complete == !holdsNul);
            if (complete)
                Compare(expected, root);
            return 0;
        } catch (const nlohmann::json::parse_error& error) {
            if (!ReplaceRefusedSurrogate(text, error))
                break;
        } catch (const nlohmann::json::exception&) {
            break; // a number beyond a double, for one
        }
    }
    Check(!complete);
    return 0;
}
