// The preference file: whatever it holds, attaching never fails hard; a store
// that loads writes back a file that loads to the same content; the level
// code plays from any stored level number.
#include <map>

#include <nlohmann/json.hpp>

#include "FuzzSupport.h"
#include "engine/Prefs.h"
#include "game/FixedStepRunner.h"
#include "platform/Backends.h"

namespace {

class MemoryBackend final : public clearlot::IPrefsBackend {
public:
    std::optional<std::string> stored;
    std::optional<std::string> Load() override { return stored; }
    bool Store(const std::string& bytes) override {
        stored = bytes;
        return true;
    }
    std::string SetAside() override {
        stored.reset();
        return "aside";
    }
};

// The store's check: FNV-1a over the document without it. Mutated files
// almost never keep a valid check, so the target also tries each JSON input
// with its check made right, which lets the values themselves reach the game.
std::string CheckOf(const std::string& text) {
    std::uint64_t h = 1469598103934665603ull;
    for (unsigned char c : text) {
        h ^= c;
        h *= 1099511628211ull;
    }
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(h));
    return hex;
}

std::string WithRightCheck(const std::string& bytes) {
    nlohmann::json doc = nlohmann::json::parse(bytes, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) return bytes;
    doc.erase("check");
    try {
        std::string body = doc.dump();
        doc["check"] = CheckOf(body);
        return doc.dump();
    } catch (const nlohmann::json::exception&) {
        return bytes;  // text the writer refuses (invalid UTF-8) cannot be a stored file
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace clearlot;
    std::string bytes = WithRightCheck(fuzz_support::Text(data, size));
    std::map<std::string, int> ints;
    std::map<std::string, std::string> strings;
    if (Prefs::Parse(bytes, ints, strings)) {
        // Parsed content serializes to a file that parses back to it.
        Prefs p;
        MemoryBackend b;
        b.stored = bytes;
        FUZZ_CHECK(p.Attach(&b, nullptr));
        std::map<std::string, int> ints2;
        std::map<std::string, std::string> strings2;
        FUZZ_CHECK(Prefs::Parse(p.Serialize(), ints2, strings2));
        FUZZ_CHECK(ints2 == ints && strings2 == strings);
    }
    // The launch scene over this store: the level counter picks a scene that exists.
    MemoryBackend backend;
    backend.stored = bytes;
    fuzz_support::Assets assets;
    FixedStepRunner runner(1);
    fuzz_support::QuietLog quiet;
    runner.engine().log().SetSink(&quiet);
    std::string error;
    FUZZ_CHECK(runner.Start(assets, &backend, 0, &error));
    for (int i = 0; i < 4; ++i) runner.StepOnce();
    FUZZ_CHECK(runner.engine().activeSceneIndex() >= 1 && runner.engine().activeSceneIndex() <= 3);
    return 0;
}
