#include "engine/JsonText.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include <rapidjson/memorystream.h>
#include <rapidjson/reader.h>

namespace clearlot {

namespace {

using Json = nlohmann::json;

const std::string kNestingWhat = "nested more than " + std::to_string(kMaxJsonDepth) + " deep";

// A JSON number exactly as written, in the kinds the general reader gives:
// integers that fit, negative ones signed, the others unsigned; anything with
// a fraction, an exponent or too many digits a double. False for a number
// beyond a double, which the general reader refuses with its own error.
// std::from_chars rounds correctly for every spelling (zeros with huge
// exponents or long tails included), where the reader's own conversion does not.
bool ReadNumber(const char* s, std::size_t n, Json& out) {
    const char* end = s + n;
    bool integer =
        std::memchr(s, '.', n) == nullptr && std::memchr(s, 'e', n) == nullptr && std::memchr(s, 'E', n) == nullptr;
    if (integer) {
        if (*s == '-') {
            std::int64_t i = 0;
            auto r = std::from_chars(s, end, i);
            if (r.ec == std::errc() && r.ptr == end) return out = i, true;
        } else {
            std::uint64_t u = 0;
            auto r = std::from_chars(s, end, u);
            if (r.ec == std::errc() && r.ptr == end) return out = u, true;
        }
    }
    double d = 0;
#if defined(__EMSCRIPTEN__)
    // The browser build's C++ library has no from_chars for doubles; its C
    // library's strtod rounds correctly as well (and no locale is ever set).
    const std::string text(s, n);
    char* stop = nullptr;
    d = std::strtod(text.c_str(), &stop);
    if (stop != text.c_str() + n || !std::isfinite(d)) return false;
#else
    auto r = std::from_chars(s, end, d);
    if (r.ec == std::errc::result_out_of_range) {
        // Past the range either way: below the least double it is a zero (or
        // the nearest subnormal), above the greatest it is refused.
        d = std::strtod(std::string(s, n).c_str(), nullptr);
        if (!std::isfinite(d)) return false;
    } else if (r.ec != std::errc() || r.ptr != end) {
        return false;
    }
#endif
    out = d;
    return true;
}

// Builds the document from the reader's events, without recursion: the
// reader runs in its iterative mode, and the containers still open are a
// list here.
class DocumentBuilder : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, DocumentBuilder> {
public:
    Json root;
    bool tooDeep = false;

    bool Null() { return Put(nullptr); }
    bool Bool(bool b) { return Put(b); }
    bool RawNumber(const char* s, rapidjson::SizeType length, bool) {
        Json number;
        if (!ReadNumber(s, length, number)) return false;
        return Put(std::move(number));
    }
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
        if (open_.size() >= kMaxJsonDepth) return tooDeep = true, false;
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

JsonNestingError::JsonNestingError() : exception(0, kNestingWhat.c_str()) {}

Json ParseJsonTextGeneral(const std::string& text) {
    // The general reader keeps its open containers in a list too; the
    // callback stops it before a document grows too deep for anything that walks it.
    return Json::parse(text, [](int depth, Json::parse_event_t event, Json&) {
        if ((event == Json::parse_event_t::object_start || event == Json::parse_event_t::array_start) &&
            static_cast<std::size_t>(depth) >= kMaxJsonDepth)
            throw JsonNestingError();
        return true;
    });
}

Json ParseJsonText(const std::string& text) {
    // The fast reader takes a NUL byte for the end of the text; the general
    // one rejects it, and tells where, as it does for anything the fast one refuses.
    if (std::memchr(text.data(), '\0', text.size()) == nullptr && !HasLowSurrogateEscape(text)) {
        rapidjson::MemoryStream stream(text.data(), text.size());
        rapidjson::Reader reader;
        DocumentBuilder builder;
        constexpr unsigned kFlags = rapidjson::kParseIterativeFlag | rapidjson::kParseNumbersAsStringsFlag |
                                    rapidjson::kParseValidateEncodingFlag;
        if (reader.Parse<kFlags>(stream, builder)) return std::move(builder.root);
        if (builder.tooDeep) throw JsonNestingError();
    }
    return ParseJsonTextGeneral(text);
}

std::string JsonErrorReason(const std::exception& e) {
    if (auto* parse = dynamic_cast<const Json::parse_error*>(&e))
        return "not valid JSON (byte " + std::to_string(parse->byte) + ")";
    if (dynamic_cast<const JsonNestingError*>(&e)) return "not valid JSON (" + kNestingWhat + ")";
    // The general reader's only other complaint: a number beyond the range of a double.
    return "not valid JSON (a number out of range)";
}

}  // namespace clearlot
