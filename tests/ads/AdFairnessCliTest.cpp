// The shipped game through the real binary, headless with the house ads and
// the invariants checked every step: the ad flows a player can meet from the
// launch scene, and the taps a script makes, held to what a finger meets.
//   - The back key (a press of the pause button) during a rewarded video
//     meets the video, and game time stands still for the whole video.
//   - A rewarded video left with Skip before its countdown ends pays nothing.
//   - A video asked for just after another was closed is there.
//   - After a rewarded video the interstitial still waits out its gap.
//   - A vehicle the helicopter lifted refuses taps; the level plays on.
//   - One rewarded video pays one reward.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/Prefs.h"
#include "support/RunClearlot.h"
#include "support/PlayedEvents.h"

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

using Played = test_support::PlayedEvents;

class ShippedAdFlow : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("clearlot-shippedads-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    // A fresh preference file holding `ints`, then the game from `scene` with these taps.
    Played Play(const std::map<std::string, int>& ints, const std::string& taps, double until, int scene = 0,
                int seed = 1) {
        clearlot::Prefs prefs;
        for (auto& [k, v] : ints) prefs.SetInt(k, v);
        std::ofstream(dir / "prefs.json") << prefs.Serialize();
        std::ofstream(dir / "taps.txt") << taps;
        test_support::RunResult r = test_support::RunClearlot(
            {"--headless", "--seed", std::to_string(seed), "--scene", std::to_string(scene), "--events",
             "--check-invariants", "--prefs", (dir / "prefs.json").string(), "--taps", (dir / "taps.txt").string(),
             "--until", std::to_string(until)},
            {"CLEARLOT_ASSETS=", "HOME=", "XDG_DATA_HOME="},
            {"HOME=" + dir.string(), "XDG_DATA_HOME=" + (dir / "data").string()}, dir / "runs");
        Played run;
        run.status = r.exitCode;
        run.err = r.err;
        std::istringstream lines(r.out);
        for (std::string line; std::getline(lines, line);)
            if (!line.empty() && line[0] == '{') run.events.push_back(Json::parse(line, nullptr, false));
        return run;
    }
    fs::path dir;
};

// Level 7 from the launch scene: the map's play button, then the sort
// power-up's panel and its ad button. The video opens at 2.8 s of real time
// and its countdown runs out at 7.8 s.
const char* kSortByVideo = "1.0 ui:PlayButton\n2.5 ui:BtnSort\n2.8 ui:UseWithAds\n";

TEST_F(ShippedAdFlow, TheBackKeyDuringARewardedVideoNeitherPausesNorLetsGameTimeRun) {
    Played r = Play({{"LVLPRGRS", 7}},
                    std::string(kSortByVideo) +
                        "3.5 ui:PauseButton\n"  // what the back key does
                        "9   ui:AdCloseButton\n"
                        "12  ui:SoundSwitch\n"
                        "14  ui:ResumeButton\n",
                    20);
    ASSERT_EQ(r.status, 0) << r.err;  // no invariant broken, the pause's among them
    int shown = r.Find("ad_shown", 0, "format", "rewarded");
    ASSERT_GE(shown, 0);
    // The press meets the video on screen, as a finger's would.
    int press = r.Find("tap", shown, "target", "ui:PauseButton");
    ASSERT_GE(press, 0);
    int blocked = r.Find("tap_blocked", press, "target", "ui:PauseButton");
    ASSERT_EQ(blocked, press + 1);
    EXPECT_EQ(r.events[blocked]["by"], "ui:AdOverlay");
    // Game time stands still from the request to the payout.
    int paid = r.Find("ad_paid", shown);
    ASSERT_GE(paid, 0);
    EXPECT_EQ(r.T(paid), r.T(shown));
    // Whenever the player's pause is open, game time holds.
    for (int open = r.Find("paused"); open >= 0; open = r.Find("paused", open + 1)) {
        int resumed = r.Find("resumed", open);
        int end = resumed >= 0 ? resumed : static_cast<int>(r.events.size()) - 1;
        for (int i = open; i <= end; ++i) EXPECT_EQ(r.T(i), r.T(open)) << r.events[i].dump();
    }
    EXPECT_TRUE(r.Of("paused").empty());
}

TEST_F(ShippedAdFlow, ARewardedVideoLeftWithSkipPaysNothing) {
    struct Case {
        const char* what;
        std::map<std::string, int> prefs;
        std::string taps;
        std::vector<std::string> paid;  // the ad_paid rewards, in order
    };
    const Case cases[] = {
        // Skipped, then asked for again and watched to its end: one payout, for the watched one.
        {"a power-up",
         {{"LVLPRGRS", 7}},
         std::string(kSortByVideo) + "4.0 ui:AdSkipButton\n6.5 ui:UseWithAds\n12.5 ui:AdCloseButton\n",
         {"PlayerSort"}},
        // The gift box's triple claim: skipped, then the ordinary claim.
        {"the gift's triple claim",
         {{"LVLPRGRS", 11}},
         "2 ui:Claim3xButton\n3.5 ui:AdSkipButton\n5 ui:ClaimButton\n",
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Played r = Play(c.prefs, c.taps, 14);
        ASSERT_EQ(r.status, 0) << r.err;
        int skip = r.Find("tap", 0, "target", "ui:AdSkipButton");
        ASSERT_GE(skip, 0);
        int closed = r.Find("ad_closed", skip);
        ASSERT_GE(closed, 0);
        EXPECT_EQ(r.Find("ad_skipped", skip), closed + 1);
        // Time runs again at once, and nothing is paid for the skipped video.
        int resumed = r.Find("time_scale", closed);
        ASSERT_GE(resumed, 0);
        EXPECT_EQ(r.events[resumed]["value"], 1.0);
        int nextShow = r.Find("ad_shown", closed);
        int paidAfterSkip = r.Find("ad_paid", closed);
        if (paidAfterSkip >= 0) {
            EXPECT_GT(paidAfterSkip, nextShow) << "the skipped video paid";
        }
        EXPECT_EQ(r.Values("ad_paid", "reward"), c.paid);
    }
    // The gift's ordinary claim still gives its amount, once.
    Played g = Play({{"LVLPRGRS", 11}}, "2 ui:Claim3xButton\n3.5 ui:AdSkipButton\n5 ui:ClaimButton\n", 8);
    ASSERT_EQ(g.status, 0) << g.err;
    ASSERT_EQ(g.Of("gift_opened").size(), 1u);
    ASSERT_EQ(g.Of("gift_claimed").size(), 1u);
    EXPECT_EQ(g.Of("gift_claimed")[0]["amount"], g.Of("gift_opened")[0]["amount"]);
}

TEST_F(ShippedAdFlow, AVideoAskedForJustAfterAnotherClosedIsThere) {
    // Closed at 10 s; the shuffle's video is asked for a second later.
    Played r = Play({{"LVLPRGRS", 7}},
                    std::string(kSortByVideo) + "10 ui:AdCloseButton\n10.6 ui:BtnShuffle\n11.0 ui:UseWithAds\n", 14);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(r.Of("popup").empty()) << r.Values("popup", "text")[0];
    EXPECT_EQ(r.Values("ad_shown", "format"), (std::vector<std::string>{"rewarded", "rewarded"}));
    // The ad loaded after the first video's payout is the one shown: no request after it.
    int closed = r.Find("ad_closed", 0, "format", "rewarded");
    ASSERT_GE(closed, 0);
    int second = r.Find("ad_shown", closed, "format", "rewarded");
    ASSERT_GT(second, closed);
    for (int i = closed; i < second; ++i) EXPECT_NE(r.events[i]["event"], "ad_request") << r.events[i].dump();
}

TEST_F(ShippedAdFlow, AnInterstitialWaitsOutItsGapAfterARewardedVideo) {
    // A restart from the pause panel 7 s after the video's payout: the 30 s
    // since start have not passed, so no interstitial comes.
    Played r = Play({{"LVLPRGRS", 7}},
                    std::string(kSortByVideo) + "9 ui:AdCloseButton\n15 ui:PauseButton\n15.3 ui:RestartButton\n", 20);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.Values("ad_shown", "format"), std::vector<std::string>{"rewarded"});
    EXPECT_EQ(r.Values("scene_loaded", "index"), (std::vector<std::string>{"0", "1", "8", "8"}));
    EXPECT_NE(r.err.find("Interstitial held back"), std::string::npos);
}

TEST_F(ShippedAdFlow, AVehicleTheHelicopterLiftedRefusesTapsAndTheLevelPlaysOn) {
    // Level 5 (scene 6) on its own, with stored VIP uses: armed, C is taken,
    // then C is tapped again while it hangs under the helicopter.
    Played r = Play({{"LVLPRGRS", 5}, {"Totalvips", 3}},
                    "1.0 ui:VipSpace\n2.0 Level/Lot/C\n2.4 Level/Lot/C\n9.0 Level/Lot/A\n", 12, 6, 9);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.Values("vehicle_tapped", "result"), (std::vector<std::string>{"helicopter", "drive"}));
    EXPECT_EQ(r.Values("vehicle_tapped", "vehicle"), (std::vector<std::string>{"Level/Lot/C", "Level/Lot/A"}));
    // The second tap on C finds nothing to tap: its collider is off.
    int again = r.Find("tap_blocked", 0, "target", "Level/Lot/C");
    ASSERT_GE(again, 0);
    EXPECT_EQ(r.events[again]["by"], "none");
    EXPECT_EQ(r.Values("vehicle_departed", "vehicle"), std::vector<std::string>{"C"});
    EXPECT_GE(r.Find("vehicle_parked", 0, "vehicle", "Level/Slots/S1/A"), 0);
}

TEST_F(ShippedAdFlow, OneRewardedVideoPaysOneReward) {
    // Level 3: the sort's video, then, while it is still on screen after its
    // payout, the shuffle's button and its ad button, then the close.
    Played r = Play({{"LVLPRGRS", 3}},
                    "0.5 ui:PlayButton\n3.0 ui:BtnSort\n3.5 ui:UseWithAds\n11.0 ui:BtnShuffle\n11.5 ui:UseWithAds\n"
                    "13.0 ui:AdCloseButton\n",
                    16);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.Values("ad_shown", "format"), std::vector<std::string>{"rewarded"});
    EXPECT_EQ(r.Values("ad_paid", "reward"), std::vector<std::string>{"PlayerSort"});
    EXPECT_EQ(r.Values("powerup_used", "type"), std::vector<std::string>{"SortPlayers"});
    // The shuffle's button lay under the video.
    int blocked = r.Find("tap_blocked", 0, "target", "ui:BtnShuffle");
    ASSERT_GE(blocked, 0);
    EXPECT_EQ(r.events[blocked]["by"], "ui:AdOverlay");
}

}  // namespace
