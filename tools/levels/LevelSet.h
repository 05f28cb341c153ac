#pragma once
// The shipped levels: assets/levels/level_NN.txt, built into
// assets/scenes/levels/level_NN.json; level L plays build index L + 1.
#include <string>
#include <vector>

namespace clearlot::levels {

struct LevelEntry {
    int number = 0;
    std::string file;   // path of the level file
    std::string scene;  // scene path relative to the asset folder
};

// Level files under `assetDir`/levels, by number.
std::vector<LevelEntry> ShippedLevels(const std::string& assetDir);
LevelEntry EntryFor(const std::string& file);
// The build list: launch, level map, then every level scene.
std::string BuildListText(const std::vector<LevelEntry>& levels);

}  // namespace clearlot::levels
