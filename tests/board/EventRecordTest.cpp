// The event log is the game's record: every pulse and sound the player gets
// has its event, and a panel's event comes in the step the panel appears.
#include "frontends/common/OverlayAssets.h"
#include "board/PuzzleHarness.h"
#include "game/board/Vehicle.h"
#include "levels/AutoPlay.h"
#include "game/FixedStepRunner.h"
#include "game/feedback/SoundController.h"
#include "game/screens/UIManager.h"

using namespace puzzle_test;

namespace {

Json Screens() {
    return Json::array({{{"name", "Screens"},
                         {"components",
                          {{{"type", "UIManager"},
                            {"winPanel", "/Screens/Win"},
                            {"gameOverPanle", "/Screens/GameOver"},
                            {"outOfSlotPanel", "/Screens/OutOfSlot"},
                            {"outOfSlotFailPanel", "/Screens/OutOfSlotFail"}}}},
                         {"children",
                          {{{"name", "Win"}, {"active", false}},
                           {{"name", "GameOver"}, {"active", false}},
                           {{"name", "OutOfSlot"}, {"active", false}},
                           {{"name", "OutOfSlotFail"}, {"active", false}}}}}});
}

int Count(const std::vector<Event>& events, const std::string& field, const Json& value) {
    int n = 0;
    for (auto& e : events) n += e.fields.value(field, Json()) == value;
    return n;
}

}  // namespace

TEST(EventRecord, EveryPulseAndSoundHasItsEventAndPanelsAreReportedOnTime) {
    Level level;
    Json lot = Json::array({Veh("car", "A", -3, 0), Veh("car", "Rear", 3, -4), Veh("car", "Front", 3, 0)});
    level.LoadDoc(LevelDoc(lot, 4, 0, Screens()));
    level.Open();
    level.TapNow("Level/Lot/Rear");  // blocked: a pulse, no sound
    ASSERT_EQ(level.TapResults("Level/Lot/Rear"), std::vector<std::string>{"blocked"});
    ASSERT_TRUE(level.RunUntil([&] { return !Vehicle::isMovingStraight; }, 2));
    for (const char* name : {"A", "Front", "Rear"}) {
        ASSERT_TRUE(level.RunUntil([&] { return !Vehicle::isMovingStraight; }, 3));
        level.TapNow(std::string("Level/Lot/") + name);
    }
    auto* ui = UIManager::instance.get();
    ASSERT_NE(ui, nullptr);
    std::int64_t shownFrame = -1;
    ASSERT_TRUE(level.RunUntil(
        [&] {
            if (shownFrame < 0 && ui->winPanel->activeInHierarchy()) shownFrame = level.engine.clock().frameCount;
            return shownFrame >= 0;
        },
        60));
    level.RunFor(0.5);

    // Every vibration the device got is in the log, and so is every one-shot sound.
    std::vector<Event> haptics = level.Events("haptic");
    EXPECT_EQ(haptics.size(), level.haptics.pulses.size());
    EXPECT_GE(Count(haptics, "ms", 40), 4);  // the blocked tap and the three drives
    int oneShots = 0, sorts = 0;
    for (auto& c : level.audio.calls) {
        oneShots += c.what == "oneshot";
        sorts += c.what == "oneshot" && c.clip == SoundController::Instance->sort;
    }
    std::vector<Event> sounds = level.Events("sound");
    EXPECT_EQ(static_cast<int>(sounds.size()), oneShots);
    EXPECT_GT(sorts, 0) << "no passenger boarded";
    EXPECT_EQ(Count(sounds, "clip", SoundController::Instance->sort), sorts);

    // The win panel's event carries the time of the step it appeared in.
    std::vector<Event> shown = level.Events("panel_shown");
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].fields.value("name", ""), "winPanel");
    EXPECT_NEAR(shown[0].t, shownFrame / 120.0, 0.6e-3);  // the log keeps whole milliseconds
}

// A model that is wrong about a level must not make autoplay claim a win the
// game did not have: its closing line reports what the game did.
TEST(EventRecord, AutoplayClosesWithWhatTheGameDid) {
    FixtureAssets assets;
    assets.files["build.json"] = R"({"scenes": ["row.json"]})";
    FixedStepRunner runner(3);
    clearlot::testing::RecordingLog log;
    clearlot::testing::RecordingEvents events;
    runner.engine().log().SetSink(&log);
    runner.engine().events().SetSink(&events);
    std::string error;
    ASSERT_TRUE(runner.Start(assets, nullptr, 0, &error)) << error;
    EXPECT_EQ(levels::AutoPlay(runner, 60, true), 0);
    bool won = false;
    for (auto& l : events.lines) won = won || l.find("\"event\":\"level_won\"") != std::string::npos;
    std::string closing;
    for (auto& [lvl, line] : log.lines)
        if (line.rfind("autoplay: the game was ", 0) == 0) closing = line;
    ASSERT_FALSE(closing.empty()) << "no closing line";
    if (won) {
        EXPECT_EQ(closing.rfind("autoplay: the game was won", 0), 0u) << closing;
    } else {
        EXPECT_EQ(closing.find("the game was won"), std::string::npos) << closing;
        EXPECT_NE(closing.find("disagrees"), std::string::npos) << closing;
    }
}

// Without --until, autoplay plays the level out and stops soon after it is
// decided; a limit that comes first is named as the reason, not the model.
TEST(EventRecord, AutoplayPlaysOutTheLevelOrNamesTheLimit) {
    struct Case {
        int scene;
        double limit;
        bool stopOnceDecided;
        const char* closing;
    };
    for (const Case& c : {Case{2, 600, true, "autoplay: the game was won after 4 of 4 taps"},
                          Case{7, 8, false, "by --until 8 s; a larger --until"}}) {
        OverlayAssets assets;
        FixedStepRunner runner(1);
        clearlot::testing::RecordingLog log;
        clearlot::testing::RecordingEvents events;
        runner.engine().log().SetSink(&log);
        runner.engine().events().SetSink(&events);
        std::string error;
        ASSERT_TRUE(runner.Start(assets, nullptr, c.scene, &error)) << error;
        EXPECT_EQ(levels::AutoPlay(runner, c.limit, false, c.stopOnceDecided), 0);
        std::string closing;
        for (auto& [lvl, line] : log.lines)
            if (line.rfind("autoplay: the game was ", 0) == 0) closing = line;
        EXPECT_NE(closing.find(c.closing), std::string::npos) << "scene " << c.scene << ": " << closing;
        EXPECT_EQ(closing.find("disagrees"), std::string::npos) << closing;
        if (c.stopOnceDecided) {
            double wonAt = -1;
            for (auto& l : events.lines)
                if (l.find("\"event\":\"level_won\"") != std::string::npos) wonAt = Json::parse(l).value("t", -1.0);
            ASSERT_GE(wonAt, 0) << "no level_won event";
            // Its won event is in the log, and the run did not go on to the limit.
            EXPECT_GE(runner.engine().clock().realTime, wonAt);
            EXPECT_LE(runner.engine().clock().realTime, wonAt + levels::kDecidedTail);
        }
    }
}
