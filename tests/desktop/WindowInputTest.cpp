// The window's way from a mouse or a finger into the game: a press at a
// vehicle's projected point reaches that vehicle, a press on a button reaches
// the button, a finger counts once, and the taps a player makes are written so
// that the same game replays headless.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "board/PuzzleHarness.h"
#include "engine/Camera.h"
#include "engine/UI.h"
#include "frontends/common/TapScript.h"
#include "frontends/desktop/EventRouter.h"
#include "frontends/common/TapRecorder.h"

namespace clearlot::desktop {
namespace {

using puzzle_test::Level;

constexpr int kWidth = 540, kHeight = 960;

SDL_Event MouseDown(float x, float y, Uint32 which = 0) {
    SDL_Event e{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.which = which;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = static_cast<Sint32>(x);
    e.button.y = static_cast<Sint32>(y);
    return e;
}

SDL_Event Finger(Uint32 type, float x, float y, SDL_FingerID id = 1) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.fingerId = id;
    e.tfinger.x = x / kWidth;
    e.tfinger.y = y / kHeight;
    return e;
}

Vec2 Projected(Level& level, const std::string& path) {
    Camera* cam = Camera::Main(level.engine);
    EXPECT_NE(cam, nullptr);
    Vec3 s = cam->WorldToScreenPoint(level.Obj(path)->position());
    return {s.x, s.y};
}

std::vector<std::string> TapTargets(const Level& level) {
    std::vector<std::string> out;
    for (auto& e : level.Events("tap")) out.push_back(e.fields.value("target", ""));
    return out;
}

class WindowInputTest : public ::testing::Test {
protected:
    void SetUp() override {
        level.engine.SetScreenSize(kWidth, kHeight);
        level.Load("small.json");
        level.Open();
    }
    Level level{3};
    EventRouter router;
};

TEST_F(WindowInputTest, APressAtAVehiclesProjectedPointReachesThatVehicle) {
    for (const char* name : {"Level/Lot/A", "Level/Lot/C"}) {
        Vec2 p = Projected(level, name);
        ASSERT_TRUE(p.x > 0 && p.x < kWidth && p.y > 0 && p.y < kHeight) << name << " is off screen";
        RouterActions a = router.Handle(MouseDown(p.x, p.y), level.engine, kWidth, kHeight);
        EXPECT_EQ(a.taps, 1);
        EXPECT_TRUE(router.pointer().down);
        level.Steps(1);
    }
    EXPECT_EQ(TapTargets(level), (std::vector<std::string>{"Level/Lot/A", "Level/Lot/C"}));
    EXPECT_EQ(level.TapResults("Level/Lot/A").size(), 1u);
}

TEST_F(WindowInputTest, AFingerTapsOnceAndItsMouseEchoIsIgnored) {
    Vec2 p = Projected(level, "Level/Lot/B");
    router.Handle(Finger(SDL_FINGERDOWN, p.x, p.y), level.engine, kWidth, kHeight);
    // SDL repeats a touch as a mouse press from the touch "mouse".
    RouterActions echo = router.Handle(MouseDown(p.x, p.y, SDL_TOUCH_MOUSEID), level.engine, kWidth, kHeight);
    EXPECT_EQ(echo.taps, 0);
    // A second finger while the first is down is no tap either.
    Vec2 q = Projected(level, "Level/Lot/A");
    EXPECT_EQ(router.Handle(Finger(SDL_FINGERDOWN, q.x, q.y, 2), level.engine, kWidth, kHeight).taps, 0);
    level.Steps(1);
    EXPECT_EQ(TapTargets(level), std::vector<std::string>{"Level/Lot/B"});
    router.Handle(Finger(SDL_FINGERUP, p.x, p.y), level.engine, kWidth, kHeight);
    EXPECT_FALSE(router.pointer().down);
}

TEST_F(WindowInputTest, APressOnAButtonGoesToTheButtonEvenOverAVehicle) {
    // The first clickable button on screen, whatever the level's UI holds.
    Button* target = nullptr;
    for (Button* b : level.engine.FindObjectsOfType<Button>())
        if (b->IsClickable() && b->object().GetComponent<UIRect>()) {
            PixelRect r = b->object().GetComponent<UIRect>()->ScreenRect();
            if (r.w > 0 && r.h > 0 && r.x >= 0 && r.y >= 0 && r.x + r.w <= kWidth && r.y + r.h <= kHeight) {
                target = b;
                break;
            }
        }
    ASSERT_NE(target, nullptr) << "the level shows no button";
    Vec2 c = target->object().GetComponent<UIRect>()->ScreenRect().center();
    UIRect* top = FindTopmostUIRect(level.engine, c);
    ASSERT_NE(top, nullptr);
    router.Handle(MouseDown(c.x, c.y), level.engine, kWidth, kHeight);
    EXPECT_TRUE(level.engine.input().IsPointerOverUI());
    level.Steps(1);
    std::vector<std::string> taps = TapTargets(level);
    ASSERT_EQ(taps.size(), 1u);
    EXPECT_EQ(taps[0].rfind("ui:", 0), 0u) << taps[0];
}

TEST(WindowKeysTest, EscapeQuitsAndCTogglesTheColourSymbols) {
    Level level;
    EventRouter router;
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = SDLK_c;
    EXPECT_TRUE(router.Handle(e, level.engine, kWidth, kHeight).toggleColorAid);
    e.key.repeat = 1;
    EXPECT_FALSE(router.Handle(e, level.engine, kWidth, kHeight).toggleColorAid) << "a held key toggles once";
    e.key.repeat = 0;
    e.key.keysym.sym = SDLK_ESCAPE;
    EXPECT_TRUE(router.Handle(e, level.engine, kWidth, kHeight).quit);
    SDL_Event q{};
    q.type = SDL_QUIT;
    EXPECT_TRUE(router.Handle(q, level.engine, kWidth, kHeight).quit);
}

TEST(TapRecorderTest, StepTimesRoundSoThatAReplayLandsInTheSameStep) {
    EXPECT_EQ(TapRecorder::FormatTap(61, "Level/Lot/A"), "0.5083  Level/Lot/A");
    EXPECT_EQ(TapRecorder::FormatTap(60, "ui:Skip"), "0.5000  ui:Skip");
    // Whatever the step, the written time falls inside it: after the step before, not after its end.
    for (std::int64_t step : {1, 2, 59, 60, 61, 119, 120, 12345, 999999}) {
        std::string line = TapRecorder::FormatTap(step, "x");
        double t = std::stod(line);
        EXPECT_GT(t, static_cast<double>(step - 1) / 120 + 1e-7) << step;
        EXPECT_LE(t, static_cast<double>(step) / 120 + 1e-7) << step;
    }
}

// Taps made with the pointer, recorded, then played back as a script in a
// fresh game, give the same event log.
TEST(TapRecorderTest, PointerTapsRecordedInTheWindowReplayToTheSameGame) {
    std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("clearlot-record-" + std::to_string(::getpid()) + ".txt");
    std::vector<std::string> played;
    std::int64_t steps = 0;
    {
        Level level(5);
        level.engine.SetScreenSize(kWidth, kHeight);
        TapRecorder recorder(level.engine, &level.events);
        std::string error;
        ASSERT_TRUE(recorder.Open(file.string(), 5, 0, &error)) << error;
        level.engine.events().SetSink(&recorder);
        level.Load("small.json");
        EventRouter router;
        const std::pair<double, const char*> plan[] = {
            {0.6, "Level/Lot/A"}, {1.7, "Level/Lot/B"}, {2.9, "Level/Lot/C"}};
        for (auto [at, name] : plan) {
            while (level.engine.clock().realTime < at) level.Steps(1);
            Vec2 p = Projected(level, name);
            router.Handle(MouseDown(p.x, p.y), level.engine, kWidth, kHeight);
        }
        // A press on empty ground reaches nothing and is kept only as a comment.
        router.Handle(MouseDown(2, kHeight - 2), level.engine, kWidth, kHeight);
        level.RunFor(6);
        level.engine.events().SetSink(&level.events);
        EXPECT_EQ(recorder.recorded(), 3);
        played = level.events.lines;
        steps = level.engine.clock().frameCount;
    }
    EXPECT_NE(std::find_if(played.begin(), played.end(),
                           [](const std::string& l) { return l.find("vehicle_departed") != std::string::npos; }),
              played.end())
        << "the recorded game should get somewhere";
    TapScriptResult script = ReadTapScript(file.string());
    ASSERT_TRUE(script.ok()) << script.error;
    ASSERT_EQ(script.taps.size(), 3u);
    {
        Level level(5);
        level.Load("small.json");
        std::size_t next = 0;
        // The headless runner's rule: a tap is queued in the step whose end reaches its time.
        while (level.engine.clock().frameCount < steps) {
            double reached = level.engine.clock().realTime + 1.0 / 120 + 1e-7;
            while (next < script.taps.size() && script.taps[next].seconds <= reached)
                level.Tap(script.taps[next++].target);
            level.Steps(1);
        }
        // Everything but the press that reached nothing, which the file keeps as a comment.
        std::vector<std::string> reached;
        for (const std::string& l : played)
            if (l.find("\"target\":\"none\"") == std::string::npos) reached.push_back(l);
        EXPECT_EQ(reached.size() + 1, played.size());
        EXPECT_EQ(level.events.lines, reached);
    }
    std::filesystem::remove(file);
}

}  // namespace
}  // namespace clearlot::desktop
