/*
 * Drives tweens through a real engine in fixed steps of 1/120 s and compares positions, rotations,
 * scales, callback order and handle state with values worked out by hand. Most tests share one
 * pattern: a factory in `tween::` makes a tween on an object, chained setters adjust it before the
 * first frame, and `Frames` then runs the engine so its tween pass can start, advance and finish
 * it. Frame counts are durations times 120, so 0.2 s is 24 frames, and changing the step would
 * shift nearly all the expectations. The shake trace tests build their own engines instead,
 * because they compare runs by seed.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Tween.h"
#include "platform/testing/Recording.h"

using namespace clearlot;

namespace {

// GoogleTest builds a new fixture for each test, so no tween, object or log line carries over.
// `engine` must stay declared before `obj`, since members are initialised in declaration order and
// `obj` is a reference to an object the engine creates.
class TweenTest : public ::testing::Test {
protected:
    // The argument is the random seed, so shakes made in these tests repeat from run to run.
    Engine engine{1};
    clearlot::testing::RecordingLog logLines;
    SceneObject& obj = engine.CreateObject("Car");

    void SetUp() override { engine.log().SetSink(&logLines); }

    void Frames(int n) {
        for (int i = 0; i < n; ++i) engine.Step();
    }
    // Steps until `done` holds; returns the number of frames it took, or -1.
    int FramesUntil(const std::function<bool()>& done, int limit = 5000) {
        // Counting from 1 makes the result include the step just taken. The condition is not
        // tested before the first step, so even one that already holds gives 1, not 0.
        for (int i = 1; i <= limit; ++i) {
            engine.Step();
            if (done()) return i;
        }
        return -1;
    }
};

// Expected curve for tweens that set no ease. At half time it gives 1 - 0.5 * 0.5 = 0.75, so a
// move from 0 to 12 should then be at 9.
float OutQuad(float t) { return 1 - (1 - t) * (1 - t); }

}  // namespace

// --- timing -----------------------------------------------------------------------

TEST_F(TweenTest, DurationEndsOnTheRightFrameAndCompletesOnce) {
    int completions = 0;
    // Declared before it is assigned so that the completion lambda can capture the handle by
    // reference. The lambda first runs inside a later frame, by which time `t` holds the tween.
    Tween t;
    t = tween::MoveTo(obj, {12, 0, 0}, 0.2).OnComplete([&] {
        ++completions;
        // Already finished when its completion runs.
        EXPECT_FALSE(t.IsActive());
        EXPECT_EQ(engine.tweens().ActiveCount(), 0u);
    });
    Frames(12);
    // Half way in time with the default out-quad ease.
    EXPECT_NEAR(obj.position().x, 12 * OutQuad(0.5f), 1e-4);
    // Frame 23 is the last one on which the tween must still be running. Checking both sides of
    // the boundary catches an end that is one frame early as well as one that is late.
    Frames(11);
    EXPECT_TRUE(t.IsActive());
    EXPECT_EQ(completions, 0);
    Frames(1);  // frame 24 = 0.2 s
    EXPECT_FALSE(t.IsActive());
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(obj.position(), Vec3(12, 0, 0));
    EXPECT_EQ(engine.tweens().ActiveCount(), 0u);
    Frames(10);
    EXPECT_EQ(completions, 1);
}

TEST_F(TweenTest, DelayHoldsTheStartAndDoesNotCountTowardsTheDuration) {
    int startedOn = -1, completedOn = -1;
    Tween t = tween::MoveX(obj, 4, 0.2).SetDelay(0.1).SetEase(Ease::Linear);
    t.OnStart([&] { startedOn = static_cast<int>(engine.clock().frameCount); }).OnComplete([&] {
        completedOn = static_cast<int>(engine.clock().frameCount);
    });
    // The 0.1 s delay takes 12 frames, so after 11 the tween has not started and its elapsed time
    // is still zero. It starts on frame 12 and needs 24 more for its 0.2 s, which gives completion
    // on frame 36.
    Frames(11);
    EXPECT_EQ(obj.position().x, 0);
    EXPECT_EQ(t.Elapsed(), 0);
    Frames(30);
    EXPECT_EQ(startedOn, 12);
    EXPECT_EQ(completedOn, 36);
    EXPECT_EQ(obj.position().x, 4);
}

TEST_F(TweenTest, ZeroDurationCompletesOnItsFirstStep) {
    int completions = 0;
    tween::ScaleTo(obj, 3.0f, 0).OnComplete([&] { ++completions; });
    EXPECT_EQ(completions, 0);  // nothing runs before the tween pass
    Frames(1);
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(obj.localScale(), Vec3(3, 3, 3));
}

TEST_F(TweenTest, SpeedBasedDurationComesFromTheDistanceAtStart) {
    // Moved during the delay: 3 units left to cover at 6 units per second.
    Tween t = tween::MoveTo(obj, {5, 0, 0}, 6).SetSpeedBased().SetDelay(0.25);
    // The delay of 0.25 s is 30 frames: 10 pass here and 20 remain. Moving to x = 2 leaves 3
    // units, and 3 / 6 = 0.5 s, or 60 frames, so the end comes 80 frames later. A distance taken
    // at creation would give 5 / 6 s instead.
    Frames(10);
    obj.SetPosition({2, 0, 0});
    EXPECT_EQ(t.Duration(), 0);  // unknown until it starts
    int frames = FramesUntil([&] { return !t.IsActive(); });
    EXPECT_NEAR(t.Duration(), 0.5, 1e-6);
    EXPECT_EQ(frames, 20 + 60);  // rest of the delay, then 0.5 s
}

// Distance 0 divided by speed 2 gives a duration of 0, which must end like any zero-length tween
// and still call its completion.
TEST_F(TweenTest, SpeedBasedWithNothingToCoverCompletesAtOnce) {
    obj.SetPosition({1, 1, 1});
    bool done = false;
    tween::MoveTo(obj, {1, 1, 1}, 2).SetSpeedBased().OnComplete([&] { done = true; });
    Frames(1);
    EXPECT_TRUE(done);
}

TEST_F(TweenTest, BadDurationIsReportedAndTreatedAsZero) {
    bool done = false;
    tween::MoveX(obj, 1, -2).OnComplete([&] { done = true; });
    // Checked before any frame runs, so the report has to come from the factory call itself, not
    // from the tween pass.
    EXPECT_TRUE(logLines.Contains("tween::MoveX on 'Car': duration"));
    Frames(1);
    EXPECT_TRUE(done);
    EXPECT_EQ(obj.position().x, 1);
}

TEST_F(TweenTest, BadArgumentsGetAOneLineErrorAndStillFinish) {
    struct Case {
        std::function<Tween()> make;
        const char* message;
    };
    // Each entry holds a lambda, not a finished tween, so the faulty call is made inside the loop,
    // after the log has been cleared for that case.
    const std::vector<Case> cases = {
        {[&] { return tween::ShakePosition(obj, 0.1, Vec3::one(), 0); }, "tween::ShakePosition on 'Car': vibrato 0"},
        {[&] { return tween::ShakeScale(obj, 0.1, Vec3::one(), 10, 200); }, "tween::ShakeScale on 'Car': randomness"},
        {[&] {
             return tween::Path(obj, {{1, 0, 0}}, 0.1, PathType::CatmullRom, 0);
         },
         "resolution 0 is below 1"},
        {[&] { return tween::LocalPath(obj, {}, 0.1); }, "tween::LocalPath on 'Car': no waypoints"},
        {[&] {
             // A plain duration of 0 is legal, as the zero-duration test shows. The same 0 is an
             // error only when it is used as a speed.
             return tween::MoveTo(obj, {1, 0, 0}, 0).SetSpeedBased();
         },
         "speed 0"},
        {[&] { return tween::Value(obj, 0, 1, 0.1, nullptr); }, "tween::Value on 'Car': no setter"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        logLines.lines.clear();
        Tween t = c.make();
        // 0.1 s is 12 frames, so 13 leaves one to spare for the longest case. A tween with bad
        // arguments must still end by itself, or code waiting for it would hang.
        Frames(13);
        EXPECT_FALSE(t.IsActive());
        // An assertion that stops the test is needed here, because the lines below index element
        // 0.
        ASSERT_EQ(logLines.lines.size(), 1u);
        EXPECT_EQ(logLines.lines[0].first, LogLevel::Error);
        EXPECT_TRUE(logLines.Contains(c.message)) << logLines.lines[0].second;
        EXPECT_EQ(logLines.lines[0].second.find('\n'), std::string::npos);
    }
}

// --- start values and update order -------------------------------------------------

TEST_F(TweenTest, StartValueIsCapturedAfterTheDelay) {
    // The delay lasts 60 frames and the object is moved to 6 half way through it. After the delay
    // and 60 of the 120 frames of movement, x is 6 + (10 - 6) * 0.5 = 8. A start value captured at
    // creation would give 5.
    tween::MoveX(obj, 10, 1).SetDelay(0.5).SetEase(Ease::Linear);
    Frames(30);
    obj.SetPosition({6, 0, 0});  // moved by someone else during the delay
    Frames(30 + 60);             // rest of the delay, then half the duration
    EXPECT_NEAR(obj.position().x, 8, 1e-4);
}

TEST_F(TweenTest, TweenChainedFromCompletionStartsWhereThePreviousEnded) {
    // Kept outside the lambda so that the handle can still be checked after the callback has
    // returned.
    Tween second;
    tween::MoveX(obj, 2, 0.1).SetEase(Ease::Linear).OnComplete([&] {
        second = tween::MoveX(obj, 5, 0.1).SetEase(Ease::Linear);
    });
    Frames(12);
    ASSERT_TRUE(second.IsActive());
    // Made during the pass: it takes its first step in the next frame's pass.
    EXPECT_EQ(obj.position().x, 2);
    EXPECT_EQ(second.Elapsed(), 0);
    Frames(1);
    // The second tween starts from 2 and has 12 frames to cover 3 units, so one linear step brings
    // it to 2.25. The 11 frames that follow complete the 12.
    EXPECT_NEAR(obj.position().x, 2 + 3 * (1.0f / 12), 1e-4);
    Frames(11);
    EXPECT_EQ(obj.position().x, 5);
}

TEST_F(TweenTest, TweenMadeBeforeThePassStepsInThatFrame) {
    Tween t = tween::MoveX(obj, 1, 1);
    Frames(1);
    EXPECT_NEAR(t.Elapsed(), Engine::kFixedStep, 1e-12);
    EXPECT_GT(obj.position().x, 0);
}

TEST_F(TweenTest, TweensAdvanceInTheOrderTheyWereMade) {
    std::vector<int> order;
    // Both write x; the one made last writes last each frame.
    tween::MoveX(obj, 10, 1).OnUpdate([&] { order.push_back(1); });
    tween::MoveX(obj, -10, 1).OnUpdate([&] { order.push_back(2); });
    Frames(2);
    // The alternating sequence shows that both tweens step in one pass before either steps again.
    EXPECT_EQ(order, (std::vector<int>{1, 2, 1, 2}));
    EXPECT_LT(obj.position().x, 0);
}

TEST_F(TweenTest, SingleAxisMovesLeaveTheOtherAxesToOtherTweens) {
    tween::MoveX(obj, 4, 0.5);
    tween::MoveY(obj, 2, 0.5);
    tween::LocalMoveZ(obj, -3, 0.5);
    // If a single-axis tween wrote back the whole position it captured at its start, the later
    // ones would undo the x and y progress of the earlier ones. The object has no parent, so its
    // local z is also its world z.
    Frames(60);
    EXPECT_EQ(obj.position(), Vec3(4, 2, -3));
}

TEST_F(TweenTest, EachFactoryEndsExactlyOnItsTarget) {
    SceneObject& parent = engine.CreateObject("Parent");
    // The offset and scale here, with the rotation set in the loop, make local and world values
    // differ, so a factory that mixed up the two spaces would miss its target. World results pass
    // through the parent's transform and are compared with a tolerance; local ones must match
    // exactly.
    parent.SetPosition({10, 0, 0});
    parent.SetLocalScale({2, 2, 2});
    SceneObject& child = engine.CreateObject("Child", &parent);
    struct Case {
        const char* name;
        std::function<Tween(SceneObject&)> make;
        std::function<bool(const SceneObject&)> check;
    };
    const std::vector<Case> cases = {
        {"MoveTo",
         [](SceneObject& o) {
             return tween::MoveTo(o, {1, 2, 3}, 0.3);
         },
         [](const SceneObject& o) {
             return NearlyEqual(o.position(), {1, 2, 3});
         }},
        {"LocalMoveTo",
         [](SceneObject& o) {
             return tween::LocalMoveTo(o, {1, 2, 3}, 0.3);
         },
         [](const SceneObject& o) { return o.localPosition() == Vec3(1, 2, 3); }},
        {"LocalMoveX", [](SceneObject& o) { return tween::LocalMoveX(o, -1, 0.3); },
         [](const SceneObject& o) { return o.localPosition() == Vec3(-1, 0, 0); }},
        {"MoveZ", [](SceneObject& o) { return tween::MoveZ(o, 7, 0.3); },
         [](const SceneObject& o) {
             // The child's local position is reset to zero, so it begins at the parent's place,
             // {10, 0, 0}. `MoveZ` must keep that x.
             return NearlyEqual(o.position(), {10, 0, 7});
         }},
        {"ScaleTo",
         [](SceneObject& o) {
             return tween::ScaleTo(o, Vec3{1, 2, 3}, 0.3);
         },
         [](const SceneObject& o) { return o.localScale() == Vec3(1, 2, 3); }},
        {"RotateTo",
         [](SceneObject& o) {
             return tween::RotateTo(o, Vec3{0, 90, 0}, 0.3);
         },
         [](const SceneObject& o) { return NearlySameRotation(o.rotation(), Quat::Euler(0, 90, 0)); }},
        {"RotateTo quat", [](SceneObject& o) { return tween::RotateTo(o, Quat::Euler(30, 0, 10), 0.3); },
         [](const SceneObject& o) { return NearlySameRotation(o.rotation(), Quat::Euler(30, 0, 10)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases share one child, so its transform is reset before each to keep the previous
        // case's result out of the next start value.
        child.SetLocalPosition({});
        child.SetLocalRotation({});
        child.SetLocalScale(Vec3::one());
        parent.SetLocalRotation(Quat::Euler(0, 45, 0));
        // `OutBack` runs past the target before settling, so the exact end value cannot come from
        // simply approaching it from one side.
        Tween t = c.make(child).SetEase(Ease::OutBack);
        Frames(36);
        EXPECT_FALSE(t.IsActive());
        EXPECT_TRUE(c.check(child));
    }
}

// --- rotations ---------------------------------------------------------------------

TEST_F(TweenTest, EulerRotationTakesTheShortestWay) {
    // From 350 to 10 degrees the short way is 20 degrees, passing through 0. The angle to identity
    // therefore falls from 10 to 0 at half time and rises to 10 again.
    obj.SetEulerAngles({0, 350, 0});
    Tween t = tween::RotateTo(obj, Vec3{0, 10, 0}, 1).SetEase(Ease::Linear);
    float worst = 0;
    for (int i = 0; i < 120; ++i) {
        engine.Step();
        worst = std::max(worst, AngleBetween(obj.rotation(), Quat::identity()));
        // Index 59 is the 60th step, half of the 120 frames in 1 s.
        if (i == 59) {
            EXPECT_LT(AngleBetween(obj.rotation(), Quat::identity()), 0.05f);
        }
    }
    EXPECT_LE(worst, 10.01f);  // the long way would pass 180
    EXPECT_TRUE(NearlySameRotation(obj.rotation(), Quat::Euler(0, 10, 0)));
}

TEST_F(TweenTest, LocalRotationTurnsRelativeToTheParent) {
    SceneObject& parent = engine.CreateObject("Parent");
    parent.SetEulerAngles({0, 90, 0});
    SceneObject& child = engine.CreateObject("Child", &parent);
    tween::LocalRotateTo(child, Vec3{0, 30, 0}, 0.2);
    Frames(24);
    EXPECT_TRUE(NearlySameRotation(child.localRotation(), Quat::Euler(0, 30, 0)));
    // Both turns are about y, so the world yaw is the parent's 90 plus the local 30.
    EXPECT_TRUE(NearlySameRotation(child.rotation(), Quat::Euler(0, 120, 0)));
}

TEST_F(TweenTest, SpeedBasedRotationDividesTheAngleBySpeed) {
    obj.SetEulerAngles({0, 350, 0});
    Tween t = tween::RotateTo(obj, Vec3{0, 10, 0}, 40).SetSpeedBased();
    Frames(1);
    EXPECT_NEAR(t.Duration(), 0.5, 1e-3);  // 20 degrees the short way at 40 per second
}

TEST_F(TweenTest, LookAtEndsFacingThePointFromWhereItStarted) {
    tween::LookAt(obj, {5, 0, 5}, 0.3).SetDelay(0.1);
    // The delay is 12 frames, so the object moves while the turn is still waiting. Facing {5, 0,
    // 5} from {5, 0, 0} means +z; a direction captured at creation, from the origin, would point
    // diagonally between +x and +z.
    Frames(6);
    obj.SetPosition({5, 0, 0});  // moves before the turn starts: the point is now dead ahead on +z
    Frames(60);
    EXPECT_TRUE(NearlyEqual(obj.forward(), {0, 0, 1}, 1e-4f));
    obj.SetEulerAngles({0, 0, 0});
    obj.SetPosition({0, 0, 0});
    tween::LookAt(obj, {-3, 0, 0}, 0.3);
    Frames(60);
    EXPECT_TRUE(NearlyEqual(obj.forward(), {-1, 0, 0}, 1e-4f));
    // The turn must not roll the object, so its up axis has to stay on +y.
    EXPECT_TRUE(NearlyEqual(obj.up(), {0, 1, 0}, 1e-4f));
}

// --- paths -------------------------------------------------------------------------

TEST_F(TweenTest, PathWaypointsFireInOrderStartingWithTheStartPoint) {
    std::vector<std::pair<int, Vec3>> reached;
    std::vector<std::string> events;
    // The delay of 0.05 s is 6 frames, which is why nothing is expected after 5 and both the start
    // and waypoint 0 after one more. Index 0 is the position at the start, so the three given
    // points are reported as 1 to 3.
    Tween t = tween::Path(obj, {{1, 0, 0}, {1, 0, 2}, {0, 1, 2}}, 1, PathType::Linear).SetDelay(0.05);
    t.OnStart([&] { events.push_back("start"); })
        .OnWaypoint([&](int i) {
            reached.emplace_back(i, obj.position());
            events.push_back("wp" + std::to_string(i));
        })
        .OnComplete([&] { events.push_back("complete"); });
    Frames(5);
    EXPECT_TRUE(events.empty());  // waypoint 0 fires when the tween starts, after its delay
    Frames(1);
    EXPECT_EQ(events, (std::vector<std::string>{"start", "wp0"}));
    Frames(200);
    EXPECT_EQ(events, (std::vector<std::string>{"start", "wp0", "wp1", "wp2", "wp3", "complete"}));
    // Each waypoint is reported on the frame the target reaches it.
    const Vec3 points[] = {{0, 0, 0}, {1, 0, 0}, {1, 0, 2}, {0, 1, 2}};
    // The object can pass a corner within a frame, so the reported position may lie slightly
    // beyond it. The path is about 4.41 units long and the out-quad ease begins at twice the
    // average speed, so a frame covers at most about 4.41 * 2 / 120 = 0.074 units, inside the 0.1
    // allowed.
    for (auto& [i, at] : reached) EXPECT_LT(Distance(at, points[i]), 0.1f) << "waypoint " << i;
    EXPECT_EQ(obj.position(), Vec3(0, 1, 2));
}

TEST_F(TweenTest, LinearPathIsTimedByLengthAndReachesItsCorners) {
    // Legs of 1 and 2 units: the corner comes at a third of the time.
    Tween t = tween::Path(obj, {{1, 0, 0}, {1, 2, 0}}, 3, PathType::Linear).SetEase(Ease::Linear);
    Frames(120);
    EXPECT_TRUE(NearlyEqual(obj.position(), {1, 0, 0}, 1e-4f));
    Frames(60);
    EXPECT_TRUE(NearlyEqual(obj.position(), {1, 0.5f, 0}, 1e-4f));
    Frames(180);
    EXPECT_FALSE(t.IsActive());
    EXPECT_EQ(obj.position(), Vec3(1, 2, 0));
}

TEST_F(TweenTest, SpeedBasedPathDividesItsLengthBySpeed) {
    Tween t = tween::Path(obj, {{3, 0, 0}, {3, 0, 4}}, 2, PathType::Linear).SetSpeedBased();
    Frames(1);
    // The legs are 3 and 4 units long, and 7 / 2 = 3.5 s.
    EXPECT_NEAR(t.Duration(), 3.5, 1e-5);
}

TEST_F(TweenTest, CatmullRomPathPassesThroughEveryWaypointOnACurve) {
    const std::vector<Vec3> points = {{2, 0, 0}, {2, 1, 3}, {-1, 2, 3}, {0, 0, 6}};
    SceneObject& straight = engine.CreateObject("Straight");
    tween::Path(obj, points, 10, PathType::CatmullRom, 16).SetEase(Ease::Linear);
    tween::Path(straight, points, 10, PathType::Linear).SetEase(Ease::Linear);
    // Starts far above any real distance so that the first sample replaces it.
    std::vector<float> nearest(points.size(), 1e9f);
    float apart = 0;
    for (int i = 0; i < 1200; ++i) {
        engine.Step();
        // Positions are sampled once per frame, so a waypoint is rarely hit exactly. The straight
        // route is about 12.07 units over 1200 frames, roughly 0.01 per frame, so the nearest
        // sample should lie about half of that away, and a little more on the longer curve.
        for (std::size_t w = 0; w < points.size(); ++w)
            nearest[w] = std::min(nearest[w], Distance(obj.position(), points[w]));
        apart = std::max(apart, Distance(obj.position(), straight.position()));
    }
    for (std::size_t w = 0; w < points.size(); ++w) EXPECT_LT(nearest[w], 0.01f) << "waypoint " << w + 1;
    EXPECT_GT(apart, 0.1f);  // it really is a curve, not the polyline
    EXPECT_EQ(obj.position(), points.back());
}

TEST_F(TweenTest, LocalPathFollowsTheParent) {
    SceneObject& parent = engine.CreateObject("Parent");
    parent.SetPosition({0, 5, 0});
    SceneObject& child = engine.CreateObject("Child", &parent);
    tween::LocalPath(child, {{1, 0, 0}, {1, 0, 1}}, 0.5, PathType::Linear);
    Frames(60);
    EXPECT_EQ(child.localPosition(), Vec3(1, 0, 1));
    EXPECT_TRUE(NearlyEqual(child.position(), {1, 5, 1}));
}

// --- shakes ------------------------------------------------------------------------

namespace {
std::vector<Vec3> ShakeTrace(std::uint64_t seed, Vec3 start) {
    // A new engine for each call gives the random sequence the same beginning, so a trace depends
    // only on the seed and the start position.
    Engine e(seed);
    SceneObject& o = e.CreateObject("Shaken");
    o.SetLocalPosition(start);
    tween::ShakePosition(o, 0.5, {1, 0.5f, 0}, 10, 90, true).SetEase(Ease::Linear);
    std::vector<Vec3> trace;
    // 60 frames are the full 0.5 s, so the last entry of the trace is the position after the shake
    // has ended.
    for (int i = 0; i < 60; ++i) {
        e.Step();
        trace.push_back(o.localPosition());
    }
    return trace;
}
}  // namespace

TEST(TweenShake, PositionShakeDeviatesWithinStrengthAndEndsExactlyAtStart) {
    const Vec3 start{3, 1, -2};
    std::vector<Vec3> trace = ShakeTrace(7, start);
    EXPECT_EQ(trace.back(), start);
    float firstHalf = 0, lastFifth = 0;
    // The last entry is left out because it is the start position itself. Strength is a limit per
    // axis, so x, y and z are checked separately, with a small margin for rounding.
    for (std::size_t i = 0; i + 1 < trace.size(); ++i) {
        Vec3 d = trace[i] - start;
        EXPECT_LE(std::fabs(d.x), 1.0f + 1e-5f);
        EXPECT_LE(std::fabs(d.y), 0.5f + 1e-5f);
        EXPECT_EQ(d.z, 0);  // no strength on z
        if (i < 30) firstHalf = std::max(firstHalf, d.length());
        // Indices 48 to 59 are the last 12 of the 60 frames, where the fade should have reduced
        // the offset to less than half of the early peak.
        if (i >= 48) lastFifth = std::max(lastFifth, d.length());
    }
    EXPECT_GT(firstHalf, 0.3f);
    EXPECT_LT(lastFifth, firstHalf / 2);  // fading out
}

TEST(TweenShake, SameSeedGivesTheSameShakeAndAnotherSeedAnother) {
    const Vec3 start{0, 0, 0};
    EXPECT_EQ(ShakeTrace(7, start), ShakeTrace(7, start));
    EXPECT_NE(ShakeTrace(7, start), ShakeTrace(8, start));
}

TEST_F(TweenTest, ShakeWithoutRandomnessSwingsBackAndForthOnOneLine) {
    auto offsetsAtEachShake = [&](float randomness) {
        obj.SetLocalPosition({});
        // Ten shakes of 12 frames each; sample where each shake peaks.
        tween::ShakePosition(obj, 1, {1, 1, 0}, 10, randomness, false).SetEase(Ease::Linear);
        std::vector<Vec3> peaks;
        // Only nine peaks are sampled, since the tenth shake ends back at the start. The 12 frames
        // after the loop finish the tween, so the next call begins with no other shake running on
        // the object.
        for (int shake = 1; shake < 10; ++shake) {
            Frames(12);
            peaks.push_back(obj.localPosition());
        }
        Frames(12);
        return peaks;
    };
    std::vector<Vec3> straight = offsetsAtEachShake(0);
    for (std::size_t i = 1; i < straight.size(); ++i) {
        // A zero cross product means that neighbouring peaks lie on one line, and a negative dot
        // product means that they point opposite ways. Requiring less than -0.1 also rejects peaks
        // that are nearly zero, for which the cross product alone would pass.
        EXPECT_NEAR(Cross(straight[i - 1], straight[i]).length(), 0, 1e-4) << "shake " << i;
        EXPECT_LT(Dot(straight[i - 1], straight[i]), -0.1f) << "shake " << i;
    }
    std::vector<Vec3> wild = offsetsAtEachShake(180);
    float offLine = 0;
    for (std::size_t i = 1; i < wild.size(); ++i) offLine = std::max(offLine, Cross(wild[i - 1], wild[i]).length());
    EXPECT_GT(offLine, 0.05f);
}

TEST_F(TweenTest, RotationAndScaleShakesReturnToTheirStart) {
    obj.SetLocalEulerAngles({0, 30, 0});
    obj.SetLocalScale({1, 2, 1});
    const Quat startRot = obj.localRotation();
    tween::ShakeRotation(obj, 0.4, {0, 20, 0}, 12, 90, false);
    tween::ShakeScale(obj, 0.4, {0.3f, 0.3f, 0.3f});
    float maxTurn = 0, maxStretch = 0;
    // 0.4 s is 48 frames. The loop stops one short so that the largest deviations are gathered
    // while both shakes run, and the single frame after it must restore the start values.
    for (int i = 0; i < 47; ++i) {
        engine.Step();
        maxTurn = std::max(maxTurn, AngleBetween(obj.localRotation(), startRot));
        maxStretch = std::max(maxStretch, Distance(obj.localScale(), {1, 2, 1}));
        // A yaw-only shake keeps the object level.
        EXPECT_TRUE(NearlyEqual(obj.up(), {0, 1, 0}, 1e-4f));
    }
    EXPECT_GT(maxTurn, 5.0f);
    EXPECT_LE(maxTurn, 20.01f);
    EXPECT_GT(maxStretch, 0.05f);
    Frames(1);
    EXPECT_EQ(engine.tweens().ActiveCount(), 0u);
    EXPECT_TRUE(NearlySameRotation(obj.localRotation(), startRot, 1e-3f));
    EXPECT_EQ(obj.localScale(), Vec3(1, 2, 1));
}

// --- control -----------------------------------------------------------------------

TEST_F(TweenTest, KillNeverCompletesAndLeavesTheValueWhereItIs) {
    bool completed = false;
    Tween t = tween::MoveX(obj, 10, 1).OnComplete([&] { completed = true; });
    Frames(30);
    float x = obj.position().x;
    t.Kill();
    EXPECT_FALSE(t.IsActive());
    // Runs well past the 120 frames the tween would have needed, so a late completion or a further
    // write to x would show up.
    Frames(200);
    EXPECT_FALSE(completed);
    EXPECT_EQ(obj.position().x, x);
    EXPECT_EQ(engine.tweens().ActiveCount(), 0u);
}

TEST_F(TweenTest, KillTweensOfKillsOnlyThatObjectsTweens) {
    SceneObject& child = engine.CreateObject("Wheel", &obj);
    int completed = 0;
    tween::MoveX(obj, 1, 0.1).OnComplete([&] { ++completed; });
    tween::ScaleTo(obj, 2.0f, 0.1).OnComplete([&] { ++completed; });
    Tween childTween = tween::LocalMoveY(child, 1, 0.1).OnComplete([&] { ++completed; });
    EXPECT_EQ(engine.tweens().ActiveCount(), 3u);
    // The count returned covers the two tweens on `obj` only. The child's tween survives although
    // its parent is the object named, and it is the one completion counted below.
    EXPECT_EQ(engine.tweens().KillTweensOf(obj), 2);
    EXPECT_EQ(engine.tweens().ActiveCount(), 1u);
    Frames(20);
    EXPECT_EQ(completed, 1);
    EXPECT_EQ(child.localPosition().y, 1);
}

TEST_F(TweenTest, KillFromItsOwnUpdateOrSetterStopsBeforeCompletion) {
    bool completed = false;
    Tween t;
    t = tween::MoveX(obj, 1, 0.1).OnUpdate([&] { t.Kill(); }).OnComplete([&] { completed = true; });
    // The first update kills the tween, long before its 12 frames are over, through a handle the
    // callback captured by reference.
    Frames(20);
    EXPECT_FALSE(completed);

    // A value tween's setter ends it on the end value, with no update callback set.
    bool valueCompleted = false;
    Tween v;
    v = tween::Value(obj, 0, 1, 0.1, [&](float x) {
            // The value is exactly 1 only on the final step, so the kill lands between the last
            // setter call and the completion that would follow it. This also relies on the end
            // value being passed without rounding error.
            if (x == 1) v.Kill();
        }).OnComplete([&] { valueCompleted = true; });
    Frames(20);
    EXPECT_FALSE(valueCompleted);
}

TEST_F(TweenTest, PauseHoldsAndPlayResumes) {
    Tween t = tween::MoveX(obj, 10, 0.5).SetEase(Ease::Linear);
    Frames(30);
    t.Pause();
    EXPECT_TRUE(t.IsActive());
    EXPECT_FALSE(t.IsPlaying());
    float x = obj.position().x;
    double elapsed = t.Elapsed();
    // Longer than the whole tween, so paused time counted by mistake would finish it on resuming.
    // With 30 of 60 frames used before the pause, exactly 30 must remain.
    Frames(100);
    EXPECT_EQ(obj.position().x, x);
    EXPECT_EQ(t.Elapsed(), elapsed);
    t.Play();
    Frames(29);
    EXPECT_TRUE(t.IsActive());
    Frames(1);
    EXPECT_FALSE(t.IsActive());
    EXPECT_EQ(obj.position().x, 10);
}

TEST_F(TweenTest, DestroyedTargetEndsTheTweenWithoutCompletion) {
    SceneObject& doomed = engine.CreateObject("Doomed");
    bool completed = false;
    float last = -1;
    Tween move = tween::MoveX(doomed, 5, 0.5).OnComplete([&] { completed = true; });
    Tween value = tween::Value(doomed, 0, 1, 0.5, [&](float v) { last = v; });
    Frames(10);
    float lastBefore = last;
    // Destroyed during a frame: it goes at the end of that frame.
    tween::Value(obj, 0, 1, 0.02, [](float) {}).OnComplete([&] { engine.Destroy(doomed); });
    Frames(3);
    EXPECT_FALSE(move.IsActive());
    EXPECT_FALSE(value.IsActive());
    float lastAtDestroy = last;
    EXPECT_GT(lastAtDestroy, lastBefore);
    // More than the 50 or so frames the tweens had left, so a setter still being called, or a
    // completion, would be noticed.
    Frames(100);
    EXPECT_FALSE(completed);
    EXPECT_EQ(last, lastAtDestroy);
    EXPECT_EQ(engine.tweens().ActiveCount(), 0u);
}

TEST_F(TweenTest, TargetDestroyedAtOnceEndsItsTweensWhereverThatHappens) {
    // Between frames, after many frames in which nothing changed.
    SceneObject& first = engine.CreateObject("First");
    Tween a = tween::MoveX(first, 5, 1.0);
    Frames(20);
    engine.Destroy(first);
    Frames(1);
    EXPECT_FALSE(a.IsActive());

    // From a callback of the same pass, outside a frame: the tween made earlier
    // steps first, the one on the doomed target after it.
    SceneObject& killer = engine.CreateObject("Killer");
    SceneObject& victim = engine.CreateObject("Victim");
    int victimSteps = 0;
    tween::Value(killer, 0, 1, 0.5, [&](float) {}).OnComplete([&] { engine.Destroy(victim); });
    Tween b = tween::Value(victim, 0, 1, 1.0, [&](float) { ++victimSteps; });
    Frames(20);
    int before = victimSteps;
    // Calls the tween pass directly, so the destruction happens outside an engine frame. The
    // killer's tween has 40 of its 60 steps left and completes on the 40th call. The victim's
    // tween needs 120 steps in all, so without the destruction it would still be active after
    // these 60.
    for (int i = 0; i < 60; ++i) engine.tweens().Update(1.0 / 120, 1.0 / 120);
    EXPECT_FALSE(b.IsActive());
    EXPECT_EQ(engine.FindObject("Victim"), nullptr);
    EXPECT_LT(victimSteps, before + 60);
    EXPECT_EQ(engine.tweens().ActiveCount(), 0u);
}

TEST_F(TweenTest, TimeScaleZeroFreezesGameTimeTweensButNotRealTimeOnes) {
    SceneObject& ui = engine.CreateObject("Panel");
    bool uiDone = false;
    Tween game = tween::MoveX(obj, 1, 0.5).SetEase(Ease::Linear);
    Tween delayed = tween::MoveY(obj, 1, 0.1).SetDelay(0.1);
    Tween real = tween::ScaleTo(ui, 2.0f, 0.5).SetRealTime().SetDelay(0.1).OnComplete([&] { uiDone = true; });
    // Uses 6 of the 60 frames of `game` and half of the 12-frame delay of `delayed`. The real-time
    // tween needs 12 + 60 = 72 frames in all, so it can finish during the 72 frozen ones, while
    // `game` needs its other 54 after time resumes.
    Frames(6);
    float x = obj.position().x;
    engine.SetTimeScale(0);
    Frames(72);
    EXPECT_EQ(obj.position().x, x);
    EXPECT_EQ(obj.position().y, 0);  // its delay stands still too
    EXPECT_TRUE(uiDone);
    EXPECT_EQ(ui.localScale(), Vec3(2, 2, 2));
    engine.SetTimeScale(1);
    Frames(54);
    EXPECT_FALSE(game.IsActive());
    EXPECT_EQ(obj.position().x, 1);
}

TEST_F(TweenTest, HiddenTargetKeepsRunning) {
    bool completed = false;
    tween::MoveZ(obj, 3, 0.2).OnComplete([&] { completed = true; });
    Frames(5);
    obj.SetActive(false);
    // Together with the 5 frames before hiding this makes 24, exactly 0.2 s, so a tween that
    // paused while hidden would not have completed.
    Frames(19);
    EXPECT_TRUE(completed);
    EXPECT_EQ(obj.position().z, 3);
}

TEST_F(TweenTest, ValueTweenFeedsItsSetter) {
    std::vector<float> seen;
    tween::Value(obj, 2, 4, 0.1, [&](float v) { seen.push_back(v); }).SetEase(Ease::Linear);
    Frames(12);
    // One call per step and none for the start value, so 0.1 s gives 12 values, not 13. Index 5 is
    // the sixth step, half way, where the value is 3.
    ASSERT_EQ(seen.size(), 12u);
    EXPECT_NEAR(seen[5], 2 + 2 * (6.0f / 12), 1e-5);
    EXPECT_EQ(seen.back(), 4);
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
}

TEST_F(TweenTest, InactiveHandleIgnoresEveryCall) {
    // A default-made handle has no tween behind it. The setters must still return something to
    // chain on, and the queries must give their inactive answers.
    Tween none;
    none.SetEase(Ease::InQuad).SetDelay(1).OnComplete([] {});
    none.Pause();
    none.Play();
    none.Kill();
    EXPECT_FALSE(none.IsActive());
    EXPECT_FALSE(none.IsPlaying());
    EXPECT_EQ(none.Duration(), 0);
}
