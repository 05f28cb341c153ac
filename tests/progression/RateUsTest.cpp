// The rating dialog in a level scene: when it opens by itself, what each
// rating keeps, the buttons, and the rule that only https:// store
// addresses are ever opened.
#include "game/progression/LevelManager.h"
#include "progression/ProgressionHarness.h"
#include "game/progression/RateUsController.h"
#include "game/powerups/PowerUpsIntro.h"

namespace progression_test {
namespace {

class RateUsTest : public ::testing::Test {
protected:
    void SetUp() override { LevelManager::loadedLevels.clear(); }
    // A level scene at `counter`, one frame in; the store page set to an https address.
    std::unique_ptr<World> Level(int counter, int hasRated = -1) {
        auto w = std::make_unique<World>(store);
        w->engine.services().device = &device;
        w->Build(12, true, "small.json");
        w->engine.prefs().SetInt("LVLPRGRS", counter);
        if (hasRated >= 0) w->engine.prefs().SetInt("HasRated", hasRated);
        w->Load(4);
        w->Steps(2);
        current_ = w.get();
        Rate().playStoreURL = "https://store.example.com/apps/clearlot";
        return w;
    }
    RateUsController& Rate() { return *world()->engine.FindObjectOfType<RateUsController>(); }
    World* world() { return current_; }
    std::unique_ptr<World> Keep(std::unique_ptr<World> w) {
        current_ = w.get();
        return w;
    }
    bool PanelShown() { return Rate().rateUsPanel->activeSelf(); }
    bool Shown(const Handle<Button>& b) { return b->object().activeSelf(); }
    // Which stars are lit, as a string of 0s and 1s, checking the dull ones mirror them.
    std::string Lit() {
        std::string s;
        for (std::size_t i = 0; i < Rate().dullStars.size(); ++i) {
            bool bright = Rate().brightStars[i]->object().activeSelf();
            EXPECT_NE(bright, Rate().dullStars[i]->object().activeSelf()) << "star " << i;
            s += bright ? '1' : '0';
        }
        return s;
    }
    void Star(int n) { ASSERT_TRUE(Rate().starButtons[static_cast<std::size_t>(n - 1)]->Click()); }

    clearlot::testing::MemoryPrefsBackend store;
    clearlot::testing::FakeDevice device;
    World* current_ = nullptr;
};

TEST_F(RateUsTest, TheTwentySecondCheckOpensItFromLevelThreeUntilRatedHigh) {
    struct Row {
        int level;
        int hasRated;
        bool opens;
    };
    const Row rows[] = {{2, 0, false}, {3, 0, true}, {12, 3, true}, {3, 4, false}, {30, 5, false}, {1, 0, false}};
    for (const Row& r : rows) {
        auto w = Keep(Level(r.level, r.hasRated));
        EXPECT_EQ(Rate().starButtons.size(), 5u);
        w->Seconds(19.5);
        EXPECT_FALSE(PanelShown()) << r.level << "/" << r.hasRated;
        // Opened by hand before the check: a high rating makes the check close it.
        if (r.hasRated >= 4) Rate().rateUsPanel->SetActive(true);
        w->Seconds(1);
        EXPECT_EQ(PanelShown(), r.opens) << r.level << "/" << r.hasRated;
        EXPECT_EQ(w->Count("rate_us_shown"), r.opens ? 1 : 0) << r.level << "/" << r.hasRated;
        if (r.opens) {
            EXPECT_EQ(Lit(), "00000");
            EXPECT_FALSE(Shown(Rate().thanksButton));
            EXPECT_FALSE(Shown(Rate().playStoreButton));
        }
    }
}

TEST_F(RateUsTest, FiveStarsAreStoredAndFlushedAtOnceAndTheDialogStaysAway) {
    {
        auto w = Keep(Level(3));
        w->Seconds(21);
        ASSERT_TRUE(PanelShown());
        int writes = store.stores;
        Star(5);  // outside a frame: nothing but the click itself can have written
        EXPECT_EQ(store.stores, writes + 1);
        ASSERT_TRUE(store.stored.has_value());
        EXPECT_NE(store.stored->find("\"HasRated\""), std::string::npos);
        EXPECT_EQ(w->engine.prefs().GetInt("HasRated"), 5);
        EXPECT_EQ(Lit(), "11111");
        EXPECT_TRUE(Shown(Rate().playStoreButton));
        EXPECT_FALSE(Shown(Rate().thanksButton));
        EXPECT_EQ(w->Events("rate_us_rated").back()["stars"], 5);
    }
    // The store button was never clicked; the next scene does not open the dialog.
    auto w = Keep(Level(4));
    w->Seconds(21);
    EXPECT_FALSE(PanelShown());
    EXPECT_TRUE(device.opened.empty());
}

TEST_F(RateUsTest, LowRatingsAreNotKeptAndTheDialogComesBack) {
    {
        auto w = Keep(Level(3));
        w->Seconds(21);
        Star(3);
        EXPECT_FALSE(w->engine.prefs().HasKey("HasRated"));
        EXPECT_EQ(Lit(), "11100");
        EXPECT_TRUE(Shown(Rate().thanksButton));
        EXPECT_FALSE(Shown(Rate().playStoreButton));
        ASSERT_TRUE(Rate().thanksButton->Click());
        w->Seconds(0.9);
        EXPECT_TRUE(PanelShown());
        w->Seconds(0.2);
        EXPECT_FALSE(PanelShown());
    }
    // Level 4 introduces a power-up: the dialog waits until its panel is claimed.
    auto w = Keep(Level(4));
    w->Seconds(21);
    EXPECT_FALSE(PanelShown()) << "opened over the power-up's introduction";
    PowerUpsIntro* intro = nullptr;
    for (PowerUpsIntro* i : w->engine.FindObjectsOfType<PowerUpsIntro>())
        if (i->desiredLevel == 4) intro = i;
    ASSERT_NE(intro, nullptr);
    ASSERT_TRUE(intro->claimButton->Click());
    w->Seconds(2);
    EXPECT_TRUE(PanelShown());
    EXPECT_EQ(w->Count("rate_us_shown"), 1);
    EXPECT_EQ(Lit(), "00000");
}

// The close control lets the player out at any point, before or after a
// low rating, and keeps nothing; the dialog comes back in the next scene.
TEST_F(RateUsTest, TheCloseControlHidesItAtOnceAndKeepsNothing) {
    for (int stars : {0, 2}) {
        SCOPED_TRACE(std::to_string(stars) + " stars chosen first");
        {
            auto w = Keep(Level(3));
            w->Seconds(21);
            ASSERT_TRUE(PanelShown());
            if (stars) Star(stars);
            int writes = store.stores;
            w->Tap("ui:RateUsClose");
            EXPECT_FALSE(PanelShown()) << "still shown after its close control";
            EXPECT_EQ(w->Count("rate_us_closed"), 1);
            w->Seconds(2);
            EXPECT_FALSE(w->engine.prefs().HasKey("HasRated"));
            EXPECT_EQ(store.stores, writes) << "closing wrote the store";
            EXPECT_TRUE(device.opened.empty());
        }
        auto w = Keep(Level(5));
        w->Seconds(21);
        EXPECT_TRUE(PanelShown()) << "a closed dialog did not come back";
    }
}

TEST_F(RateUsTest, FourThenTwoKeepsFourAndSwapsTheButtons) {
    auto w = Keep(Level(3));
    w->Seconds(21);
    Star(4);
    EXPECT_TRUE(Shown(Rate().playStoreButton));
    Star(2);
    EXPECT_EQ(w->engine.prefs().GetInt("HasRated"), 4);
    EXPECT_EQ(Lit(), "11000");
    EXPECT_TRUE(Shown(Rate().thanksButton));
    EXPECT_FALSE(Shown(Rate().playStoreButton));
    // Taps on the stars by name work as a player's do.
    w->Tap("ui:Star1");
    EXPECT_EQ(Lit(), "10000");
}

TEST_F(RateUsTest, LevelCompletedOpensItOnMultiplesOfThreeBelowAHighRating) {
    struct Row {
        int level, hasRated;
        bool opens;
    };
    const Row rows[] = {{6, 3, true}, {7, 3, false}, {9, 0, true}, {6, 4, false}};
    for (const Row& r : rows) {
        auto w = Keep(Level(r.level, r.hasRated));
        Rate().OnLevelCompleted();
        EXPECT_EQ(PanelShown(), r.opens) << r.level << "/" << r.hasRated;
    }
}

TEST_F(RateUsTest, TheStoreButtonOpensOnlyHttpsAddresses) {
    struct Row {
        std::string url;
        bool opens;
    };
    const Row rows[] = {
        {"https://store.example.com/apps/clearlot?id=1", true},
        {"HTTPS://Store.Example.com/x", true},
        {"http://store.example.com/apps/clearlot", false},
        {"file:///etc/passwd", false},
        {"market://details?id=clearlot", false},
        {"javascript:alert(1)", false},
        {"https:///no-host", false},
        {"https://store.example.com/a b", false},
        {"https://store.example.com/\nrm -rf", false},
        {"", false},
    };
    for (const Row& r : rows) {
        device.opened.clear();
        auto w = Keep(Level(3));
        Rate().playStoreURL = r.url;
        Rate().ShowRateUsPanel();
        w->Steps(121);  // the action buttons are wired 1 s after the first frame
        Star(5);
        std::size_t logLines = w->log.lines.size();
        ASSERT_TRUE(Rate().playStoreButton->Click());
        ASSERT_TRUE(Rate().playStoreButton->Click());  // a second tap must not open it twice
        w->Seconds(0.9);
        EXPECT_TRUE(device.opened.empty()) << "opens 1 s after the click";
        w->Seconds(0.2);
        EXPECT_FALSE(PanelShown()) << r.url;
        if (r.opens) {
            EXPECT_EQ(device.opened, std::vector<std::string>{r.url});
            ASSERT_EQ(w->Count("open_url"), 1) << r.url;
            EXPECT_EQ(w->Events("open_url")[0]["url"], r.url);
        } else {
            EXPECT_TRUE(device.opened.empty()) << r.url;
            EXPECT_EQ(w->Count("open_url"), 0) << r.url;
            // One line, and one line only, says why.
            int why = 0;
            for (std::size_t i = logLines; i < w->log.lines.size(); ++i)
                if (w->log.lines[i].second.find("nothing opened") != std::string::npos) {
                    ++why;
                    EXPECT_EQ(w->log.lines[i].second.find('\n'), std::string::npos);
                }
            EXPECT_EQ(why, 1) << r.url;
        }
    }
    EXPECT_TRUE(RateUsController::IsHttpsAddress("https://a"));
    EXPECT_FALSE(RateUsController::IsHttpsAddress("https://"));
}

}  // namespace
}  // namespace progression_test
