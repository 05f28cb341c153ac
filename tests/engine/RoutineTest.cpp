// Stepped routines and delayed calls against the two clocks.
#include <gtest/gtest.h>

#include <vector>

#include "engine/Engine.h"

using namespace clearlot;

namespace {

// Records the frame count before each of the n waits and once more after the last, so a routine
// that runs to its end leaves n + 1 entries. The coroutine keeps references to the vector and the
// engine, so both must outlive it.
Routine Steps(std::vector<std::int64_t>& frames, Engine& e, int n) {
    for (int i = 0; i < n; ++i) {
        frames.push_back(e.clock().frameCount);
        co_await NextFrame();
    }
    frames.push_back(e.clock().frameCount);
}

// The outputs are written only after the wait has ended. A caller that presets them to -1 can
// therefore tell a routine that never resumed from one that did.
Routine WaitThen(double seconds, bool real, Engine& e, double& doneAt, std::int64_t& doneFrame) {
    if (real) co_await WaitRealSeconds(seconds);
    else co_await WaitSeconds(seconds);
    doneAt = real ? e.clock().realTime : e.clock().gameTime;
    doneFrame = e.clock().frameCount;
}

TEST(Routine, FirstStepRunsInsideTheStartCallThenOneStepPerFrame) {
    Engine e;
    SceneObject& o = e.CreateObject("o");
    std::vector<std::int64_t> frames;
    RoutineHandle h = e.StartRoutine(o, Steps(frames, e, 3));
    EXPECT_EQ(frames, (std::vector<std::int64_t>{0}));
    EXPECT_TRUE(h.IsRunning());
    // Three waits need three steps: the third pushes frame 3 and ends the routine. The two steps
    // left over show that nothing is appended afterwards.
    for (int i = 0; i < 5; ++i) e.Step();
    EXPECT_EQ(frames, (std::vector<std::int64_t>{0, 1, 2, 3}));
    EXPECT_FALSE(h.IsRunning());
}

struct WaitCase {
    double seconds;
    bool real;
    double timeScale;
    std::int64_t expectedFrame;  // -1: never within the run
};

class RoutineWaits : public ::testing::TestWithParam<WaitCase> {};

TEST_P(RoutineWaits, ResumeOnTheFirstFrameTheirClockHasPassed) {
    const WaitCase c = GetParam();
    Engine e;
    e.SetTimeScale(c.timeScale);
    SceneObject& o = e.CreateObject("o");
    double at = -1;
    std::int64_t frame = -1;
    e.StartRoutine(o, WaitThen(c.seconds, c.real, e, at, frame));
    // 240 steps at 120 Hz are two seconds of real time, past the latest expected frame of 120, so
    // a frame still at -1 means the wait did not end.
    for (int i = 0; i < 240; ++i) e.Step();
    EXPECT_EQ(frame, c.expectedFrame);
}

// At half speed a frame adds 1/240 s of game time, so 0.3 s takes 72 frames instead of 36.
INSTANTIATE_TEST_SUITE_P(Clocks, RoutineWaits,
                         ::testing::Values(WaitCase{0.3, false, 1.0, 36},  // 0.3 s at 120 Hz
                                           WaitCase{1.0, false, 1.0, 120},
                                           WaitCase{0.3, false, 0.5, 72},   // game time runs at half speed
                                           WaitCase{0.3, false, 0.0, -1},   // stands still with the time scale at 0
                                           WaitCase{0.3, true, 0.0, 36},    // real time runs on
                                           WaitCase{0.0, false, 1.0, 1}));  // a zero wait still yields a frame

TEST(Routine, StopsThroughItsHandleWhenHiddenAndWhenItsObjectIsDestroyed) {
    Engine e;
    SceneObject& a = e.CreateObject("a");
    SceneObject& b = e.CreateObject("b");
    SceneObject& c = e.CreateObject("c");
    std::vector<std::int64_t> fa, fb, fc;
    RoutineHandle ha = e.StartRoutine(a, Steps(fa, e, 100));
    RoutineHandle hb = e.StartRoutine(b, Steps(fb, e, 100));
    RoutineHandle hc = e.StartRoutine(c, Steps(fc, e, 100));
    // Each list now holds frames 0 and 1. A size of 2 further down means no step ran after the
    // stop, the hiding or the destruction.
    e.Step();
    e.StopRoutine(ha);
    b.SetActive(false);
    e.Destroy(c);  // outside a frame: at once
    for (int i = 0; i < 3; ++i) e.Step();
    EXPECT_EQ(fa.size(), 2u);
    EXPECT_EQ(fb.size(), 2u);
    EXPECT_EQ(fc.size(), 2u);
    EXPECT_FALSE(ha || hb || hc);
    b.SetActive(true);  // showing again does not revive it
    e.Step();
    EXPECT_EQ(fb.size(), 2u);
    EXPECT_EQ(e.runningRoutineCount(), 0u);
}

TEST(Routine, CannotStartOnAHiddenObject) {
    Engine e;
    SceneObject& a = e.CreateObject("a");
    a.SetActive(false);
    std::vector<std::int64_t> f;
    RoutineHandle h = e.StartRoutine(a, Steps(f, e, 2));
    EXPECT_FALSE(h);
    EXPECT_TRUE(f.empty());
}

// The handle comes by reference because the first step runs before StartRoutine has returned one.
// It may be used only after the first wait, when the caller's assignment is done.
Routine StopsItself(Engine& e, RoutineHandle& self, int& steps) {
    ++steps;
    co_await NextFrame();
    ++steps;
    e.StopRoutine(self);
    co_await NextFrame();
    ++steps;  // never reached
}

TEST(Routine, StoppingItselfEndsAtTheNextWait) {
    Engine e;
    SceneObject& a = e.CreateObject("a");
    int steps = 0;
    RoutineHandle h;
    h = e.StartRoutine(a, StopsItself(e, h, steps));
    for (int i = 0; i < 4; ++i) e.Step();
    EXPECT_EQ(steps, 2);
    EXPECT_FALSE(h);
}

TEST(DelayedCall, CountsRealTimeAndEndsWithItsOwner) {
    Engine e;
    // With game time standing still, only calls that count real time can fall due.
    e.SetTimeScale(0);
    SceneObject& a = e.CreateObject("a");
    SceneObject& b = e.CreateObject("b");
    std::vector<std::string> calls;
    std::int64_t frameA = -1;
    e.CallAfter(&a, 0.5, [&] {
        calls.push_back("a");
        frameA = e.clock().frameCount;
    });
    e.CallAfter(&b, 0.25, [&] { calls.push_back("b"); });
    e.CallAfter(nullptr, 0.25, [&] { calls.push_back("free"); });
    e.Destroy(b);
    for (int i = 0; i < 120; ++i) e.Step();
    // "free" is due at 0.25 s, frame 30, and "a" at 0.5 s, frame 60, so the order follows the due
    // times and not the order of registration.
    EXPECT_EQ(calls, (std::vector<std::string>{"free", "a"}));
    EXPECT_EQ(frameA, 60);
}

}  // namespace
