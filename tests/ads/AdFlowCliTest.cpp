// Ads end to end through the real binary with the house networks: a lost
// level revived by a rewarded video, every power-up and the coin video paid by
// an ad, the gift box's triple claim, and what the player hears of offline and
// empty networks.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/Engine.h"
#include "engine/Prefs.h"
#include "frontends/common/FilePrefsBackend.h"
#include "support/PlayedEvents.h"

namespace fs = std::filesystem;
using Json = nlohmann::json;

namespace {

using Played = test_support::PlayedEvents;

// Runs the built game binary as a child process on a small test level and judges each ad flow by
// the events it prints. SetUp builds a private asset folder, StoreLevel may seed the preference
// file, Play writes a tap script, runs the binary and parses its output, and the tests then look
// at the order and values of the events. The preference file stays between runs within one test,
// so whatever should start fresh must delete it first. Stderr() returns the text of the latest run
// only, since each run overwrites that file.
class AdFlow : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and test name keep tests running in parallel out of each other's folders;
        // the remove below clears leftovers from an earlier process that had the same id.
        dir = fs::temp_directory_path() / ("clearlot-adflow-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir / "scenes");
        fs::copy(fs::path(CLEARLOT_ASSET_DIR) / "prefabs", dir / "prefabs", fs::copy_options::recursive);
        fs::copy(fs::path(CLEARLOT_ASSET_DIR) / "materials", dir / "materials", fs::copy_options::recursive);
        for (const char* s : {"launch.json", "map.json"})
            fs::copy(fs::path(CLEARLOT_ASSET_DIR) / "scenes" / s, dir / "scenes" / s);
        // Two open slots and one locked: parking two cars that nobody waits for loses with the revive on offer.
        std::ifstream in(fs::path(CLEARLOT_FIXTURE_DIR) / "puzzle" / "fulllot.json");
        Json level = Json::parse(in);
        // A reference into `level`, so the edits below end up in the JSON that is dumped to
        // level.json.
        Json& ov = level["objects"][0]["overrides"];
        // This path must match the slot added under Slots below: the name L1 there is the last
        // part of /Level/Slots/L1.
        ov["Managers"]["components"][0]["lockedSlots"] = Json::array({"/Level/Slots/L1"});
        ov["Slots"]["children"].push_back(
            {{"prefab", "prefabs/slot_locked.json"}, {"name", "L1"}, {"position", {1, 1, 11}}});
        std::ofstream(dir / "scenes" / "level.json") << level.dump(1);
        Json list = Json::array({"scenes/launch.json", "scenes/map.json"});
        // Every level number leads to the same board. With launch and map first the list has 14
        // scenes, indexes 0 to 13, so level 11, which is scene 12, still finds an entry.
        for (int i = 0; i < 12; ++i) list.push_back("scenes/level.json");
        std::ofstream(dir / "build.json") << Json{{"scenes", list}}.dump();
    }
    void TearDown() override { fs::remove_all(dir); }

    // Writes progress through the same preference backend and path that Play hands to the binary,
    // so it has to run before Play.
    void StoreLevel(int level) {
        clearlot::Engine e;
        clearlot::FilePrefsBackend backend((dir / "prefs.json").string());
        ASSERT_TRUE(e.prefs().Attach(&backend, &e.log()));
        e.prefs().SetInt("LVLPRGRS", level);
        e.prefs().Save();
    }

    Played Play(const std::string& taps, double until, const std::string& extra = "") {
        fs::path tapFile = dir / "taps.txt";
        // The temporary stream closes at the end of this statement, so the script is fully on disk
        // before the binary starts.
        std::ofstream(tapFile) << taps;
        // The shell that popen starts splits `extra` into words, so "--ads flaky --seed 9" arrives
        // as four arguments, and it also carries out the redirect of stderr.
        std::string cmd = std::string(CLEARLOT_BINARY) + " --headless --check-invariants --events --assets " +
                          dir.string() + " --prefs " + (dir / "prefs.json").string() + " --taps " + tapFile.string() +
                          " --until " + std::to_string(until) + " " + extra + " 2>" + (dir / "stderr.txt").string();
        Played r;
        FILE* p = popen(cmd.c_str(), "r");
        if (!p) return r;
        char buf[4096];
        std::size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
        int st = pclose(p);
        // A run ended by a signal has no exit code and becomes -1, so it cannot pass for a clean
        // 0.
        r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
        std::istringstream lines(r.out);
        // Only lines that open with a brace are events. Parsing without exceptions turns a
        // malformed line into a discarded value instead of ending the test.
        for (std::string line; std::getline(lines, line);)
            if (!line.empty() && line[0] == '{') r.events.push_back(Json::parse(line, nullptr, false));
        return r;
    }
    std::string Stderr() const {
        std::ifstream in(dir / "stderr.txt");
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }

    fs::path dir;
};

// The level loads at once from the launch scene; the primary rewarded ad is in by 1.5 s.
constexpr const char* kLoss =
    "0.5 Level/Lot/C5\n"
    "1.5 Level/Lot/C6\n";

TEST_F(AdFlow, ALostLevelIsRevivedByARewardedVideoAndPlayGoesOn) {
    Played r = Play(std::string(kLoss) +
                        "8    ui:ReviveButton\n"
                        "10   ui:AdCloseButton\n"  // too early: the countdown still runs
                        "14.5 ui:AdCloseButton\n"
                        "16   Level/Lot/C0\n",
                    20);
    ASSERT_EQ(r.status, 0) << Stderr();
    // Find returns an index or -1, and each search below starts from an earlier hit, so the
    // indexes prove order as well as presence: lost, time stopped, video shown, paid, panel
    // hidden.
    int lost = r.Find("level_lost", 0, "panel", "gameOverPanle");
    ASSERT_GE(lost, 0);
    int stop = r.Find("time_scale", lost);
    ASSERT_GE(stop, 0);
    EXPECT_EQ(r.events[stop]["value"], 0.0);
    int shown = r.Find("ad_shown", stop, "format", "rewarded");
    int paid = r.Find("ad_paid", stop);
    // Starts one past `stop`, or the search would find the stop event itself again.
    int resume = r.Find("time_scale", stop + 1);
    ASSERT_GE(shown, 0);
    ASSERT_GE(paid, 0);
    ASSERT_GE(resume, 0);
    EXPECT_EQ(r.events[resume]["value"], 1.0);
    EXPECT_EQ(r.events[paid]["reward"], "Revive");
    // Game time stood still for the whole video.
    EXPECT_EQ(r.events[stop]["t"], r.events[paid]["t"]);
    EXPECT_LT(shown, paid);
    int hidden = r.Find("panel_hidden", paid, "name", "gameOverPanle");
    EXPECT_GT(hidden, paid);
    EXPECT_GE(r.Find("ad_closed", paid, "format", "rewarded"), 0);
    EXPECT_EQ(r.Of("ad_paid").size(), 1u);
    // Play goes on: the revived level takes taps again.
    int drove = r.Find("vehicle_tapped", hidden, "vehicle", "Level/Lot/C0");
    ASSERT_GE(drove, 0);
    EXPECT_EQ(r.events[drove]["result"], "drive");
    // The early tap at 10 s found no active close button, which shows that the button appears only
    // after the countdown.
    EXPECT_NE(Stderr().find("no active object named \"AdCloseButton\""), std::string::npos);
}

TEST_F(AdFlow, EachPowerUpAndTheCoinVideoArePaidByAnAd) {
    // Each close comes 5.7 s after its request, for example 2.3 to 8, which leaves room for the
    // video's countdown. Each video must be closed before the next button can be reached.
    Played r = Play(
        "2    ui:BtnSort\n"
        "2.3  ui:UseWithAds\n"
        "8    ui:AdCloseButton\n"
        "11   ui:BtnShuffle\n"
        "11.3 ui:UseWithAds\n"
        "17   ui:AdCloseButton\n"
        "20   ui:VipSpace\n"
        "20.3 ui:UseWithAds\n"
        "26   ui:AdCloseButton\n"
        "29   ui:ShopButton\n"
        "29.8 ui:WatchVideoButton\n"
        "35.5 ui:AdCloseButton\n",
        37);
    ASSERT_EQ(r.status, 0) << Stderr();
    EXPECT_EQ(r.Values("ad_paid", "reward"),
              (std::vector<std::string>{"PlayerSort", "CarShuffle", "Heli_VIP", "coins"}));
    EXPECT_EQ(r.Values("powerup_used", "type"), (std::vector<std::string>{"SortPlayers", "ShuffleCar", "Helicopter"}));
    EXPECT_EQ(r.Values("powerup_used", "paid"), (std::vector<std::string>{"ad", "ad", "ad"}));
    EXPECT_EQ(r.Values("coins", "total").back(), "150");
    // One stop and one restart for each of the four videos; a missing 1.0 would mean game time was
    // left standing.
    EXPECT_EQ(r.Values("time_scale", "value"),
              (std::vector<std::string>{"0.0", "1.0", "0.0", "1.0", "0.0", "1.0", "0.0", "1.0"}));
    EXPECT_TRUE(r.Of("popup").empty());
}

TEST_F(AdFlow, AnExtraSlotIsBoughtWithAVideo) {
    Played r = Play(std::string(kLoss) +
                        "6    ui:SlotOfferButton\n"
                        "6.5  ui:SlotAdButton\n"
                        "12   ui:AdCloseButton\n",
                    14);
    ASSERT_EQ(r.status, 0) << Stderr();
    EXPECT_EQ(r.Values("ad_paid", "reward"), std::vector<std::string>{"ParkingSlot2"});
    int paid = r.Find("ad_paid");
    EXPECT_GT(r.Find("panel_hidden", paid, "name", "outOfSlotPanel"), paid);
    // The single pair belongs to the video: filling the slots does not stop game time by itself.
    EXPECT_EQ(r.Values("time_scale", "value"), (std::vector<std::string>{"0.0", "1.0"}));
}

// Restarts ask for an interstitial; one opens only once 30 s of game time have passed since the last.
TEST_F(AdFlow, RestartInterstitialsWaitForTheGap) {
    Played r = Play(std::string(kLoss) +
                        "20  ui:RetryButton\n"  // 20 s in: held back
                        "22  Level/Lot/C5\n"
                        "23  Level/Lot/C6\n"
                        "31  ui:RetryButton\n"  // shown
                        "35  ui:AdCloseButton\n"
                        "36  Level/Lot/C5\n"
                        "37  Level/Lot/C6\n"
                        "45  ui:RetryButton\n",  // 14 s after the last: held back
                    47);
    ASSERT_EQ(r.status, 0) << Stderr();
    // Launch, the level, and three retries: a retry reloads the level whether or not an
    // interstitial opens.
    EXPECT_EQ(r.Of("scene_loaded").size(), 5u);
    ASSERT_EQ(r.Of("ad_shown").size(), 1u);
    EXPECT_EQ(r.Of("ad_shown")[0]["format"], "interstitial");
    // The ad opens 0.3 s after the tap at 31. Game time matches the script's clock here because
    // nothing stopped it.
    EXPECT_NEAR(r.Of("ad_shown")[0]["t"].get<double>(), 31.3, 0.01);
    EXPECT_EQ(r.Values("ad_closed", "format"), std::vector<std::string>{"interstitial"});
    EXPECT_TRUE(r.Of("time_scale").empty());  // an interstitial never stops game time
}

TEST_F(AdFlow, TheGiftBoxTriplesItsCoinsForAVideo) {
    StoreLevel(11);
    Played r = Play(
        "2    ui:Claim3xButton\n"
        "8    ui:AdCloseButton\n",
        10);
    ASSERT_EQ(r.status, 0) << Stderr();
    ASSERT_EQ(r.Of("gift_opened").size(), 1u);
    // The base amount is read from the log rather than fixed here; a box opened with 50 would have
    // to be claimed as 150.
    int amount = r.Of("gift_opened")[0]["amount"];
    EXPECT_EQ(r.Values("ad_paid", "reward"), std::vector<std::string>{"claim3XCoins"});
    ASSERT_EQ(r.Of("gift_claimed").size(), 1u);
    EXPECT_EQ(r.Of("gift_claimed")[0]["amount"], 3 * amount);
}

TEST_F(AdFlow, OfflineAndEmptyNetworksTellThePlayerWhy) {
    struct Case {
        const char* args;
        const char* popup;
        bool requests;  // whether any ad is asked of a network
    };
    const Case cases[] = {
        {"--ads offline", "No Internet!", false},
        {"--offline", "No Internet!", false},
        {"--ads nofill", "Not available!", true},
        {"--ads off", "Not available!", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        // Each case starts from an empty profile, not from what the previous case saved.
        fs::remove(dir / "prefs.json");
        Played r = Play(std::string(kLoss) + "8 ui:ReviveButton\n", 10, c.args);
        ASSERT_EQ(r.status, 0) << Stderr();
        std::vector<std::string> popups = r.Values("popup", "text");
        ASSERT_FALSE(popups.empty());
        // Only the last popup is compared, as the revive tap is the last thing the script does.
        EXPECT_EQ(popups.back(), c.popup);
        EXPECT_TRUE(r.Of("ad_paid").empty());
        EXPECT_TRUE(r.Of("ad_shown").empty());
        // A request that cannot be served must leave game time running, or the player would be
        // stuck with no video to close.
        EXPECT_TRUE(r.Of("time_scale").empty());
        // Offline, the game answers without asking a network; with nofill and off the requests are
        // made and bring nothing.
        EXPECT_EQ(!r.Of("ad_request").empty(), c.requests);
        EXPECT_EQ(r.Of("ad_loaded").empty(), true);
    }
}

TEST_F(AdFlow, TheSameSeedTapsAndProfileGiveTheSameLog) {
    const std::string taps =
        std::string(kLoss) + "8 ui:ReviveButton\n14 ui:AdSkipButton\n20 ui:BtnSort\n20.5 ui:UseWithAds\n";
    // Both runs need the same starting profile, and the first run may save into this file.
    fs::remove(dir / "prefs.json");
    Played a = Play(taps, 30, "--ads flaky --seed 9");
    fs::remove(dir / "prefs.json");
    Played b = Play(taps, 30, "--ads flaky --seed 9");
    ASSERT_EQ(a.status, 0) << Stderr();
    // Guards against an empty match: two runs that never asked for an ad would prove nothing about
    // the flaky networks.
    EXPECT_FALSE(a.Of("ad_request").empty());
    EXPECT_EQ(a.out, b.out);
}

TEST_F(AdFlow, ABadProfileIsRefusedWithTheChoices) {
    Played r = Play("", 1, "--ads sometimes");
    // The unknown name ends the run with exit code 2, and the message lists the accepted names.
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(Stderr().find("--ads sometimes: expected one of normal, nofill, flaky, offline, off"), std::string::npos)
        << Stderr();
}

}  // namespace
