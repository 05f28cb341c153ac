#include "engine/Prefs.h"

#include <climits>
#include <cstdint>
#include <optional>
#include <utility>

#include <nlohmann/json.hpp>

#include "engine/Log.h"
#include "platform/Backends.h"

// Stored form, one line of JSON with its keys sorted:
//   {"check":"<16 hex digits>","format":1,"ints":{...},"strings":{...}}
// "check" is a 64-bit FNV-1a hash of the same document without "check",
// dumped compactly. A file that parses but was edited, or that an unlucky
// backend cut short at a point where it still happens to be valid JSON, fails
// the check and is treated like any other unreadable file.

namespace clearlot {
namespace {

constexpr int kFormat = 1;
constexpr const char* kReplacement = "\xEF\xBF\xBD";  // U+FFFD

// Length of the well-formed UTF-8 sequence starting at s[i], or 0 when the
// bytes there are not one (overlong forms, surrogates and code points past
// U+10FFFF included).
std::size_t Utf8SequenceLength(const std::string& s, std::size_t i) {
    auto byte = [&](std::size_t k) -> unsigned { return k < s.size() ? static_cast<unsigned char>(s[k]) : 0x100u; };
    auto cont = [&](std::size_t k, unsigned lo = 0x80, unsigned hi = 0xBF) {
        unsigned b = byte(k);
        return b >= lo && b <= hi;
    };
    unsigned b0 = byte(i);
    if (b0 < 0x80) return 1;
    if (b0 >= 0xC2 && b0 <= 0xDF) return cont(i + 1) ? 2 : 0;
    if (b0 >= 0xE0 && b0 <= 0xEF) {
        unsigned lo = b0 == 0xE0 ? 0xA0 : 0x80;
        unsigned hi = b0 == 0xED ? 0x9F : 0xBF;
        return cont(i + 1, lo, hi) && cont(i + 2) ? 3 : 0;
    }
    if (b0 >= 0xF0 && b0 <= 0xF4) {
        unsigned lo = b0 == 0xF0 ? 0x90 : 0x80;
        unsigned hi = b0 == 0xF4 ? 0x8F : 0xBF;
        return cont(i + 1, lo, hi) && cont(i + 2) && cont(i + 3) ? 4 : 0;
    }
    return 0;
}

bool IsValidUtf8(const std::string& s) {
    for (std::size_t i = 0; i < s.size();) {
        std::size_t n = Utf8SequenceLength(s, i);
        if (n == 0) return false;
        i += n;
    }
    return true;
}

// The JSON writer cannot store invalid UTF-8 as it is, so such text is
// repaired before it enters the store; otherwise the value in memory and the
// value read back after a restart would differ.
std::string RepairUtf8(const std::string& s) {
    std::string out;
    out.reserve(s.size() + 8);
    for (std::size_t i = 0; i < s.size();) {
        std::size_t n = Utf8SequenceLength(s, i);
        if (n == 0) {
            out += kReplacement;
            i += 1;
        } else {
            out.append(s, i, n);
            i += n;
        }
    }
    return out;
}

// Gives `s` itself when it is already valid, so the common lookup copies nothing.
const std::string& Clean(const std::string& s, std::string& scratch) {
    if (IsValidUtf8(s)) return s;
    scratch = RepairUtf8(s);
    return scratch;
}

std::string CheckOf(const std::string& text) {
    std::uint64_t h = 1469598103934665603ull;
    for (unsigned char c : text) {
        h ^= c;
        h *= 1099511628211ull;
    }
    static const char* digits = "0123456789abcdef";
    std::string hex(16, '0');
    for (int i = 15; i >= 0; --i) {
        hex[static_cast<std::size_t>(i)] = digits[h & 0xF];
        h >>= 4;
    }
    return hex;
}

nlohmann::json Body(const std::map<std::string, int>& ints, const std::map<std::string, std::string>& strings) {
    nlohmann::json body = nlohmann::json::object();
    body["format"] = kFormat;
    body["ints"] = nlohmann::json::object();
    for (const auto& [k, v] : ints) body["ints"][k] = v;
    body["strings"] = nlohmann::json::object();
    for (const auto& [k, v] : strings) body["strings"][k] = v;
    return body;
}

std::optional<int> AsInt(const nlohmann::json& v) {
    if (v.is_number_unsigned()) {
        auto u = v.get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(INT_MAX)) return std::nullopt;
        return static_cast<int>(u);
    }
    if (v.is_number_integer()) {
        auto i = v.get<std::int64_t>();
        if (i < INT_MIN || i > INT_MAX) return std::nullopt;
        return static_cast<int>(i);
    }
    return std::nullopt;
}

}  // namespace

bool Prefs::Attach(IPrefsBackend* backend, Log* log) {
    backend_ = backend;
    log_ = log;
    ints_.clear();
    strings_.clear();
    dirty_ = false;
    writeFailing_ = false;
    setAsidePending_ = false;
    if (!backend_) return true;

    std::optional<std::string> stored = backend_->Load();
    if (std::string note = backend_->TakeLoadNote(); !note.empty() && log_) log_->Warning(note);
    if (!stored) return true;
    if (Parse(*stored, ints_, strings_)) return true;

    if (suspended_) setAsidePending_ = true;
    else SetAsideUnreadable();
    return false;
}

void Prefs::SetWritesSuspended(bool suspended) {
    suspended_ = suspended;
    if (!suspended_ && setAsidePending_) SetAsideUnreadable();
}

void Prefs::SetAsideUnreadable() {
    setAsidePending_ = false;
    if (!backend_) return;
    std::string keptAs = backend_->SetAside();
    if (!log_) return;
    if (keptAs.empty()) {
        std::string why = backend_->lastError();
        log_->Error("Preferences were unreadable and could not be set aside" + (why.empty() ? "" : " (" + why + ")") +
                    "; starting from defaults, and the next save replaces them");
    } else {
        log_->Warning("Preferences were unreadable and were kept as " + keptAs + "; starting from defaults");
    }
}

int Prefs::GetInt(const std::string& key, int defaultValue) const {
    std::string scratch;
    auto it = ints_.find(Clean(key, scratch));
    return it == ints_.end() ? defaultValue : it->second;
}

void Prefs::SetInt(const std::string& rawKey, int value) {
    std::string scratch;
    const std::string& key = Clean(rawKey, scratch);
    auto it = ints_.find(key);
    if (it != ints_.end()) {
        if (it->second == value) return;
        it->second = value;
    } else {
        strings_.erase(key);
        ints_.emplace(key, value);
    }
    dirty_ = true;
}

std::string Prefs::GetString(const std::string& key, const std::string& defaultValue) const {
    std::string scratch;
    auto it = strings_.find(Clean(key, scratch));
    return it == strings_.end() ? defaultValue : it->second;
}

void Prefs::SetString(const std::string& rawKey, const std::string& rawValue) {
    std::string keyScratch, valueScratch;
    const std::string& key = Clean(rawKey, keyScratch);
    const std::string& value = Clean(rawValue, valueScratch);
    auto it = strings_.find(key);
    if (it != strings_.end()) {
        if (it->second == value) return;
        it->second = value;
    } else {
        ints_.erase(key);
        strings_.emplace(key, value);
    }
    dirty_ = true;
}

bool Prefs::HasKey(const std::string& key) const {
    std::string scratch;
    const std::string& k = Clean(key, scratch);
    return ints_.count(k) != 0 || strings_.count(k) != 0;
}

void Prefs::DeleteKey(const std::string& key) {
    std::string scratch;
    const std::string& k = Clean(key, scratch);
    if (ints_.erase(k) + strings_.erase(k) != 0) dirty_ = true;
}

void Prefs::DeleteAll() {
    if (ints_.empty() && strings_.empty()) return;
    ints_.clear();
    strings_.clear();
    dirty_ = true;
}

void Prefs::Save() {
    if (!dirty_ || suspended_ || !backend_) return;
    if (backend_->Store(Serialize())) {
        dirty_ = false;
        if (writeFailing_ && log_) log_->Info("Preferences are being written again");
        writeFailing_ = false;
        return;
    }
    if (!writeFailing_ && log_) {
        std::string why = backend_->lastError();
        log_->Error("Preferences could not be written" + (why.empty() ? "" : " (" + why + ")") +
                    "; the changes are kept and the write is retried");
    }
    writeFailing_ = true;
}

std::string Prefs::Serialize() const {
    nlohmann::json doc = Body(ints_, strings_);
    // Everything in the store is valid UTF-8 (see RepairUtf8), so the strict
    // writer never meets a byte it would refuse.
    doc["check"] = CheckOf(doc.dump());
    return doc.dump();
}

bool Prefs::Parse(const std::string& bytes, std::map<std::string, int>& ints,
                  std::map<std::string, std::string>& strings) {
    try {
        nlohmann::json doc = nlohmann::json::parse(bytes, nullptr, /*allow_exceptions=*/false);
        if (doc.is_discarded() || !doc.is_object() || doc.size() != 4) return false;

        auto format = doc.find("format");
        auto intsIt = doc.find("ints");
        auto stringsIt = doc.find("strings");
        auto check = doc.find("check");
        if (format == doc.end() || intsIt == doc.end() || stringsIt == doc.end() || check == doc.end()) return false;
        if (AsInt(*format) != kFormat) return false;
        if (!intsIt->is_object() || !stringsIt->is_object() || !check->is_string()) return false;

        std::map<std::string, int> readInts;
        for (auto it = intsIt->begin(); it != intsIt->end(); ++it) {
            std::optional<int> v = AsInt(it.value());
            if (!v) return false;
            readInts.emplace(it.key(), *v);
        }
        std::map<std::string, std::string> readStrings;
        for (auto it = stringsIt->begin(); it != stringsIt->end(); ++it) {
            if (!it.value().is_string() || readInts.count(it.key())) return false;
            readStrings.emplace(it.key(), it.value().get<std::string>());
        }
        // Recomputed from what was read, so reordered or re-spaced text still
        // passes while any change of content does not.
        if (check->get<std::string>() != CheckOf(Body(readInts, readStrings).dump())) return false;

        ints = std::move(readInts);
        strings = std::move(readStrings);
        return true;
    } catch (...) {
        // A reader of stored content must never take the game down.
        return false;
    }
}

}  // namespace clearlot
