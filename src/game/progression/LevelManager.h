#pragma once
// Owns the level counter and decides which scene comes next. Its operations
// are static; the object in the launch scene only starts the game on its
// first frame.
//
// Build order: 0 launch, 1 level map, level L plays scene L + 1 while that is
// below sceneCount - 1, and scenes from randomLevelStartIDX up form the replay
// pool once the ordered levels run out.
#include <string>
#include <vector>

#include "engine/Component.h"

namespace clearlot {

class Engine;

class LevelManager final : public Component {
    CLEARLOT_COMPONENT(LevelManager)
public:
    static inline int randomLevelStartIDX = 20;
    // The replay scenes drawn in the current cycle; mirrors "LoadedLevels".
    static inline std::vector<int> loadedLevels;

    void OnCreate() override;
    void OnFirstFrame() override;

    // The stored level number ("LVLPRGRS", 1 when never stored), kept within
    // 1 ... kMaxLevelNumber: a stored value outside it is put back in range,
    // stored so, and logged once.
    static int GetCurrentLeveLNumber(Engine& engine);
    // Far beyond any player's reach, and far enough below INT_MAX that the
    // counter, the next level and the map's markers ahead never overflow.
    static constexpr int kMaxLevelNumber = 1000000000;
    static int ClampLevelNumber(int stored) {
        return stored < 1 ? 1 : stored > kMaxLevelNumber ? kMaxLevelNumber : stored;
    }
    static int GetCurrentSceneBuildIndex(Engine& engine);
    static void LoadLevel(Engine& engine, int levelIDX);
    // After launch or a finished level: levels 1 and 2 directly, the map otherwise.
    static void LoadScene(Engine& engine);
    // From the map: the next ordered level, or a replay draw once they run out.
    static void LoadLevel(Engine& engine);
    static void ReloadLevel(Engine& engine);
    // One level up, and the gift box of the map may be offered again.
    static void LevelProgressed(Engine& engine);

    // Adds the level number to every "scene_loaded" event of this engine.
    static void InstallSceneLevelField(Engine& engine);

    // Pure helpers behind the operations, for tests and tools.
    // The stored list's pieces that are decimal integers, in order; others are skipped.
    static std::vector<int> ParseLoadedLevels(const std::string& stored, int* skipped = nullptr);
    static std::string JoinLoadedLevels(const std::vector<int>& levels);

private:
    static int GetUniqueRandomLevel(Engine& engine);
    static void EnableBgm(Engine& engine);
};

}  // namespace clearlot
