// The pause panel of a shipped level: it stops game time until resumed, its
// switches reach the sound device, the music, the haptic device and the
// colour symbols and the analytics service at once, and the back key opens it, then asks before quitting.
#include <algorithm>
#include <string>

#include <gtest/gtest.h>

#include "game/analytics/AnalyticsReporter.h"
#include "engine/Prefs.h"
#include "engine/UI.h"
#include "game/screens/PauseMenu.h"
#include "game/feedback/Settings.h"
#include "game/feedback/SoundController.h"
#include "board/PuzzleHarness.h"

namespace {

using namespace clearlot;
using puzzle_test::Level;

// A shipped level with its devices behind the player's switches, as the runner sets them up.
struct PausedLevel {
    Level level{4};
    PausedLevel() : gate(level.audio, level.engine.prefs()), hapticsGate(level.haptics, level.engine.prefs()) {
        level.checkInvariants = false;
        level.engine.services().audio = &gate;
        level.engine.services().haptics = &hapticsGate;
        level.engine.services().analytics = &analytics;
        level.Load("scenes/levels/level_03.json");
        level.Open();
    }
    int OneShots() const {
        return static_cast<int>(std::count_if(level.audio.calls.begin(), level.audio.calls.end(),
                                              [](const auto& c) { return c.what == "oneshot"; }));
    }
    std::string SwitchLabel(const std::string& name) const {
        SceneObject* o = level.Obj("Level/Canvas/PauseUI/Panel/Card/" + name + "/Label");
        Text* t = o ? o->GetComponent<Text>() : nullptr;
        return t ? t->text : "?";
    }
    GatedAudio gate;
    GatedHaptics hapticsGate;
    clearlot::testing::RecordingAnalytics analytics;
};

TEST(PauseMenuTest, PauseStopsGameTimeUntilResumed) {
    PausedLevel p;
    Level& level = p.level;
    ASSERT_NE(PauseMenu::instance.get(), nullptr);
    level.TapNow("ui:PauseButton");
    ASSERT_TRUE(PauseMenu::instance->IsOpen());
    EXPECT_TRUE(level.Obj("Level/Canvas/PauseUI/Panel")->activeInHierarchy());
    double stopped = level.Now();
    level.Steps(240);
    EXPECT_EQ(level.Now(), stopped) << "game time ran on behind the pause panel";
    level.TapNow("ui:ResumeButton");
    EXPECT_FALSE(PauseMenu::instance->IsOpen());
    EXPECT_FALSE(level.Obj("Level/Canvas/PauseUI/Panel")->activeInHierarchy());
    level.Steps(120);
    EXPECT_NEAR(level.Now() - stopped, 1.0, 0.02);
}

TEST(PauseMenuTest, SwitchesReachSoundMusicHapticsAndSymbolsAtOnce) {
    PausedLevel p;
    Level& level = p.level;
    Prefs& prefs = level.engine.prefs();
    level.TapNow("ui:PauseButton");
    for (const char* name : {"SoundSwitch", "MusicSwitch", "HapticsSwitch", "SymbolsSwitch", "AnalyticsSwitch"})
        EXPECT_EQ(p.SwitchLabel(name), "On") << name;

    // Sound off: one-shots no longer reach the device, and the switch says so.
    int before = p.OneShots();
    level.TapNow("ui:SoundSwitch");
    EXPECT_EQ(prefs.GetInt(settings::kSound, 1), 0);
    EXPECT_EQ(p.SwitchLabel("SoundSwitch"), "Off");
    ASSERT_NE(SoundController::Instance.get(), nullptr);
    SoundController::Instance->PlayOneShot(SoundController::Instance->buttonSound, 1);
    EXPECT_EQ(p.OneShots(), before);
    level.TapNow("ui:SoundSwitch");
    EXPECT_GT(p.OneShots(), before) << "the switch back on is heard";

    // Music off stops the music at once; on starts it again.
    int music = p.gate.StartVoice("bgm", 0.6f, true);
    ASSERT_FALSE(level.audio.calls.empty());
    EXPECT_EQ(level.audio.calls.back().what, "start");
    int inner = level.audio.calls.back().voice;
    level.TapNow("ui:MusicSwitch");
    auto stopped = std::find_if(level.audio.calls.begin(), level.audio.calls.end(),
                                [&](const auto& c) { return c.what == "stop" && c.voice == inner; });
    EXPECT_NE(stopped, level.audio.calls.end()) << "the music plays on with the switch off";
    level.TapNow("ui:MusicSwitch");
    EXPECT_TRUE(std::any_of(level.audio.calls.begin(), level.audio.calls.end(),
                            [&](const auto& c) { return c.what == "start" && c.clip == "bgm" && c.voice != inner; }));
    p.gate.StopVoice(music);

    // Haptics off: no pulse reaches the device, though the game still asks for one.
    std::size_t pulses = level.haptics.pulses.size();
    level.TapNow("ui:HapticsSwitch");
    EXPECT_EQ(prefs.GetInt(settings::kHaptics, 1), 0);
    EXPECT_EQ(level.haptics.pulses.size(), pulses);
    level.TapNow("ui:HapticsSwitch");
    EXPECT_EQ(level.haptics.pulses.size(), pulses + 1);

    // The colour symbols are the drawing's preference.
    level.TapNow("ui:SymbolsSwitch");
    EXPECT_EQ(prefs.GetInt(settings::kColorAid, 1), 0);
    EXPECT_EQ(p.SwitchLabel("SymbolsSwitch"), "Off");

    // Analytics off: the service is told in the same tap, and the level's next report goes nowhere.
    level.TapNow("ui:AnalyticsSwitch");
    EXPECT_EQ(prefs.GetInt(AnalyticsReporter::kEnabledKey, 1), 0);
    EXPECT_EQ(p.SwitchLabel("AnalyticsSwitch"), "Off");
    ASSERT_TRUE(p.analytics.consent.has_value());
    EXPECT_FALSE(*p.analytics.consent);
    std::size_t reported = p.analytics.events.size();
    AnalyticsReporter::Event(level.engine, "level_3", "level_3started", "started");
    EXPECT_EQ(p.analytics.events.size(), reported);
    level.TapNow("ui:AnalyticsSwitch");
    EXPECT_TRUE(*p.analytics.consent);
    EXPECT_EQ(p.SwitchLabel("AnalyticsSwitch"), "On");
    AnalyticsReporter::Event(level.engine, "level_3", "level_3started", "started");
    EXPECT_EQ(p.analytics.events.size(), reported + 1);
}

TEST(PauseMenuTest, BackOpensThePanelThenAsksBeforeQuitting) {
    PausedLevel p;
    Level& level = p.level;
    ASSERT_TRUE(PauseMenu::HandleBack(level.engine));
    level.Steps(1);
    ASSERT_TRUE(PauseMenu::instance->IsOpen());
    EXPECT_TRUE(level.Events("paused").size() == 1u);
    EXPECT_FALSE(PauseMenu::instance->IsAskingToQuit());
    ASSERT_TRUE(PauseMenu::HandleBack(level.engine));
    EXPECT_TRUE(PauseMenu::instance->IsAskingToQuit());
    EXPECT_FALSE(level.engine.quitRequested());
    // Back again steps back to the panel; asked once more, quitting quits.
    PauseMenu::HandleBack(level.engine);
    EXPECT_FALSE(PauseMenu::instance->IsAskingToQuit());
    EXPECT_TRUE(PauseMenu::instance->IsOpen());
    PauseMenu::HandleBack(level.engine);
    level.TapNow("ui:QuitButton");
    EXPECT_TRUE(level.engine.quitRequested());
}

}  // namespace
