// The level counter, the scene after launch and after the map, the replay
// draw and its stored string, restarts and skips.
#include <algorithm>
#include <set>

#include "engine/AudioSource.h"
#include "game/progression/CoinsManager.h"
#include "game/progression/LevelManager.h"
#include "game/progression/PrefsManager.h"
#include "game/progression/ShopManager.h"
#include "ProgressionHarness.h"

namespace progression_test {
namespace {

// The scene tests build a headless World over an in-memory preference store, set the level counter
// under LVLPRGRS, ask LevelManager for a load, and read the active scene index and the
// LoadedLevels string after a step has carried the load out. LevelManager::loadedLevels is static
// and outlives each engine, so the fixture empties it before and after every test; leftover picks
// would shrink the next test's pool. The store belongs to the fixture and outlives a World, whose
// destructor saves into it, so rows looping inside one test share saved data unless they reset it.
class LevelSelection : public ::testing::Test {
protected:
    void SetUp() override { LevelManager::loadedLevels.clear(); }
    void TearDown() override { LevelManager::loadedLevels.clear(); }
    clearlot::testing::MemoryPrefsBackend store;
};

TEST(PrefsKeys, EveryKeyAndItsDefault) {
    struct Row {
        const std::string& key;
        const char* expected;
    };
    // Progress is saved under these exact strings. A renamed key would read as unset, and a
    // player's saved value would fall back to its default.
    const Row rows[] = {{PrefsManager::LevelProgress, "LVLPRGRS"},  {PrefsManager::LoadedLevels, "LoadedLevels"},
                        {PrefsManager::TotalCoins, "TotalCoins"},   {PrefsManager::giftClaimed, "claim"},
                        {PrefsManager::sortPowerups, "TotalSorts"}, {PrefsManager::shufflePowerups, "TotalShuffles"},
                        {PrefsManager::vipPowerups, "Totalvips"}};
    for (auto& r : rows) EXPECT_EQ(r.key, r.expected);

    clearlot::testing::MemoryPrefsBackend store;
    World w(store);
    // The store is new, so each value read below is the default for a missing key: level 1, no
    // coins, no power-ups.
    w.engine.LoadSceneFromText(
        R"({"objects":[{"name":"M","components":[{"type":"CoinsManager"},{"type":"ShopManager"}]}]})", "managers");
    EXPECT_EQ(LevelManager::GetCurrentLeveLNumber(w.engine), 1);
    ASSERT_TRUE(CoinsManager::Instance());
    EXPECT_EQ(CoinsManager::Instance()->GetTotalCoins(), 0);
    for (auto t :
         {ShopManager::PowerUpType::Sort, ShopManager::PowerUpType::Shuffle, ShopManager::PowerUpType::VipSlot})
        EXPECT_EQ(ShopManager::Instance()->GetTotalPowerUps(t), 0);
    // 7 is none of the three kinds above, and the lookup answers with an empty key instead of
    // borrowing a real one.
    EXPECT_EQ(ShopManager::GetPrefKeyFor(static_cast<ShopManager::PowerUpType>(7)), "");
}

TEST_F(LevelSelection, SceneAfterLaunchOrALevel) {
    struct Row {
        int counter;
        int scene;
    };
    // Counter N plays scene N + 1 for levels 1 and 2; from 3 on, the launch goes to the map at
    // index 1. Each row overwrites the counter the previous row saved.
    for (Row r : {Row{1, 2}, Row{2, 3}, Row{3, 1}, Row{40, 1}}) {
        World w(store);
        w.Build(10);
        w.Load(0);
        w.engine.prefs().SetInt("LVLPRGRS", r.counter);
        LevelManager::LoadScene(w.engine);
        w.Steps(1);
        EXPECT_EQ(w.engine.activeSceneIndex(), r.scene) << "counter " << r.counter;
    }
}

// Drawing starts at counter S - 2, not when scenes run out: with S = 52, counter 50 would map to
// scene 51, which exists, yet it already draws.
TEST_F(LevelSelection, NextLevelFromTheMap) {
    // S = 52: level 49 plays scene 50; from level 50 on the pool 20..51 is drawn.
    struct Row {
        int counter;
        // Both bounds are inclusive; equal bounds pin one exact scene.
        int lo, hi;
        bool drawn;
        int scenes = 52;
    };
    // S = 202, the 200 shipped levels: level 199 plays scene 200, and from level 200 on the pool 20..201.
    for (Row r : {Row{2, 3, 3, false}, Row{49, 50, 50, false}, Row{50, 20, 51, true}, Row{120, 20, 51, true},
                  Row{199, 200, 200, false, 202}, Row{200, 20, 201, true, 202}, Row{5000, 20, 201, true, 202}}) {
        // Both copies of the replay list must go before the World attaches the store. A drawn row
        // leaves its pick in the static list and in the saved data, and the next row's stored
        // string would then hold more than one index.
        LevelManager::loadedLevels.clear();
        store.stored.reset();
        World w(store);
        w.Build(r.scenes);
        w.Load(1);
        w.engine.prefs().SetInt("LVLPRGRS", r.counter);
        LevelManager::LoadLevel(w.engine);
        w.Steps(1);
        int scene = w.engine.activeSceneIndex();
        EXPECT_GE(scene, r.lo) << "counter " << r.counter;
        EXPECT_LE(scene, r.hi) << "counter " << r.counter;
        std::string stored = w.engine.prefs().GetString("LoadedLevels");
        // An ordered level records nothing, while a first draw stores its index alone, without a
        // comma.
        EXPECT_EQ(stored, r.drawn ? std::to_string(scene) : "") << "counter " << r.counter;
    }
}

TEST_F(LevelSelection, PoolCycleDrawsEachSceneOnceThenResets) {
    World w(store);
    w.Build(23);  // pool 20, 21, 22
    w.Load(1);
    w.engine.prefs().SetInt("LVLPRGRS", 30);
    std::vector<int> picks;
    // Each draw leaves out the scenes already listed, so three draws from a pool of three must
    // give a permutation, whatever the seed.
    for (int i = 0; i < 3; ++i) {
        LevelManager::LoadLevel(w.engine);
        w.Steps(1);
        picks.push_back(w.engine.activeSceneIndex());
    }
    // A copy is sorted because the stored string is compared with the picks in draw order.
    std::vector<int> sorted = picks;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, (std::vector<int>{20, 21, 22}));
    EXPECT_EQ(w.engine.prefs().GetString("LoadedLevels"), LevelManager::JoinLoadedLevels(picks));
    EXPECT_EQ(w.engine.prefs().GetString("LoadedLevels").find(' '), std::string::npos);

    // The fourth draw starts a new cycle: the stored list holds only the new pick.
    LevelManager::LoadLevel(w.engine);
    w.Steps(1);
    EXPECT_EQ(w.engine.prefs().GetString("LoadedLevels"), std::to_string(w.engine.activeSceneIndex()));
}

TEST_F(LevelSelection, StoredListDecidesTheCandidates) {
    struct Row {
        const char* name;
        std::string stored;
        std::vector<int> memory;  // loadedLevels before the draw
        std::set<int> allowed;
        std::string storedAfterPrefix;  // what the new string starts with
    };
    // A cycle is full when the pool is used up, not when the list is as long as the pool:
    // "99,20,21" has three entries for three pool scenes, but 99 is no candidate, so 22 is still
    // free and the result is "99,20,21,22". With "20,22,21" nothing is free, so the list is
    // emptied and only the new pick is stored.
    const Row rows[] = {
        {"full cycle resets", "20,22,21", {}, {20, 21, 22}, ""},
        {"pieces that are not numbers are ignored, the rest kept", "20,abc,21,,7x, ", {}, {22}, "20,21,"},
        {"indices outside the pool stay in the list", "99,20,21", {}, {22}, "99,20,21,"},
        {"empty string keeps the in-memory list", "", {20, 22}, {21}, "20,22,"},
    };
    for (const Row& r : rows) {
        store.stored.reset();
        LevelManager::loadedLevels = r.memory;
        World w(store);
        w.Build(23);
        w.Load(1);
        w.engine.prefs().SetInt("LVLPRGRS", 30);
        // For the last row the key stays absent, so the draw works from loadedLevels: with 20 and
        // 22 used, 21 is left.
        if (!r.stored.empty()) w.engine.prefs().SetString("LoadedLevels", r.stored);
        LevelManager::LoadLevel(w.engine);
        w.Steps(1);
        int scene = w.engine.activeSceneIndex();
        EXPECT_TRUE(r.allowed.count(scene)) << r.name << ": drew " << scene;
        std::string after = w.engine.prefs().GetString("LoadedLevels");
        EXPECT_EQ(after, r.storedAfterPrefix + std::to_string(scene)) << r.name;
    }
}

TEST(LoadedLevelsText, ParsesDecimalPiecesOnly) {
    int skipped = 0;
    EXPECT_EQ(LevelManager::ParseLoadedLevels("23,41,20", &skipped), (std::vector<int>{23, 41, 20}));
    EXPECT_EQ(skipped, 0);
    // Four pieces are skipped: x, 4.5 (rejected whole, not cut to 4), the empty piece, and
    // 99999999999, which does not fit a 32-bit int. -3 is a valid number and is kept, since the
    // parser does not check the pool's range.
    EXPECT_EQ(LevelManager::ParseLoadedLevels("23,x,4.5,,99999999999,-3", &skipped), (std::vector<int>{23, -3}));
    EXPECT_EQ(skipped, 4);
    EXPECT_EQ(LevelManager::JoinLoadedLevels({23, 41, 20}), "23,41,20");
}

TEST_F(LevelSelection, AnEmptyPoolReplaysAnOrderedLevel) {
    World w(store);
    // The indices run from 0 to 7, so counter 12 is past the ordered levels and the draw falls
    // back on scenes 2 to 7.
    w.Build(8);  // no scene at 20 or above
    w.Load(1);
    w.engine.prefs().SetInt("LVLPRGRS", 12);
    std::set<int> seen;
    for (int i = 0; i < 20; ++i) {
        LevelManager::LoadLevel(w.engine);
        w.Steps(1);
        seen.insert(w.engine.activeSceneIndex());
    }
    for (int s : seen) {
        EXPECT_GE(s, 2);
        EXPECT_LE(s, 7);
    }
    // World's default seed is fixed, so the twenty picks repeat from run to run and this cannot
    // fail by chance.
    EXPECT_GT(seen.size(), 1u);
    // Fallback picks are not recorded, so they cannot count towards a later pool cycle.
    EXPECT_FALSE(w.engine.prefs().HasKey("LoadedLevels"));
}

TEST_F(LevelSelection, SameSeedSameDraw) {
    // Each call gets its own store and an empty list, leaving the seed as the only input that
    // could change the pick from 20 to 51.
    auto draw = [&](std::uint64_t seed) {
        clearlot::testing::MemoryPrefsBackend s;
        LevelManager::loadedLevels.clear();
        World w(s, seed);
        w.Build(52);
        w.Load(1);
        w.engine.prefs().SetInt("LVLPRGRS", 60);
        LevelManager::LoadLevel(w.engine);
        w.Steps(1);
        return w.engine.activeSceneIndex();
    };
    EXPECT_EQ(draw(9), draw(9));
}

TEST_F(LevelSelection, RestartKeepsTheReplaySceneAndTheStoredList) {
    World w(store);
    w.Build(23);
    w.Load(21);
    w.engine.prefs().SetString("LoadedLevels", "21");
    // A restart loads the active scene again without drawing, so 21 is not listed twice.
    LevelManager::ReloadLevel(w.engine);
    w.Steps(1);
    EXPECT_EQ(w.engine.activeSceneIndex(), 21);
    EXPECT_EQ(w.engine.prefs().GetString("LoadedLevels"), "21");
    EXPECT_TRUE(w.log.Contains("Reloading Level"));
}

TEST_F(LevelSelection, ProgressRaisesTheCounterAndClearsTheGiftFlag) {
    World w(store);
    w.engine.prefs().SetInt("claim", 1);
    LevelManager::LevelProgressed(w.engine);
    // The counter was never set; it counts as 1 and rises to 2.
    EXPECT_EQ(w.engine.prefs().GetInt("LVLPRGRS"), 2);
    // The default of 9 tells a stored 0 from a missing key.
    EXPECT_EQ(w.engine.prefs().GetInt("claim", 9), 0);
}

TEST_F(LevelSelection, LaunchSceneStartsTheGameAndKeepsTheMusic) {
    World w(store);
    w.Build(6, true);
    w.Load(0);
    w.Steps(2);
    EXPECT_EQ(w.engine.activeSceneIndex(), 2);
    EXPECT_EQ(w.haptics.initialized, 1);
    SceneObject* bgm = w.engine.FindObject("BGM");
    ASSERT_TRUE(bgm) << "the music object survives the load";
    EXPECT_TRUE(bgm->GetComponent<AudioSource>()->enabled());
    auto loaded = w.Events("scene_loaded");
    // One load is the launch scene, the other the level it starts; the assert also guards the
    // index below.
    ASSERT_EQ(loaded.size(), 2u);
    EXPECT_EQ(loaded[1]["level"], 1);
}

}  // namespace
}  // namespace progression_test
