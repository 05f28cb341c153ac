#include "engine/JsonText.h"

#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include <rapidjson/memorystream.h>
#include <rapidjson/reader.h>

namespace clearlot {

namespace {

using Json = nlohmann::json;

// Builds the document from the reader's events, with the number kinds the
// general reader gives: negative integers signed, the others unsigned, and
// anything with a fraction, an exponent or too many digits a double.
class DocumentBuilder : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, DocumentBuilder> {
public:
    Json root;

    bool Null() { return Put(nullptr); }
    bool Bool(bool b) { return Put(b); }
    bool Int(int i) { return Put(static_cast<std::int64_t>(i)); }
    bool Uint(unsigned u) { return Put(static_cast<std::uint64_t>(u)); }
    bool Int64(std::int64_t i) { return Put(i); }
    bool Uint64(std::uint64_t u) { return Put(u); }
    bool Double(double d) { return Put(d); }
    bool String(const char* s, rapidjson::SizeType length, bool) { return Put(std::string(s, length)); }
    bool Key(const char* s, rapidjson::SizeType length, bool) {
        key_.assign(s, length);
        return true;
    }
    bool StartObject() { return Open(Json::object()); }
    bool EndObject(rapidjson::SizeType) { return Close(); }
    bool StartArray() { return Open(Json::array()); }
    bool EndArray(rapidjson::SizeType) { return Close(); }

private:
    // Where the next value goes. Only the innermost open container grows, so
    // the pointers to those around it stay valid.
    template <typename Value>
    Json& Place(Value&& v) {
        if (open_.empty()) return root = Json(std::forward<Value>(v));
        Json& top = *open_.back();
        if (top.is_array()) {
            top.emplace_back(std::forward<Value>(v));
            return top.back();
        }
        // A repeated key keeps the later value, as the general reader does.
        return top[key_] = Json(std::forward<Value>(v));
    }
    template <typename Value>
    bool Put(Value&& v) {
        Place(std::forward<Value>(v));
        return true;
    }
    bool Open(Json container) {
        open_.push_back(&Place(std::move(container)));
        return true;
    }
    bool Close() {
        open_.pop_back();
        return true;
    }

    std::vector<Json*> open_;
    std::string key_;
};

// A "\uDC00".."\uDFFF" escape: the fast reader lets one stand alone, where the
// general one requires it to follow a high surrogate. Texts with one are rare
// and go to the general reader whole.
bool HasLowSurrogateEscape(const std::string& text) {
    for (std::size_t at = text.find("\\u"); at != std::string::npos; at = text.find("\\u", at + 2)) {
        if (at + 3 >= text.size()) break;
        char a = text[at + 2], b = text[at + 3];
        if ((a == 'd' || a == 'D') && ((b >= 'c' && b <= 'f') || (b >= 'C' && b <= 'F'))) return true;
    }
    return false;
}

}  // namespace

Json ParseJsonText(const std::string& text) {
    // The fast reader takes a NUL byte for the end of the text; the general
    // one rejects it, and tells where, as it does for anything the fast one refuses.
    if (std::memchr(text.data(), '\0', text.size()) == nullptr && !HasLowSurrogateEscape(text)) {
        rapidjson::MemoryStream stream(text.data(), text.size());
        rapidjson::Reader reader;
        DocumentBuilder builder;
        constexpr unsigned kFlags = rapidjson::kParseFullPrecisionFlag | rapidjson::kParseValidateEncodingFlag;
        if (reader.Parse<kFlags>(stream, builder)) return std::move(builder.root);
    }
    return Json::parse(text);
}

}  // namespace clearlot
