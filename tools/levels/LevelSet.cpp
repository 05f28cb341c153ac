/*
 * Turns level file names into numbered entries with their scene paths, collects the shipped ones
 * from a folder, and writes the scene list as JSON. The number read from the name decides both
 * which files count as shipped and their order.
 */
#include "levels/LevelSet.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include <nlohmann/json.hpp>

namespace clearlot::levels {

// levels/level_07.txt gives number 7 and scenes/levels/level_07.json; a name of another form keeps
// number 0, which ShippedLevels drops.
LevelEntry EntryFor(const std::string& file) {
    LevelEntry e;
    e.file = file;
    std::string stem = std::filesystem::path(file).stem().string();
    int n = 0;
    if (std::sscanf(stem.c_str(), "level_%d", &n) == 1) e.number = n;
    e.scene = "scenes/levels/" + stem + ".json";
    return e;
}

std::vector<LevelEntry> ShippedLevels(const std::string& assetDir) {
    std::vector<LevelEntry> out;
    std::error_code ec;
    // With the error code, a missing folder gives an empty list instead of an exception.
    for (const auto& f : std::filesystem::directory_iterator(std::filesystem::path(assetDir) / "levels", ec)) {
        if (f.path().extension() != ".txt") continue;
        LevelEntry e = EntryFor(f.path().string());
        if (e.number > 0) out.push_back(e);
    }
    std::sort(out.begin(), out.end(), [](const LevelEntry& a, const LevelEntry& b) { return a.number < b.number; });
    return out;
}

std::string BuildListText(const std::vector<LevelEntry>& levels) {
    nlohmann::json scenes = nlohmann::json::array({"scenes/launch.json", "scenes/map.json"});
    for (const LevelEntry& e : levels) scenes.push_back(e.scene);
    return nlohmann::json{{"scenes", scenes}}.dump(2) + "\n";
}

}  // namespace clearlot::levels
