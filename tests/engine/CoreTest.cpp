// Math conventions, handles, shared instances, static events and random streams.
#include <gtest/gtest.h>

#include <set>

#include "core/ColorEnum.h"
#include "core/Handle.h"
#include "core/Quat.h"
#include "core/StaticEvent.h"
#include "engine/Engine.h"
#include "engine/Random.h"
#include "engine/Singleton.h"

using namespace clearlot;

namespace {

struct DirCase {
    Vec3 euler;
    Vec3 local;
    Vec3 world;
};

class RotationConvention : public ::testing::TestWithParam<DirCase> {};

TEST_P(RotationConvention, EulerAppliesZThenXThenYLeftHanded) {
    const auto& c = GetParam();
    EXPECT_TRUE(NearlyEqual(Quat::Euler(c.euler) * c.local, c.world, 1e-5f))
        << c.euler.x << "," << c.euler.y << "," << c.euler.z;
}

// The rows with two angles tell the order of turns apart. With {0, 90, 90}, roll takes +x to +y
// and yaw leaves +y alone; yawing first would end at -z. With {90, 90, 0}, pitch takes +y to +z
// and yaw takes that to +x; yawing first would end at +z.
INSTANTIATE_TEST_SUITE_P(Core, RotationConvention,
                         ::testing::Values(DirCase{{0, 90, 0}, {0, 0, 1}, {1, 0, 0}},  // yaw right turns forward to +x
                                           DirCase{{0, -90, 0}, {0, 0, 1}, {-1, 0, 0}},
                                           DirCase{{90, 0, 0}, {0, 0, 1}, {0, -1, 0}},  // pitch down
                                           DirCase{{0, 0, 90}, {1, 0, 0}, {0, 1, 0}},   // roll
                                           // z first, then x, then y: roll then yaw
                                           DirCase{{0, 90, 90}, {1, 0, 0}, {0, 1, 0}},
                                           DirCase{{90, 90, 0}, {0, 1, 0}, {1, 0, 0}}));

TEST(Quat, LookRotationAndEulerRoundTrip) {
    for (Vec3 dir : {Vec3{1, 0, 0}, Vec3{-1, 0, 0}, Vec3{0, 0, -1}, Vec3{1, 1, 1}, Vec3{0.2f, -0.5f, 1}}) {
        Quat q = Quat::LookRotation(dir);
        EXPECT_TRUE(NearlyEqual(q * Vec3::forward(), dir.normalized(), 1e-5f));
        EXPECT_NEAR(Dot(q * Vec3::right(), Vec3::up()), 0, 1e-5f);  // stays upright
        // Different angles can describe one rotation, so the rebuilt quaternion is compared as a
        // rotation, not component by component.
        EXPECT_TRUE(NearlySameRotation(Quat::Euler(q.eulerAngles()), q));
    }
    // The angle comes back as 270, not as the equal -90. WrapAngle instead folds to within half a
    // turn of zero: 350 - 360 = -10 and -190 + 360 = 170.
    EXPECT_TRUE(NearlyEqual(Quat::Euler(0, 270, 0).eulerAngles(), {0, 270, 0}, 1e-3f));
    EXPECT_NEAR(WrapAngle(350), -10, 1e-5f);
    EXPECT_NEAR(WrapAngle(-190), 170, 1e-5f);
}

TEST(Quat, AngleBetweenIsExactFromTinyToHalfTurns) {
    for (float deg : {0.0005f, 0.01f, 1.0f, 90.0f, 179.0f}) {
        Quat a = Quat::Euler(10, 20, 30);
        Quat b = a * Quat::AngleAxis(deg, Vec3{1, 2, 3});
        // At 0.0005 degrees the tolerance is about 0.0001, so an answer of 0 fails. A
        // single-precision arc cosine would give that 0, because the cosine of so small an angle
        // rounds to 1.
        EXPECT_NEAR(AngleBetween(a, b), deg, deg * 1e-3f + 1e-4f) << deg;
        // q and -q are the same rotation.
        EXPECT_NEAR(AngleBetween(a, Quat{-b.x, -b.y, -b.z, -b.w}), deg, deg * 1e-3f + 1e-4f) << deg;
    }
}

TEST(Colors, NamesAndOrder) {
    EXPECT_EQ(ColorName(ColorEnum::Pink), "Pink");
    EXPECT_EQ(ColorFromName("none"), ColorEnum::none);
    // Lookup is case sensitive, and an unknown name gives nullopt, not ColorEnum::none.
    EXPECT_EQ(ColorFromName("red"), std::nullopt);
    EXPECT_EQ(static_cast<int>(ColorEnum::Brown), 6);
}

TEST(Handle, ReadsEmptyOnceTheTargetIsDestroyed) {
    Engine e;
    SceneObject& o = e.CreateObject("o");
    Handle<SceneObject> h(&o), copy = h;
    EXPECT_EQ(h.get(), &o);
    e.Destroy(o);
    EXPECT_FALSE(h);
    EXPECT_FALSE(copy);
    EXPECT_EQ(h.get(), nullptr);
    EXPECT_FALSE(Handle<SceneObject>());
}

struct Manager : Singleton<Manager> {
    CLEARLOT_COMPONENT(Manager)
};

TEST(SingletonSlot, FirstLiveObjectKeepsItUntilDestroyed) {
    Engine e;
    SceneObject& a = e.CreateObject("a");
    SceneObject& b = e.CreateObject("b");
    Manager& first = a.AddComponent<Manager>();
    Manager& second = b.AddComponent<Manager>();
    EXPECT_EQ(Manager::Instance(), &first);
    EXPECT_TRUE(second.IsAlive());  // not destroyed, just unregistered
    // Destroying the holder empties the slot without handing it to second, which is still alive;
    // the next Manager added takes it.
    e.Destroy(a);
    EXPECT_EQ(Manager::Instance(), nullptr);  // never searches
    SceneObject& c = e.CreateObject("c");
    Manager& third = c.AddComponent<Manager>();
    EXPECT_EQ(Manager::Instance(), &third);
}

TEST(StaticEventList, RaisesInOrderAndUnsubscribesByKey) {
    StaticEvent ev;
    std::vector<int> calls;
    // Left without values because their addresses alone serve as the subscription keys.
    int k1, k2;
    ev.Subscribe(&k1, [&] { calls.push_back(1); });
    ev.Subscribe(&k2, [&] {
        calls.push_back(2);
        ev.Unsubscribe(&k1);  // does not disturb the raise in progress
    });
    ev.Raise();
    ev.Raise();
    // The first raise gives 1, 2 and drops k1; the second gives 2 and unsubscribes the absent k1
    // again without harm.
    EXPECT_EQ(calls, (std::vector<int>{1, 2, 2}));
    ev.Unsubscribe(&k2);
    ev.Raise();
    EXPECT_EQ(ev.Count(), 0u);
}

TEST(RandomStreams, ReproducibleIndependentAndInRange) {
    RandomService a(42), b(42), c(43);
    Rng a1 = a.Stream("shuffle"), a2 = a.Stream("shuffle"), b1 = b.Stream("shuffle"), c1 = c.Stream("shuffle");
    Rng other = a.Stream("queue");
    std::uint64_t x = a1.NextU64();
    EXPECT_EQ(x, b1.NextU64());
    // a2 shares its seed and name with a1 yet differs, so asking one service again for the same
    // name gives another stream.
    EXPECT_NE(x, a2.NextU64());
    EXPECT_NE(x, c1.NextU64());
    EXPECT_NE(x, other.NextU64());
    Rng r(7);
    std::set<int> seen;
    for (int i = 0; i < 2000; ++i) {
        float v = r.Value();
        ASSERT_GE(v, 0.0f);
        ASSERT_LE(v, 1.0f);
        // The upper bound is exclusive, so 2, 3 and 4 can come up; 2000 draws make missing one of
        // them practically impossible.
        int k = r.Range(2, 5);
        ASSERT_GE(k, 2);
        ASSERT_LT(k, 5);
        seen.insert(k);
    }
    EXPECT_EQ(seen, (std::set<int>{2, 3, 4}));
    // An empty range gives back its lower bound.
    EXPECT_EQ(r.Range(3, 3), 3);
}

}  // namespace
