/*
 * Keeps the stored level number in range and turns it into a scene to load. LoadScene chooses
 * between a level scene and the map, LoadLevel without an index takes the next ordered scene or a
 * replay draw, and ReloadLevel takes the active scene again. These end in the LoadLevel that takes
 * an index, which checks the range before it requests the load. The replay draw keeps its cycle in
 * loadedLevels and in the preferences, so a scene does not repeat until the pool is used up.
 */
#include "game/progression/LevelManager.h"

#include <cctype>
#include <climits>

#include "engine/AudioSource.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Prefs.h"
#include "engine/Random.h"
#include "engine/Services.h"
#include "game/progression/PrefsManager.h"
#include "game/rewards/AdRequests.h"

namespace clearlot {

namespace {

// Accepts one whole decimal number with an optional sign and spaces around it; out is written on
// success only.
bool ParseDecimal(const std::string& piece, int& out) {
    std::size_t b = 0, e = piece.size();
    while (b < e && std::isspace(static_cast<unsigned char>(piece[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(piece[e - 1]))) --e;
    if (b == e) return false;
    bool negative = false;
    if (piece[b] == '-' || piece[b] == '+') {
        negative = piece[b] == '-';
        if (++b == e) return false;
    }
    long long v = 0;
    for (std::size_t i = b; i < e; ++i) {
        if (!std::isdigit(static_cast<unsigned char>(piece[i]))) return false;
        v = v * 10 + (piece[i] - '0');
        // Stops long digit strings before v can overflow. One more than INT_MAX is let through
        // here because 2147483648 is still valid with a minus sign; the range test after the loop
        // refuses it without one.
        if (v > static_cast<long long>(INT_MAX) + 1) return false;
    }
    if (negative) v = -v;
    if (v < INT_MIN || v > INT_MAX) return false;
    out = static_cast<int>(v);
    return true;
}

}  // namespace

// Installed before the first frame requests a scene, so the event of that load already carries the
// level.
void LevelManager::OnCreate() { InstallSceneLevelField(engine()); }

void LevelManager::OnFirstFrame() {
    engine().services().haptics->Initialize();
    LoadScene(engine());
}

void LevelManager::InstallSceneLevelField(Engine& engine) {
    engine.sceneLoadedFields = [&engine](int, std::vector<std::pair<std::string, nlohmann::json>>& fields) {
        fields.emplace_back("level", GetCurrentLeveLNumber(engine));
    };
}

int LevelManager::GetCurrentLeveLNumber(Engine& engine) {
    int stored = engine.prefs().GetInt(PrefsManager::LevelProgress, 1);
    int level = ClampLevelNumber(stored);
    if (level != stored) {
        // A hand-edited or foreign file: below 1 no scene fits, at the top the
        // counter would overflow. Keep the nearest level the game can play.
        engine.log().Warning("Stored level number " + std::to_string(stored) + " is out of range; playing level " +
                             std::to_string(level));
        engine.prefs().SetInt(PrefsManager::LevelProgress, level);
    }
    return level;
}

int LevelManager::GetCurrentSceneBuildIndex(Engine& engine) { return engine.activeSceneIndex(); }

void LevelManager::LoadLevel(Engine& engine, int levelIDX) {
    // A bad index is logged and no load is requested, so the running scene stays.
    if (levelIDX < 0 || levelIDX >= engine.sceneCount()) {
        engine.log().Error("LoadLevel: no scene at build index " + std::to_string(levelIDX) + "; the build lists " +
                           std::to_string(engine.sceneCount()));
        return;
    }
    engine.RequestSceneLoad(levelIDX);
}

void LevelManager::EnableBgm(Engine& engine) {
    SceneObject* bgm = engine.FindObject("BGM");
    if (!bgm) return;
    if (AudioSource* src = bgm->GetComponent<AudioSource>()) src->SetEnabled(true);
}

void LevelManager::LoadScene(Engine& engine) {
    int level = GetCurrentLeveLNumber(engine);
    // Levels 1 and 2 give scenes 2 and 3; from level 3 on the result is 1, the map.
    int index = level <= 2 ? level + 1 : 1;
    // A build too short to hold that level still has to go somewhere playable.
    if (index >= engine.sceneCount() && engine.sceneCount() > 1) index = 1;
    LoadLevel(engine, index);
    EnableBgm(engine);
}

void LevelManager::LoadLevel(Engine& engine) {
    int next = GetCurrentLeveLNumber(engine) + 1;
    // With 10 scenes, level 7 gives 8, which is below 9 and is loaded; level 8 gives 9, which is
    // not, so a replay scene is drawn.
    if (next < engine.sceneCount() - 1) LoadLevel(engine, next);
    else LoadLevel(engine, GetUniqueRandomLevel(engine));
}

void LevelManager::ReloadLevel(Engine& engine) {
    engine.log().Info("Reloading Level");
    LoadLevel(engine, engine.activeSceneIndex());
    EnableBgm(engine);
    AdRequests::interstitial();
}

void LevelManager::LevelProgressed(Engine& engine) {
    // The counter stops at the top of its range rather than wrap round.
    engine.prefs().SetInt(PrefsManager::LevelProgress, ClampLevelNumber(GetCurrentLeveLNumber(engine) + 1));
    engine.prefs().SetInt(PrefsManager::giftClaimed, 0);
}

// Splits at each comma: "21,x,,25" gives 21 and 25 with two pieces skipped. An empty string counts
// as one skipped piece, so the caller tests for that first to avoid a needless warning.
std::vector<int> LevelManager::ParseLoadedLevels(const std::string& stored, int* skipped) {
    std::vector<int> out;
    int bad = 0;
    std::size_t start = 0;
    for (;;) {
        std::size_t comma = stored.find(',', start);
        std::string piece = stored.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        int v = 0;
        if (ParseDecimal(piece, v)) out.push_back(v);
        else ++bad;
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    if (skipped) *skipped = bad;
    return out;
}

std::string LevelManager::JoinLoadedLevels(const std::vector<int>& levels) {
    std::string s;
    for (std::size_t i = 0; i < levels.size(); ++i) {
        if (i) s += ',';
        s += std::to_string(levels[i]);
    }
    return s;
}

int LevelManager::GetUniqueRandomLevel(Engine& engine) {
    int sceneCount = engine.sceneCount();
    if (sceneCount <= randomLevelStartIDX) {
        // No replay pool in this build: replay one of the ordered levels instead.
        int first = 2, last = sceneCount - 1;
        // With two scenes or fewer there is no level scene to replay, so the map's index is
        // returned.
        if (last < first) return 1;
        Rng rng = engine.random().Stream("replay_level");
        // Range leaves out its upper bound, hence last + 1: with 20 scenes the pick is 2 to 19.
        int pick = rng.Range(first, last + 1);
        engine.log().Warning("no replay pool (the build has " + std::to_string(sceneCount) +
                             " scenes): replaying level scene " + std::to_string(pick));
        return pick;
    }
    std::string stored = engine.prefs().GetString(PrefsManager::LoadedLevels, "");
    if (!stored.empty()) {
        int skipped = 0;
        // The stored list replaces the one in memory, so a cycle goes on after a restart.
        loadedLevels = ParseLoadedLevels(stored, &skipped);
        if (skipped > 0)
            engine.log().Warning("\"LoadedLevels\" holds " + std::to_string(skipped) +
                                 " piece(s) that are not whole numbers; they are ignored");
    }
    auto drawn = [](int i) {
        for (int v : loadedLevels)
            if (v == i) return true;
        return false;
    };
    // With 23 scenes the pool is 20, 21 and 22; a stored "20,22" leaves 21 as the one candidate.
    std::vector<int> candidates;
    for (int i = randomLevelStartIDX; i < sceneCount; ++i)
        if (!drawn(i)) candidates.push_back(i);
    // The whole pool has been drawn, so a new cycle starts with every replay scene, including the
    // one drawn last.
    if (candidates.empty()) {
        loadedLevels.clear();
        for (int i = randomLevelStartIDX; i < sceneCount; ++i) candidates.push_back(i);
    }
    Rng rng = engine.random().Stream("replay_level");
    // The candidates cannot be empty here, because the early return above leaves at least one
    // scene in the pool.
    int pick = candidates[static_cast<std::size_t>(rng.Range(0, static_cast<int>(candidates.size())))];
    loadedLevels.push_back(pick);
    // Saved at the draw and not at the end of the level, so a scene counts as used even if it is
    // left unfinished.
    engine.prefs().SetString(PrefsManager::LoadedLevels, JoinLoadedLevels(loadedLevels));
    return pick;
}

}  // namespace clearlot
