// Feeds arbitrary bytes to the JSON reader. Beyond "no crash": the reader reads a text in full
// exactly when the tokenizer accepts it, and then holds the same arrays, names and strings.

#include "core/NumberText.h"
#include "core/platform/JsonReader.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <cstdlib>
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

    const bool accepted = nlohmann::json::accept(data, data + size);
    const bool holdsNul = bytes.contains('\0');
    Check(complete == (accepted && !holdsNul));
    if (complete)
        Compare(nlohmann::json::parse(data, data + size), root);
    return 0;
}
