#pragma once
// What the fuzz targets share: the shipped assets with one file replaced by
// the fuzzer's bytes, a silent log, and a game engine with the game's kinds.
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/Engine.h"
#include "engine/Log.h"
#include "game/GameRegistry.h"
#include "engine/ComponentRegistry.h"
#include "frontends/common/FileAssetSource.h"
#include "platform/Backends.h"

namespace fuzz_support {

class QuietLog final : public clearlot::ILogSink {
public:
    void Write(clearlot::LogLevel, std::string_view) override {}
};

// The shipped assets through the program's own asset source (which refuses
// paths that leave the folder), with `files` served first.
class Assets final : public clearlot::IAssetSource {
public:
    std::map<std::string, std::string> files;
    std::optional<std::string> ReadText(const std::string& path) override {
        if (auto it = files.find(path); it != files.end()) return it->second;
        return disk_.ReadText(path);
    }

private:
    clearlot::FileAssetSource disk_{CLEARLOT_ASSET_DIR};
};

inline std::string Text(const std::uint8_t* data, std::size_t size) {
    return std::string(reinterpret_cast<const char*>(data), size);
}

// A crash of the property checks below is a finding, like a sanitizer report.
#define FUZZ_CHECK(cond)                                                                        \
    do {                                                                                        \
        if (!(cond)) {                                                                          \
            std::fprintf(stderr, "fuzz check failed: %s (%s:%d)\n", #cond, __FILE__, __LINE__); \
            std::abort();                                                                       \
        }                                                                                       \
    } while (0)

}  // namespace fuzz_support
