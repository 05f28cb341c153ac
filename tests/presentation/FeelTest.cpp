// Taps that cannot act still answer: with every slot taken, on a locked slot
// and on a vehicle the tutorial does not want yet, the player hears the
// "no" sound, feels a pulse and sees what was tapped shake; and the screen's
// effects live on game time, so they stand still while it does.
#include <algorithm>
#include <string>

#include <gtest/gtest.h>

#include "board/PuzzleHarness.h"
#include "engine/Camera.h"
#include "engine/Input.h"
#include "engine/Services.h"
#include "game/board/Vehicle.h"
#include "game/feedback/FeelEffects.h"
#include "game/feedback/Helper.h"

namespace {

using namespace clearlot;
using puzzle_test::Level;

int OneShots(const Level& level, const std::string& clip, float volume) {
    return static_cast<int>(std::count_if(level.audio.calls.begin(), level.audio.calls.end(), [&](const auto& c) {
        return c.what == "oneshot" && c.clip == clip && c.volume == volume;
    }));
}

// The answer to one refused tap on `tapped`, measured from just before it.
void ExpectDeniedAnswer(Level& level, const std::string& tapped, int pulsesBefore, int soundsBefore,
                        const std::string& name) {
    ASSERT_EQ(static_cast<int>(level.haptics.pulses.size()), pulsesBefore + 1) << name;
    EXPECT_EQ(level.haptics.pulses.back(), 40) << name;
    EXPECT_EQ(OneShots(level, "nocoin", 0.5f), soundsBefore + 1) << name;
    SceneObject* o = level.Obj(tapped);
    ASSERT_NE(o, nullptr) << name;
    FeelEffects& feel = level.engine.services().stores.Get<FeelEffects>();
    // Some frames into the shake the drawing stands off to one side...
    auto early = feel.ShakeOf(o, level.Now() + 0.03);
    ASSERT_TRUE(early.has_value()) << name;
    EXPECT_GT(std::fabs(early->offset), 0.01f) << name;
    // ...and a moment later it is over.
    EXPECT_FALSE(feel.ShakeOf(o, level.Now() + 1.0).has_value()) << name;
}

TEST(DeniedTap, AFullLotAndALockedSlotAnswerWithSoundPulseAndShake) {
    const struct {
        const char* name;
        const char* tapped;
        const char* result;  // the vehicle's tap result, if a vehicle was tapped
    } rows[] = {
        {"every slot taken", "Level/Lot/B", "no_slot"},
        {"a locked slot", "Level/Slots/L1", nullptr},
    };
    for (const auto& row : rows) {
        Level level;
        level.Load("locked.json");
        level.Open();
        level.TapNow("Level/Lot/A");  // takes the only usable slot
        level.RunFor(1.5);
        int pulses = static_cast<int>(level.haptics.pulses.size());
        int sounds = OneShots(level, "nocoin", 0.5f);
        level.TapNow(row.tapped);
        if (row.result) {
            EXPECT_EQ(level.TapResults(row.tapped), std::vector<std::string>{row.result}) << row.name;
        }
        ExpectDeniedAnswer(level, row.tapped, pulses, sounds, row.name);
    }
}

TEST(DeniedTap, TheTutorialRefusesAVehicleBeforeItsTurnAndTheHandBeats) {
    Level level;
    level.checkInvariants = false;
    level.Load("scenes/levels/level_01.json");
    level.Open();
    ASSERT_NE(Helper::instance.get(), nullptr);
    SceneObject* b = level.Obj("Level/Lot/B");
    ASSERT_NE(b, nullptr);
    Vec3 before = b->position();

    // In the window: B's collider is off, so the ray would miss it; the tap still reaches B.
    Camera* camera = Camera::Main(level.engine);
    ASSERT_NE(camera, nullptr);
    Vec3 onScreen = camera->WorldToScreenPoint(before);
    int pulses = static_cast<int>(level.haptics.pulses.size());
    int sounds = OneShots(level, "nocoin", 0.5f);
    level.engine.input().QueueScreenTap(onScreen.x, onScreen.y);
    level.Steps(1);
    EXPECT_EQ(level.TapResults("Level/Lot/B"), std::vector<std::string>{"not_yet"});
    ExpectDeniedAnswer(level, "Level/Lot/B", pulses, sounds, "screen tap on B");
    EXPECT_GT(level.engine.services().stores.Get<FeelEffects>().HandPulse(level.Now() + 0.1), 0.1f);
    EXPECT_EQ(Helper::instance->count, 0) << "a refused tap moved the tutorial on";

    // A scripted tap (a replay of that recording) is refused the same way.
    level.TapNow("Level/Lot/B");
    EXPECT_EQ(level.TapResults("Level/Lot/B"), (std::vector<std::string>{"not_yet", "not_yet"}));
    level.RunFor(1.0);
    EXPECT_NEAR(b->position().x, before.x, 1e-4);
    EXPECT_NEAR(b->position().z, before.z, 1e-4);

    // The vehicle under the hand still goes, and then B's turn has come.
    level.TapNow("Level/Lot/A");
    EXPECT_EQ(level.TapResults("Level/Lot/A"), std::vector<std::string>{"drive"});
    EXPECT_TRUE(Helper::instance->Wants(*b));
}

TEST(FeelEffectsClock, EffectsStandStillWithGameTime) {
    Level level;
    level.Load("locked.json");
    level.Open();
    level.TapNow("Level/Lot/A");
    level.RunFor(1.5);
    level.TapNow("Level/Lot/B");  // no slot: B shakes
    SceneObject* b = level.Obj("Level/Lot/B");
    level.Steps(3);
    FeelEffects& feel = level.engine.services().stores.Get<FeelEffects>();
    auto shaking = feel.ShakeOf(b, level.Now());
    ASSERT_TRUE(shaking.has_value());
    level.engine.SetTimeScale(0);
    level.Steps(240);
    auto paused = feel.ShakeOf(b, level.Now());
    ASSERT_TRUE(paused.has_value()) << "the shake ran on while game time stood still";
    EXPECT_EQ(paused->offset, shaking->offset);
    level.engine.SetTimeScale(1);
    level.RunFor(1.0);
    EXPECT_FALSE(feel.ShakeOf(b, level.Now()).has_value());
}

}  // namespace
