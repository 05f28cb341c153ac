// The level map scene: markers, the slide on a new level, the gift box and its claims, the play button.
#include <set>

#include "ProgressionHarness.h"
#include "engine/Services.h"
#include "engine/UI.h"
#include "game/feedback/FeelEffects.h"
#include "game/progression/GiftBox.h"
#include "game/progression/LevelManager.h"
#include "game/progression/LevelMapInstantiator.h"

namespace progression_test {
namespace {

// Opens the level map at chosen level numbers and checks the strip of markers, the slide to a new
// level, the gift box with its claims, and the play button. Open() stores the level, loads the map
// scene and runs one frame, so a test starts with the strip already built. The map and the gift
// box are reached through static instances and need a living World. The preference store outlives
// a World: opening the map twice on it stands for a relaunch, and the tests that loop over rows
// reset it to start as a new player.
class LevelMap : public ::testing::Test {
protected:
    // A replay scene drawn in an earlier test would otherwise still be in this static list.
    void SetUp() override { LevelManager::loadedLevels.clear(); }
    // The map at `level`, after its first frame.
    std::unique_ptr<World> Open(int level, std::uint64_t seed = 5) {
        // The seed decides the random draws, such as the gift amount, so a test that leaves the
        // default gets the same amount on each run.
        auto w = std::make_unique<World>(store, seed);
        w->Build(60, true);
        w->engine.prefs().SetInt("LVLPRGRS", level);
        w->Load(1);
        w->Steps(1);
        return w;
    }
    LevelMapInstantiator& Map() { return *LevelMapInstantiator::Instance(); }
    SceneObject* Popup(World& w) { return w.Find("Canvas/GiftPopup"); }
    clearlot::testing::MemoryPrefsBackend store;
};

TEST_F(LevelMap, MarkerWindowAndLooks) {
    struct Row {
        int level, first, last;
        int giftAtLevel;  // is the current marker a gift marker (1) or ordinary (0)
    };
    // Far into the 200 shipped levels the window and the gift markers follow the level the same way.
    for (Row r : {Row{5, 1, 65, 0}, Row{20, 1, 80, 1}, Row{21, 1, 80, 0}, Row{30, 10, 89, 1}, Row{150, 130, 209, 1},
                  Row{199, 179, 258, 0}}) {
        store.stored.reset();
        auto w = Open(r.level);
        auto& markers = Map().markers();
        ASSERT_EQ(static_cast<int>(markers.size()), r.last - r.first + 1) << "level " << r.level;
        EXPECT_EQ(markers.front()->GetComponentInChildren<Text>()->text, std::to_string(r.first));
        EXPECT_EQ(markers.back()->GetComponentInChildren<Text>()->text, std::to_string(r.last));
        for (auto& m : markers) {
            int n = std::stoi(m->GetComponentInChildren<Text>()->text);
            bool gift = m->name.rfind("GiftLevel", 0) == 0;
            // Multiples of ten that the player has passed turn ordinary: at level 30, marker 20 is
            // a normal one while 30 and 40 are gifts.
            EXPECT_EQ(gift, n % 10 == 0 && n >= r.level) << "marker " << n << " at level " << r.level;
            EXPECT_EQ(m->name, (gift ? "GiftLevel" : "NormalLevel") + std::to_string(n));
        }
        // Markers stand in ascending order, so the index is the distance from the first number
        // shown: level 150 in a strip from 130 is at index 20.
        SceneObject* current = markers[r.level - r.first].get();
        std::string sprite = current->child(1)->GetComponent<Image>()->sprite;
        EXPECT_EQ(sprite, r.giftAtLevel ? "gift" : "level_current") << "level " << r.level;
    }
}

TEST_F(LevelMap, ContentHeightFollowsTheRowCount) {
    struct Row {
        int level;
        double rows;
    };
    // A row takes 78 units. Level 15 expects 73.5 rows, or 5733, and level 16 expects 75, or 5850:
    // the 1.5 rows taken off at the lower levels are no longer taken off from there.
    for (Row r : {Row{15, 75 - 1.5}, Row{16, 75}, Row{3, 63 - 1.5}}) {
        store.stored.reset();
        auto w = Open(r.level);
        float h = w->Find("Canvas/Content")->GetComponent<UIRect>()->size.y;
        EXPECT_FLOAT_EQ(h, static_cast<float>(r.rows * (70 + 8))) << "level " << r.level;
    }
}

TEST_F(LevelMap, FirstVisitSlidesALaterVisitDoesNot) {
    auto w = Open(3);
    // The level is recorded within the first frame, while the slide is still to come, and this
    // record is what makes the next visit an old one.
    EXPECT_EQ(w->engine.prefs().GetInt("RoadLevel"), 3);
    EXPECT_TRUE(Map().isNewLevel);
    UIRect* content = w->Find("Canvas/Content")->GetComponent<UIRect>();
    // The strip starts at 1 here, so index 2 is the marker of level 3.
    SceneObject* icon = Map().markers()[2]->child(1);
    EXPECT_FLOAT_EQ(content->anchoredPosition.y, Map().firstPos02.y);
    EXPECT_FLOAT_EQ(icon->localScale().x, 1.4f);
    // The slide is still running at 0.9 s and over by 1.6 s. Meanwhile the content moves from
    // firstPos02 to firstPos and the icon grows from 1.4 to 2.
    w->Seconds(0.9);
    EXPECT_TRUE(Map().sliding());
    EXPECT_GT(icon->localScale().x, 1.4f);
    w->Seconds(0.7);
    EXPECT_FALSE(Map().sliding());
    EXPECT_FLOAT_EQ(content->anchoredPosition.y, Map().firstPos.y);
    EXPECT_FLOAT_EQ(icon->localScale().x, 2.0f);
    // The first World must be gone before the second opens, so that the static instance belongs to
    // the new map. The content and icon pointers are dead from here on.
    w.reset();

    auto again = Open(3);  // the same level number after a relaunch
    EXPECT_FALSE(Map().isNewLevel);
    EXPECT_FALSE(Map().sliding());
    EXPECT_FLOAT_EQ(Map().markers()[2]->child(1)->localScale().x, 2.0f);
    EXPECT_FLOAT_EQ(again->Find("Canvas/Content")->GetComponent<UIRect>()->anchoredPosition.y, Map().firstPos.y);
}

TEST_F(LevelMap, GiftBoxOpensOncePerLevelNumber) {
    struct Row {
        int level;
        bool opens;
    };
    // The box opens on the level after a multiple of ten, as at 11, 21 and 191. Level 1 fits the
    // pattern but has no ten behind it, and 20 and 200 are still one short.
    for (Row r : {Row{11, true}, Row{21, true}, Row{1, false}, Row{12, false}, Row{20, false}, Row{191, true},
                  Row{200, false}}) {
        store.stored.reset();
        auto w = Open(r.level);
        EXPECT_EQ(Popup(*w)->activeSelf(), r.opens) << "level " << r.level;
        EXPECT_EQ(w->engine.prefs().GetInt("claim"), r.opens ? 1 : 0) << "level " << r.level;
    }
    // Nothing is claimed in the first World, so opening the box is enough to use it up for this
    // level.
    store.stored.reset();
    { auto w = Open(11); }
    auto relaunch = Open(11);
    EXPECT_FALSE(Popup(*relaunch)->activeSelf());
}

TEST_F(LevelMap, ClaimsPayOnceAndRefreshTheStripInPlace) {
    struct Row {
        const char* name;
        bool tripled;
        bool twice;
    };
    for (Row r : {Row{"ordinary", false, false}, Row{"tripled", true, false}, Row{"ordinary twice", false, true}}) {
        store.stored.reset();
        auto w = Open(11);
        w->engine.prefs().SetInt("TotalCoins", 100);
        w->Steps(1);  // the gift box's first frame draws its amount
        GiftBox* box = GiftBox::instance.get();
        ASSERT_TRUE(box);
        // The amount is random, so it is read from the box before the claim and the expected total
        // is built from it.
        int amount = box->coins;
        std::size_t markers = Map().markers().size();
        // The tripled claim is called directly, without a tap, and must still give one button
        // sound and one pulse.
        if (r.tripled) box->ClaimWithAds();
        else w->Tap("ui:ClaimButton");
        if (r.twice) w->Tap("ui:ClaimButton");
        // Looked at right after the claim: a refresh that built the strip again without removing
        // the old one would leave twice the markers under the content.
        EXPECT_EQ(Map().markers().size(), markers) << r.name;
        EXPECT_EQ(w->Find("Canvas/Content")->childCount(), static_cast<int>(markers)) << r.name;
        w->Seconds(0.25);
        // Starting from 100 coins, an amount of 30 would give 130, or 190 when tripled; a second
        // tap adds nothing.
        int expected = 100 + (r.tripled ? 3 * amount : amount);
        EXPECT_EQ(w->engine.prefs().GetInt("TotalCoins"), expected) << r.name;
        EXPECT_EQ(Map().coins->text, std::to_string(expected)) << r.name;
        EXPECT_TRUE(Popup(*w)->activeSelf());
        w->Seconds(0.4);
        EXPECT_FALSE(Popup(*w)->activeSelf()) << r.name;
        EXPECT_EQ(w->haptics.pulses, std::vector<int>{30}) << r.name;
        EXPECT_EQ(w->OneShots("button"), 1) << r.name;
    }
}

TEST_F(LevelMap, AClaimedGiftsCoinsFlyToTheCounterWhichCountsUpAsTheyLand) {
    auto w = Open(11);
    // One more frame lets the gift box draw its amount before the claim uses it.
    w->Steps(1);
    GiftBox* box = GiftBox::instance.get();
    ASSERT_TRUE(box);
    Text* counter = Map().coins.get();
    ASSERT_TRUE(counter);
    long long before = std::stoll(counter->text);
    w->Tap("ui:ClaimButton");
    w->Steps(1);
    const FeelEffects& feel = w->engine.services().stores.Get<FeelEffects>();
    ASSERT_EQ(feel.flights().size(), 1u);
    EXPECT_EQ(feel.flights().front().amount, box->coins);
    EXPECT_EQ(feel.flights().front().counter.get(), counter);
    // Credited after 0.2 s, the number still shows only what has landed.
    long long last = before;
    bool between = false;
    for (int step = 0; step < 3 * 120; ++step) {
        auto counting = feel.CounterShows(counter, w->engine.clock().gameTime);
        long long reads = counting ? *counting : std::stoll(counter->text);
        EXPECT_GE(reads, last) << "at step " << step;
        EXPECT_LE(reads, before + box->coins) << "at step " << step;
        // A single frame strictly between the old and the new total is enough to show that the
        // number ran up.
        between |= reads > before && reads < before + box->coins;
        last = reads;
        w->Steps(1);
    }
    EXPECT_TRUE(between) << "the counter jumped instead of counting up";
    EXPECT_EQ(last, before + box->coins);
    // Once the last coin has landed the effect must let go of the counter, so that the label's own
    // text is shown again.
    EXPECT_FALSE(feel.CounterShows(counter, w->engine.clock().gameTime).has_value());
}

TEST_F(LevelMap, GiftAmountIsDrawnFrom25To49) {
    std::set<int> seen;
    for (std::uint64_t seed = 1; seed <= 300; ++seed) {
        store.stored.reset();
        auto w = Open(11, seed);
        w->Steps(1);
        int c = GiftBox::instance->coins;
        ASSERT_GE(c, 25);
        ASSERT_LE(c, 49) << "seed " << seed;
        seen.insert(c);
        EXPECT_EQ(GiftBox::instance->coinText->text, std::to_string(c));
    }
    // From 25 to 49 there are 25 values, so this size together with the bounds above means that
    // each of them turned up. The seeds are fixed, which makes the outcome repeatable.
    EXPECT_EQ(seen.size(), 25u);
}

TEST_F(LevelMap, PlayStartsTheNextLevelOnce) {
    auto w = Open(60);  // past the ordered levels: every start is a replay draw
    w->Tap("ui:PlayButton");
    w->Tap("ui:PlayButton");
    // The start is delayed, so the map is still the active scene and the second tap falls inside
    // that wait.
    EXPECT_EQ(w->engine.activeSceneIndex(), 1);
    w->Seconds(0.25);
    int scene = w->engine.activeSceneIndex();
    EXPECT_GE(scene, 20);
    // The stored list holds exactly one scene; a second start would have drawn and added another.
    EXPECT_EQ(w->engine.prefs().GetString("LoadedLevels"), std::to_string(scene));
    EXPECT_EQ(w->haptics.pulses, std::vector<int>{40});
    EXPECT_EQ(w->OneShots("button"), 1);
}

}  // namespace
}  // namespace progression_test
