// Fixture levels played from start to end by tap scripts through the headless
// runner, with every invariant checked at every frame boundary.
#include "board/PuzzleHarness.h"
#include "game/FixedStepRunner.h"
#include "frontends/common/TapScript.h"

using namespace puzzle_test;

namespace {

struct Played {
    std::vector<Event> events;
    std::optional<std::string> broken;
    std::int64_t brokenFrame = -1;
};

// Plays one scene with a fresh runner for a fixed time and returns everything recorded. The checks
// inside are EXPECT because ASSERT needs a function that returns void.
Played Play(const std::string& scene, const std::string& taps, double seconds, std::uint64_t seed = 1) {
    Played out;
    FixtureAssets assets;
    // A build list held in memory that names just this scene; it has to be in place before Start
    // is given the assets.
    assets.files["build.json"] = "{\"scenes\": [\"" + scene + "\"]}";
    FixedStepRunner runner(seed);
    clearlot::testing::RecordingEvents sink;
    // Attached before Start so that events sent while the level loads are recorded too.
    runner.engine().events().SetSink(&sink);
    auto script = assets.ReadText(taps);
    EXPECT_TRUE(script) << taps;
    TapScriptResult parsed = ParseTapScript(*script, taps);
    EXPECT_TRUE(parsed.error.empty()) << parsed.error;
    runner.SetTaps(parsed.taps);
    std::string error;
    EXPECT_TRUE(runner.Start(assets, nullptr, 0, &error)) << error;
    // Whole seconds convert exactly at 120 steps each: 20 s ends at frame 2400.
    auto steps = static_cast<std::int64_t>(seconds * 120);
    while (runner.engine().clock().frameCount < steps) {
        runner.StepOnce();
        if (!out.broken)
            if (auto name = FirstBrokenInvariant(runner.engine())) {
                out.broken = name;
                out.brokenFrame = runner.engine().clock().frameCount;
            }
    }
    for (auto& line : sink.lines) {
        Json j = Json::parse(line);
        out.events.push_back({j.value("t", 0.0), j.value("event", ""), j});
    }
    return out;
}

// Gives one entry per matching event, "" where the field is absent, so the size also serves as a
// count. A field that is present must hold a string, or the JSON library throws.
std::vector<std::string> Names(const Played& p, const std::string& name, const std::string& field) {
    std::vector<std::string> out;
    for (auto& e : p.events)
        if (e.name == name) out.push_back(e.fields.value(field, ""));
    return out;
}

TEST(WholeLevel, ATapScriptPlaysTheSmallLevelToAWin) {
    for (std::uint64_t seed : {1u, 2u, 3u}) {
        Played p = Play("small.json", "win.taps", 20, seed);
        EXPECT_FALSE(p.broken) << "seed " << seed << ": " << *p.broken << " at frame " << p.brokenFrame;
        // The extra parentheses keep the commas inside the braces from splitting the macro's
        // arguments.
        EXPECT_EQ(Names(p, "vehicle_tapped", "result"), (std::vector<std::string>{"drive", "drive", "drive"}));
        EXPECT_EQ(Names(p, "vehicle_parked", "slot").size(), 3u);
        EXPECT_EQ(Names(p, "passenger_boarded", "color").size(), 14u);
        EXPECT_EQ(Names(p, "vehicle_departed", "vehicle").size(), 3u);
        EXPECT_EQ(Names(p, "level_won", "event").size(), 1u) << "seed " << seed;
        EXPECT_TRUE(Names(p, "level_lost", "panel").empty());
    }
}

TEST(WholeLevel, ATapScriptPlaysTheFullLotToALoss) {
    Played p = Play("fulllot.json", "loss.taps", 10);
    EXPECT_FALSE(p.broken) << *p.broken << " at frame " << p.brokenFrame;
    // The ignored tap takes no slot, so the two that drive use up the space and the fourth finds
    // none.
    EXPECT_EQ(Names(p, "vehicle_tapped", "result"), (std::vector<std::string>{"drive", "ignored", "drive", "no_slot"}));
    // Comparing the full list also proves that each hint appears once and in this order.
    EXPECT_EQ(Names(p, "hint", "text"), (std::vector<std::string>{"Only one space left!", "Out of Space!"}));
    EXPECT_EQ(Names(p, "level_lost", "panel"), std::vector<std::string>{"outOfSlotFailPanel"});
    EXPECT_TRUE(Names(p, "passenger_boarded", "color").empty());
    EXPECT_TRUE(Names(p, "level_won", "event").empty());
}

TEST(WholeLevel, TheSameSeedAndTapsGiveTheSameEvents) {
    Played a = Play("small.json", "win.taps", 12, 5);
    Played b = Play("small.json", "win.taps", 12, 5);
    // Stops here on a length mismatch, since the loop indexes both lists by the length of a.
    ASSERT_EQ(a.events.size(), b.events.size());
    // The fields include the time, so an event that merely shifts by a frame fails as well.
    for (std::size_t i = 0; i < a.events.size(); ++i) EXPECT_EQ(a.events[i].fields, b.events[i].fields) << i;
}

}  // namespace
