// The level screen on a fixture level: hints, the next-level reward, skip,
// the slot bought with coins and the coin info popup; and the sound guards.
#include "engine/Services.h"
#include "game/board/ParkingManager.h"
#include "game/feedback/Aids.h"
#include "game/feedback/FeelEffects.h"
#include "game/feedback/SoundController.h"
#include "game/progression/CoinsManager.h"
#include "game/screens/ButtonAction.h"
#include "game/progression/LevelManager.h"
#include "game/progression/ShopManager.h"
#include "game/screens/UIManager.h"
#include "progression/ProgressionHarness.h"

namespace progression_test {
namespace {

// Plays the level screen on small fixture scenes and checks what follows from a tap: label texts,
// stored preferences, logged events, recorded sounds and pulses, and the scene that loads next.
// Level() builds a World, loads the level scene and runs two frames; the tests then tap controls
// and step time by hand, so delays are checked from both sides. The screen is reached through a
// static instance, so the World that Level() returns must be kept alive while Ui() is in use. The
// preference store belongs to the fixture and outlives a World, which is how one World hands its
// values to the next.
class Screens : public ::testing::Test {
protected:
    // The list is static, so entries left by an earlier test in the same process would still be in
    // it.
    void SetUp() override { LevelManager::loadedLevels.clear(); }
    std::unique_ptr<World> Level(const std::string& fixture = "small.json", int counter = 5) {
        auto w = std::make_unique<World>(store);
        w->Build(12, true, fixture);
        // The counter has to be stored before Load, because the scene reads it while starting up
        // for its labels and its start report.
        w->engine.prefs().SetInt("LVLPRGRS", counter);
        w->Load(4);
        w->Steps(2);
        return w;
    }
    UIManager& Ui() { return *UIManager::instance; }
    std::string HintText() { return Ui().oneSpaceLeftHint->GetComponentInChildren<Text>(true)->text; }
    clearlot::testing::MemoryPrefsBackend store;
};

// Level() loads scene 4 whatever the counter says, so a 27 on the labels can come from the stored
// counter but not from the scene index.
TEST_F(Screens, LabelsShowTheStoredCounter) {
    auto w = Level("small.json", 27);
    for (auto* t : {&Ui().levelText, &Ui().levelText2, &Ui().levelText3}) EXPECT_EQ((*t)->text, "Level 27");
    EXPECT_TRUE(w->log.Contains("level_27started"));
    EXPECT_EQ(w->Events("scene_loaded").back()["level"], 27);
}

TEST_F(Screens, HintRules) {
    struct Row {
        const char* name;
        const char* first;
        bool firstInstant;
        const char* second;
        bool secondInstant;
        const char* shown;  // after the second request
    };
    // The first row asks politely while a hint is up and loses; the second interrupts and wins.
    // The first request of a row meets a free popup, so its own instant flag makes no difference
    // to whether it shows.
    const Row rows[] = {
        {"non-instant while showing is dropped", "Out of Space!", true, "Only one space left!", false, "Out of Space!"},
        {"instant replaces at once", "Only one space left!", false, "Out of Space!", true, "Out of Space!"},
    };
    for (const Row& r : rows) {
        auto w = Level();
        Ui().PlayOneSpaceLeftHint(r.first, r.firstInstant);
        w->Seconds(0.5);  // fully open
        EXPECT_FLOAT_EQ(Ui().oneSpaceLeftHint->localScale().x, 1.0f) << r.name;
        Ui().PlayOneSpaceLeftHint(r.second, r.secondInstant);
        EXPECT_EQ(HintText(), r.shown) << r.name;
        // An instant request starts the opening over: the scale was 1 a moment ago and is back at
        // 0 in the same call, before another frame has run.
        if (r.secondInstant) {
            EXPECT_FLOAT_EQ(Ui().oneSpaceLeftHint->localScale().x, 0.0f) << r.name;
        }
        // The hint that is left ends its own cycle and frees the popup.
        w->Seconds(2.5);
        EXPECT_TRUE(Ui()._canPlayHint) << r.name;
        EXPECT_FALSE(Ui().oneSpaceLeftHint->activeSelf()) << r.name;
        // In the first row this is the very request that was dropped earlier. It is accepted now,
        // so the drop came from the hint on screen and left nothing blocked behind it.
        Ui().PlayOneSpaceLeftHint("Only one space left!", false);
        EXPECT_EQ(HintText(), "Only one space left!") << r.name;
    }
}

// The reward is credited about 3 s after the tap: the total is still 0 at 2.9 s and 50 at 3.1 s.
// The scene changes within the next 0.6 s. The second tap finds the button no longer interactable,
// so it neither pays again nor restarts the wait.
TEST_F(Screens, NextGrantsFiftyOnceThenLoadsTheNextScene) {
    auto w = Level("small.json", 6);  // counter already raised by the win
    Ui().winPanel->SetActive(true);
    w->Steps(1);
    w->Tap("ui:NextButton");
    w->Tap("ui:NextButton");
    EXPECT_FALSE(Ui().btnNext->interactable);
    EXPECT_TRUE(Ui().coinEffect->activeSelf());
    w->Seconds(2.9);
    EXPECT_EQ(w->engine.prefs().GetInt("TotalCoins"), 0);
    w->Seconds(0.2);
    EXPECT_EQ(w->engine.prefs().GetInt("TotalCoins"), 50);
    EXPECT_EQ(w->Events("coins").back()["total"], 50);
    w->Seconds(0.6);
    EXPECT_EQ(w->engine.activeSceneIndex(), 1);  // counter 6: the map
    EXPECT_EQ(w->engine.prefs().GetInt("TotalCoins"), 50);
    // The total alone could hide a second payment that was overwritten; a single coins event shows
    // that the credit ran once.
    EXPECT_EQ(w->Count("coins"), 1);
    EXPECT_EQ(w->Events("panel_shown").front()["name"], "winPanel");
}

TEST_F(Screens, NextsCoinsFlyToTheCounterAndCountItUpAsTheyLand) {
    auto w = Level("small.json", 6);
    Ui().winPanel->SetActive(true);
    w->Steps(1);
    Text* kept = CoinsManager::Instance()->coinTxt.get();
    // Two texts are involved: the one CoinsManager holds, and the mirror of it that the player
    // sees. The counting is checked on the mirror.
    Text* shown = ShownCounterOf(kept);
    ASSERT_NE(shown, kept) << "the HUD shows its coins through a mirror";
    w->Tap("ui:NextButton");
    w->Steps(1);
    const FeelEffects& feel = w->engine.services().stores.Get<FeelEffects>();
    ASSERT_EQ(feel.flights().size(), 1u);
    const CoinFlight& flight = feel.flights().front();
    EXPECT_EQ(flight.amount, 50);
    EXPECT_LT(flight.LastArrival(), flight.start + 3.0) << "coins still flying when they are credited";
    // What a player reads, step by step up to the credit and past it: it
    // never falls, runs through values between, and ends on the total.
    long long last = 0;
    int between = 0;
    // At 120 steps a second, 3.2 s is 384 steps. That runs past the credit at about 3 s but ends
    // before the next scene loads, which matters because shown is a plain pointer to a text in
    // this scene.
    for (int step = 0; step < 3.2 * 120; ++step) {
        // While coins are landing the effect supplies the number to draw; with no count running it
        // returns nothing and the label's own text is what the player reads.
        auto counting = feel.CounterShows(shown, w->engine.clock().gameTime);
        long long reads = counting ? *counting : std::stoll(shown->text);
        EXPECT_GE(reads, last) << "at step " << step;
        EXPECT_LE(reads, 50) << "at step " << step;
        // This counts frames rather than distinct values, so one number held for five frames is
        // enough to pass.
        if (reads > 0 && reads < 50) ++between;
        last = reads;
        w->Steps(1);
    }
    EXPECT_EQ(w->engine.prefs().GetInt("TotalCoins"), 50);
    EXPECT_GE(between, 5) << "the counter jumped instead of counting up";
    EXPECT_EQ(last, 50);
    EXPECT_EQ(shown->text, "50");
}

TEST_F(Screens, SkipAdvancesOnceAndClearsTheGiftFlag) {
    auto w = Level("small.json", 1);
    // An unset key reads as 0 too, so the flag is raised first; otherwise the check after the skip
    // would pass without anything being cleared.
    w->engine.prefs().SetInt("claim", 1);
    w->Tap("ui:SkipButton");
    w->Tap("ui:SkipButton");
    // The counter moves on at the tap itself, ahead of the delayed scene load, and goes from 1 to
    // 2 rather than 3 although the button was tapped twice.
    EXPECT_EQ(w->engine.prefs().GetInt("LVLPRGRS"), 2);
    EXPECT_EQ(w->engine.prefs().GetInt("claim"), 0);
    EXPECT_TRUE(w->haptics.pulses.empty()) << "skip has no pulse";
    EXPECT_EQ(w->OneShots("button"), 1);
    w->Seconds(0.35);
    EXPECT_EQ(w->engine.activeSceneIndex(), 3);  // level 2 plays scene 3
}

TEST_F(Screens, RestartReloadsAfterAShortPause) {
    auto w = Level("locked.json");
    Ui().gameOverPanle->SetActive(true);
    w->Steps(1);
    w->Tap("ui:RetryButton");
    EXPECT_EQ(w->haptics.pulses, std::vector<int>{40});
    w->Seconds(0.35);
    // One load comes from Level() and the second from the retry, which returns to the same scene
    // index.
    EXPECT_EQ(w->Count("scene_loaded"), 2);
    EXPECT_EQ(w->engine.activeSceneIndex(), 4);
}

TEST_F(Screens, SlotBoughtWithCoins) {
    struct Row {
        int balance;
        bool bought;
    };
    // The two balances sit on either side of the price of 150: one coin short buys nothing and
    // keeps all 149, while the exact amount buys the slot and leaves 0.
    for (Row r : {Row{149, false}, Row{150, true}}) {
        // Without the reset, the second row would start from whatever the first one left in the
        // shared store.
        store.stored.reset();
        auto w = Level("locked.json");
        w->engine.prefs().SetInt("TotalCoins", r.balance);
        // Both counts are taken before the tap, since a purchase moves one slot from the locked
        // list to the open one and the sizes depend on the fixture.
        std::size_t locked = ParkingManager::Instance()->lockedSlots.size();
        std::size_t slots = ParkingManager::Instance()->slots.size();
        Ui().outOfSlotPanel->SetActive(true);
        w->Steps(1);
        w->Tap("ui:SlotCoinButton");
        EXPECT_EQ(w->engine.prefs().GetInt("TotalCoins"), r.bought ? 0 : r.balance) << r.balance;
        EXPECT_EQ(ParkingManager::Instance()->lockedSlots.size(), r.bought ? locked - 1 : locked) << r.balance;
        EXPECT_EQ(ParkingManager::Instance()->slots.size(), r.bought ? slots + 1 : slots) << r.balance;
        EXPECT_EQ(Ui().outOfSlotPanel->activeSelf(), !r.bought) << r.balance;
        if (r.bought) {
            EXPECT_EQ(w->OneShots("button"), 1);
            EXPECT_EQ(w->audio.calls.back().volume, 0.5f);
            EXPECT_EQ(w->Count("popup"), 0);
            continue;
        }
        EXPECT_EQ(w->Events("popup").back()["text"], "Not Enough Coins!");
        EXPECT_EQ(w->OneShots("nocoin"), 1);
        EXPECT_TRUE(w->log.Contains("not enough coins"));
        // A second request before the shop opens is dropped.
        w->Seconds(0.5);
        w->Tap("ui:SlotCoinButton");
        EXPECT_EQ(w->Count("popup"), 1);
        EXPECT_FALSE(Ui().shopPanel->activeSelf());
        w->Seconds(0.75);  // about 1.2 s after the first tap
        EXPECT_TRUE(Ui().shopPanel->activeSelf());
        EXPECT_TRUE(w->log.Contains("shop panel"));
        // The flag has to drop once the popup is done, or later requests would go on being treated
        // as repeats of this one.
        EXPECT_FALSE(Ui().isInfoPlaying);
        EXPECT_FLOAT_EQ(Ui().notEnoughCoinsPopup->localScale().x, 0.0f);
    }
}

// A button that costs coins says how many: the price on the lose panel's
// slot offer and on the slot panel's coin button is the one the purchase takes.
TEST_F(Screens, SlotPricesShowWhatTheSlotCosts) {
    auto w = Level();
    ASSERT_GE(Ui().slotCostLabels.size(), 2u);
    for (auto& label : Ui().slotCostLabels) {
        ASSERT_TRUE(label);
        // The label is compared with the cost field and not with a literal, so a new price needs
        // no change here; the balances in SlotBoughtWithCoins do assume 150.
        EXPECT_EQ(label->text, std::to_string(Ui().unlockSlotCost)) << label->object().Path();
    }
    // The order of the labels matters: the first must sit directly under the first button found in
    // the lose panel.
    EXPECT_EQ(Ui().slotCostLabels[0]->object().parent(),
              &Ui().gameOverPanle->GetComponentInChildren<ButtonAction>(true)->object());
}

TEST_F(Screens, ShopCountsAndTheCoinReward) {
    store.stored.reset();
    {
        clearlot::testing::MemoryPrefsBackend& s = store;
        // This World exists to write the counts and is gone before Level() opens the next, so the
        // shop finds them in the store when it loads. Shuffle is left unset and must show as 0.
        World pre(s);
        pre.engine.prefs().SetInt("TotalSorts", 2);
        pre.engine.prefs().SetInt("Totalvips", 1);
    }
    auto w = Level();
    ShopManager* shop = ShopManager::Instance();
    ASSERT_TRUE(shop);
    EXPECT_EQ(shop->sortTxt->text, "2");
    EXPECT_EQ(shop->shuffleTxt->text, "0");
    EXPECT_EQ(shop->vipSlotTxt->text, "1");
    // Deducting from an empty count must leave 0, not -1.
    shop->DeductPowerUp(ShopManager::PowerUpType::Shuffle, 1);
    EXPECT_EQ(shop->GetTotalPowerUps(ShopManager::PowerUpType::Shuffle), 0);
    Ui().ShopButtonClicked();
    w->Seconds(0.3);
    shop->AwardReward();
    EXPECT_EQ(w->engine.prefs().GetInt("TotalCoins"), 150);
    EXPECT_TRUE(w->log.Contains("Coins granted: 150"));
    EXPECT_FALSE(Ui().shopPanel->activeSelf());
}

// Three requests for the full clip in a row give one sound. The clips get different lengths so
// that the checks can tell which of them sets how long a guard lasts.
TEST_F(Screens, SoundGuardsHoldForOneFullClip) {
    auto w = Level();
    w->audio.lengths["full"] = 0.5f;
    w->audio.lengths["sort"] = 0.1f;
    SoundController& s = *SoundController::Instance;
    s.PlayFullSound();
    s.PlayFullSound();
    s.PlayFullSound();
    s.PlaySortSound();
    w->Seconds(0.3);  // longer than `sort`, shorter than `full`
    // At 0.3 s the 0.1 s sort clip is long over, yet two requests have given one sound, so the
    // guard outlasts the clip it protects. At 0.6 s, past the 0.5 s of the full clip, both sounds
    // play again.
    s.PlaySortSound();
    EXPECT_EQ(w->OneShots("full"), 1);
    EXPECT_EQ(w->OneShots("sort"), 1);
    w->Seconds(0.3);
    s.PlayFullSound();
    s.PlaySortSound();
    EXPECT_EQ(w->OneShots("full"), 2);
    EXPECT_EQ(w->OneShots("sort"), 2);
    auto sounds = w->Events("sound");
    ASSERT_FALSE(sounds.empty());
    EXPECT_EQ(sounds.back()["clip"], "sort");
    EXPECT_EQ(sounds.back()["volume"], 1.0);
}

TEST(SmallAids, FrameRateLabelAndStagedReveal) {
    clearlot::testing::MemoryPrefsBackend store;
    World w(store);
    w.engine.LoadSceneFromText(R"({"objects":[
        {"name":"Fps","components":[{"type":"UIRect"},{"type":"Text","text":"-"},
                                    {"type":"FrameRateDisplay","showFramerate":false,"fpsText":"/Fps"}]},
        {"name":"Shown","components":[{"type":"UIRect"},{"type":"Text","text":"-"},
                                      {"type":"FrameRateDisplay","fpsText":"/Shown"}]},
        {"name":"Empty","components":[{"type":"EnableComponentsInOrder"}]},
        {"name":"Reveal","components":[{"type":"EnableComponentsInOrder","componentsToEnableWithDelay":["/A","/B","/C"]}]},
        {"name":"A","active":false},{"name":"B","active":false},{"name":"C","active":false}]})",
                               "aids");
    auto* quiet = w.Find("Fps")->GetComponent<FrameRateDisplay>();
    w.Seconds(1.1);
    // The hidden display leaves its text alone but goes on measuring, as the next check shows.
    EXPECT_EQ(w.Find("Fps")->GetComponent<Text>()->text, "-");
    EXPECT_GT(quiet->framesPerSecond, 100);
    // The prefix accepts any rate whose first digit is 1, such as 120, so the check does not hang
    // on the exact frame count.
    EXPECT_EQ(w.Find("Shown")->GetComponent<Text>()->text.rfind("FPS: 1", 0), 0u);
    EXPECT_TRUE(w.Find("Empty")->GetComponent<EnableComponentsInOrder>()->finished());

    // The first World has already run for 1.1 s, by which time its own reveal is over, so the
    // timing needs a new one starting from zero.
    World v(store);
    v.engine.LoadSceneFromText(R"({"objects":[
        {"name":"Reveal","components":[{"type":"EnableComponentsInOrder","componentsToEnableWithDelay":["/A","/B","/C"]}]},
        {"name":"A","active":false},{"name":"B","active":false},{"name":"C","active":false}]})",
                               "reveal");
    // With the defaults: about 0.03 s, 0.05 s and 0.07 s after the first
    // frame; each wait ends on a whole frame, so allow a frame per wait.
    auto shownAt = [&](const char* n) {
        // Looks before stepping and gives up after 30 frames, a quarter of a second. The steps
        // move the shared clock, so the objects must be asked for in the order they appear: an
        // object that is already active reports the current time, not the time it was shown.
        for (int f = 0; f < 30; ++f) {
            if (v.Find(n)->activeSelf()) return v.engine.clock().realTime;
            v.Steps(1);
        }
        return -1.0;
    };
    const double frame = 1.0 / 120, start = frame;
    double a = shownAt("A"), b = shownAt("B"), c = shownAt("C");
    // A frame lasts about 0.0083 s. The first wait may be off by two of them, the later ones by
    // one, since these are measured from a moment that already fell on a frame.
    EXPECT_NEAR(a - start, 0.03, 2 * frame);
    EXPECT_NEAR(b - a, 0.02, frame);
    EXPECT_NEAR(c - b, 0.02, frame);
    EXPECT_LT(a, b);
}

}  // namespace
}  // namespace progression_test
