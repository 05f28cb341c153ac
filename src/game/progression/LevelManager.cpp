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
        if (v > static_cast<long long>(INT_MAX) + 1) return false;
    }
    if (negative) v = -v;
    if (v < INT_MIN || v > INT_MAX) return false;
    out = static_cast<int>(v);
    return true;
}

}  // namespace

void LevelManager::OnCreate() { InstallSceneLevelField(engine()); }

void LevelManager::OnFirstFrame() {
    engine().services().haptics->Initialize();
    LoadScene();
}

void LevelManager::InstallSceneLevelField(Engine& engine) {
    engine.sceneLoadedFields = [](int, std::vector<std::pair<std::string, nlohmann::json>>& fields) {
        fields.emplace_back("level", GetCurrentLeveLNumber());
    };
}

int LevelManager::GetCurrentLeveLNumber() {
    Engine* e = Engine::Current();
    if (!e) return 1;
    int stored = e->prefs().GetInt(PrefsManager::LevelProgress, 1);
    int level = ClampLevelNumber(stored);
    if (level != stored) {
        // A hand-edited or foreign file: below 1 no scene fits, at the top the
        // counter would overflow. Keep the nearest level the game can play.
        e->log().Warning("Stored level number " + std::to_string(stored) + " is out of range; playing level " +
                         std::to_string(level));
        e->prefs().SetInt(PrefsManager::LevelProgress, level);
    }
    return level;
}

int LevelManager::GetCurrentSceneBuildIndex() {
    Engine* e = Engine::Current();
    return e ? e->activeSceneIndex() : -1;
}

void LevelManager::LoadLevel(int levelIDX) {
    Engine* e = Engine::Current();
    if (!e) return;
    if (levelIDX < 0 || levelIDX >= e->sceneCount()) {
        e->log().Error("LoadLevel: no scene at build index " + std::to_string(levelIDX) + "; the build lists " +
                       std::to_string(e->sceneCount()));
        return;
    }
    e->RequestSceneLoad(levelIDX);
}

void LevelManager::EnableBgm() {
    Engine* e = Engine::Current();
    if (!e) return;
    SceneObject* bgm = e->FindObject("BGM");
    if (!bgm) return;
    if (AudioSource* src = bgm->GetComponent<AudioSource>()) src->SetEnabled(true);
}

void LevelManager::LoadScene() {
    Engine* e = Engine::Current();
    if (!e) return;
    int level = GetCurrentLeveLNumber();
    int index = level <= 2 ? level + 1 : 1;
    // A build too short to hold that level still has to go somewhere playable.
    if (index >= e->sceneCount() && e->sceneCount() > 1) index = 1;
    LoadLevel(index);
    EnableBgm();
}

void LevelManager::LoadLevel() {
    Engine* e = Engine::Current();
    if (!e) return;
    int next = GetCurrentLeveLNumber() + 1;
    if (next < e->sceneCount() - 1)
        LoadLevel(next);
    else
        LoadLevel(GetUniqueRandomLevel());
}

void LevelManager::ReloadLevel() {
    Engine* e = Engine::Current();
    if (!e) return;
    e->log().Info("Reloading Level");
    LoadLevel(e->activeSceneIndex());
    EnableBgm();
    AdRequests::interstitial();
}

void LevelManager::LevelProgressed() {
    Engine* e = Engine::Current();
    if (!e) return;
    // The counter stops at the top of its range rather than wrap round.
    e->prefs().SetInt(PrefsManager::LevelProgress, ClampLevelNumber(GetCurrentLeveLNumber() + 1));
    e->prefs().SetInt(PrefsManager::giftClaimed, 0);
}

std::vector<int> LevelManager::ParseLoadedLevels(const std::string& stored, int* skipped) {
    std::vector<int> out;
    int bad = 0;
    std::size_t start = 0;
    for (;;) {
        std::size_t comma = stored.find(',', start);
        std::string piece = stored.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        int v = 0;
        if (ParseDecimal(piece, v))
            out.push_back(v);
        else
            ++bad;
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

int LevelManager::GetUniqueRandomLevel() {
    Engine* e = Engine::Current();
    if (!e) return 1;
    int sceneCount = e->sceneCount();
    if (sceneCount <= randomLevelStartIDX) {
        // No replay pool in this build: replay one of the ordered levels instead.
        int first = 2, last = sceneCount - 1;
        if (last < first) return 1;
        Rng rng = e->random().Stream("replay_level");
        int pick = rng.Range(first, last + 1);
        e->log().Warning("no replay pool (the build has " + std::to_string(sceneCount) +
                         " scenes): replaying level scene " + std::to_string(pick));
        return pick;
    }
    std::string stored = e->prefs().GetString(PrefsManager::LoadedLevels, "");
    if (!stored.empty()) {
        int skipped = 0;
        loadedLevels = ParseLoadedLevels(stored, &skipped);
        if (skipped > 0)
            e->log().Warning("\"LoadedLevels\" holds " + std::to_string(skipped) +
                             " piece(s) that are not whole numbers; they are ignored");
    }
    auto drawn = [](int i) {
        for (int v : loadedLevels)
            if (v == i) return true;
        return false;
    };
    std::vector<int> candidates;
    for (int i = randomLevelStartIDX; i < sceneCount; ++i)
        if (!drawn(i)) candidates.push_back(i);
    if (candidates.empty()) {
        loadedLevels.clear();
        for (int i = randomLevelStartIDX; i < sceneCount; ++i) candidates.push_back(i);
    }
    Rng rng = e->random().Stream("replay_level");
    int pick = candidates[static_cast<std::size_t>(rng.Range(0, static_cast<int>(candidates.size())))];
    loadedLevels.push_back(pick);
    e->prefs().SetString(PrefsManager::LoadedLevels, JoinLoadedLevels(loadedLevels));
    return pick;
}

}  // namespace clearlot
