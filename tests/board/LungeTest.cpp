// A blocked vehicle lunges at its blocker; when the blocker has moved off
// before the lunge reaches it, the lunge still ends in a bounce and gives
// back every lock the tap took.
#include "board/PuzzleHarness.h"
#include "game/board/Vehicle.h"
#include "engine/Tween.h"
#include "frontends/common/FileAssetSource.h"
#include "frontends/common/TapScript.h"
#include "game/FixedStepRunner.h"

using namespace puzzle_test;

namespace {

class EventLines final : public IEventSink {
public:
    void WriteLine(std::string_view json) override { lines.emplace_back(json); }
    std::vector<std::string> lines;
    std::vector<std::string> TapResults(const std::string& vehicle) const {
        std::vector<std::string> out;
        for (auto& l : lines) {
            Json j = Json::parse(l);
            if (j.value("event", "") == "vehicle_tapped" && j.value("vehicle", "") == vehicle)
                out.push_back(j.value("result", ""));
        }
        return out;
    }
};

// A build list that puts `scene` at build index `index`, as it stood in the shipped build.
std::string BuildList(const std::string& scene, int index) {
    Json list = Json::array();
    for (int i = 0; i <= index; ++i) list.push_back(scene);
    return Json{{"scenes", list}}.dump();
}

}  // namespace

// The fixture: the rear car of a row lunges at the middle one, which slides
// sideways out of the lane (as a garage's released car does) before contact.
TEST(Lunge, ALungeThatMeetsNothingBouncesBackAndFreesTheVehicle) {
    Level level;
    level.Load("row.json");
    level.Open();
    Vehicle* rear = level.Get<Vehicle>("Level/Lot/Rear");
    SceneObject& middle = *level.Obj("Level/Lot/Middle");
    Vec3 start = rear->object().position();
    level.TapNow("Level/Lot/Rear");
    ASSERT_EQ(level.TapResults("Level/Lot/Rear"), std::vector<std::string>{"blocked"});
    tween::MoveTo(middle, middle.position() + Vec3{-8, 0, 0}, 0.05);

    ASSERT_TRUE(level.RunUntil([&] { return !rear->isMovingForward; }, 1.0))
        << "the lunge ended without a contact and left the vehicle lunging for good";
    EXPECT_FALSE(Vehicle::isMovingStraight);
    EXPECT_EQ(Vehicle::GetCounter(), 0);
    EXPECT_TRUE(NearlyEqual(rear->object().position(), start, 1e-3f));
    EXPECT_EQ(level.OneShots("hit"), 0);  // nothing was hit
    EXPECT_EQ(level.Events("vehicle_lunge_missed").size(), 1u);
    // It takes taps again: the next one lunges at the front car, still in its lane.
    level.RunFor(0.2);
    level.TapNow("Level/Lot/Rear");
    EXPECT_EQ(level.TapResults("Level/Lot/Rear").back(), "blocked");
    level.RunFor(3);
    EXPECT_FALSE(level.broken) << *level.broken;
}

// Level 17 as it was (scene 18), seed 1: C is tapped while the garage's
// released car slides across its lane. Every moment of that slide must leave
// C tappable.
TEST(Lunge, LevelSeventeenCTappedDuringTheGarageSlideStaysPlayable) {
    for (double after : {0.21, 0.23, 0.25, 0.28}) {
        SCOPED_TRACE("C tapped " + std::to_string(after) + " s after P");
        FixedStepRunner runner(1);
        // Level 17 as it shipped when this was found (garage_lane.json), at its build index.
        FixtureAssets assets;
        assets.files["build.json"] = BuildList("garage_lane.json", 18);
        EventLines events;
        clearlot::testing::RecordingLog log;
        runner.engine().log().SetSink(&log);
        runner.engine().events().SetSink(&events);
        runner.SetTaps({{0.5, "Level/Lot/I", 1},
                        {1.5, "Level/Lot/B", 2},
                        {2.5, "Level/Lot/P", 3},
                        {2.5 + after, "Level/Lot/C", 4},
                        {8.0, "Level/Lot/C", 5}});
        std::string error;
        ASSERT_TRUE(runner.Start(assets, nullptr, 18, &error)) << error;
        runner.RunUntil(7.9);
        Vehicle* c = runner.engine().FindObject("Level/Lot/C")->GetComponent<Vehicle>();
        ASSERT_NE(c, nullptr);
        std::vector<std::string> first = events.TapResults("Level/Lot/C");
        ASSERT_EQ(first.size(), 1u);
        EXPECT_FALSE(c->isMovingForward) << "C's first tap was " << first[0];
        EXPECT_FALSE(Vehicle::isMovingStraight);
        runner.RunUntil(8.2);
        std::vector<std::string> results = events.TapResults("Level/Lot/C");
        ASSERT_EQ(results.size(), 2u);
        EXPECT_NE(results[1], "ignored") << "C no longer takes a tap (its first was " << results[0] << ")";
        runner.RunUntil(12);
        auto broken = FirstBrokenInvariant(runner.engine());
        EXPECT_FALSE(broken) << *broken;
    }
}

// Found by the random-play soak: a vehicle parking while another one lunged
// released the shared lock, so a third drove out through the lunging one; it
// parked with its slot given back and later took a tap in the slot. The taps
// replay that run; every step must keep the board's invariants.
TEST(Lunge, ParkingWhileAnotherVehicleLungesKeepsTheLot) {
    FixedStepRunner runner(2);
    // Level 2 as it shipped when the soak found this (lunge_lock.json), at its build index.
    FixtureAssets assets;
    assets.files["build.json"] = BuildList("lunge_lock.json", 3);
    EventLines events;
    clearlot::testing::RecordingLog log;
    runner.engine().log().SetSink(&log);
    runner.engine().events().SetSink(&events);
    TapScriptResult taps = ReadTapScript(std::string(CLEARLOT_FIXTURE_DIR) + "/soak/scene3-seed2.taps");
    ASSERT_TRUE(taps.ok()) << taps.error;
    runner.SetTaps(taps.taps);
    std::string error;
    ASSERT_TRUE(runner.Start(assets, nullptr, 3, &error)) << error;
    std::optional<std::string> broken;
    std::int64_t frame = 0;
    runner.RunUntil(72, [&] {
        broken = FirstBrokenInvariant(runner.engine());
        frame = runner.engine().clock().frameCount;
        return !broken;
    });
    EXPECT_FALSE(broken) << *broken << " at frame " << frame;
    for (const std::string& result : events.TapResults("Level/Slots/S3/D"))
        EXPECT_EQ(result, "ignored") << "a parked vehicle drove off";
}
