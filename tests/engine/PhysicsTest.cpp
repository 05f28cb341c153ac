// Rays, trigger contacts and closest points on oriented boxes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/Engine.h"
#include "engine/Fields.h"
#include "engine/Physics.h"
#include "engine/Random.h"
#include "engine/SceneObject.h"

using namespace clearlot;

namespace {

// "receiver<-other" for every contact a recorder hears, in order.
std::vector<std::string> gContacts;

struct ContactRecorder : Component {
    CLEARLOT_COMPONENT(ContactRecorder)
public:
    std::string label;
    std::function<void(ContactRecorder&, Collider&)> onEnter;
    void OnTriggerEntered(Collider& other) override {
        gContacts.push_back((label.empty() ? object().name : label) + "<-" + other.object().name);
        if (onEnter) onEnter(*this, other);
    }
};

class PhysicsTest : public ::testing::Test {
protected:
    void SetUp() override { gContacts.clear(); }

    BoxCollider& Box(const char* name, Vec3 position, Vec3 size = {1, 1, 1}, bool trigger = false, Vec3 euler = {},
                     SceneObject* parent = nullptr) {
        SceneObject& o = engine.CreateObject(name, parent);
        o.SetPosition(position);
        o.SetEulerAngles(euler);
        auto& c = o.AddComponent<BoxCollider>();
        c.size = size;
        c.isTrigger = trigger;
        o.AddComponent<ContactRecorder>();
        return c;
    }
    std::vector<std::string> Take() {
        auto out = gContacts;
        gContacts.clear();
        return out;
    }

    Engine engine;
    RaycastHit hit;
};

using Log = std::vector<std::string>;
const Vec3 kForward{0, 0, 1};

// --- rays ---------------------------------------------------------------------

TEST_F(PhysicsTest, RayReportsNearerTriggerInFrontOfSolidUnlessTriggersExcluded) {
    Box("solid", {0, 0, 10});
    Box("volume", {0, 0, 5}, {2, 2, 2}, true);

    ASSERT_TRUE(engine.physics().Raycast({0, 0, 0}, kForward, hit));
    EXPECT_EQ(hit.object()->name, "volume");
    EXPECT_FLOAT_EQ(hit.distance, 4.0f);
    EXPECT_TRUE(NearlyEqual(hit.point, {0, 0, 4}));

    ASSERT_TRUE(engine.physics().Raycast({0, 0, 0}, kForward, hit, 100, /*includeTriggers=*/false));
    EXPECT_EQ(hit.object()->name, "solid");
    EXPECT_FLOAT_EQ(hit.distance, 9.5f);
}

TEST_F(PhysicsTest, RayFromInsideABoxSkipsThatBox) {
    Box("around", {0, 0, 0}, {4, 4, 4});
    Box("ahead", {0, 0, 10});

    ASSERT_TRUE(engine.physics().Raycast({0, 0, 1}, kForward, hit));
    EXPECT_EQ(hit.object()->name, "ahead");
    EXPECT_FLOAT_EQ(hit.distance, 8.5f);
    // Nothing but the box around the origin in that direction.
    EXPECT_FALSE(engine.physics().Raycast({0, 0, 1}, {0, 0, -1}, hit));
    EXPECT_EQ(hit.collider, nullptr);
}

TEST_F(PhysicsTest, RayDistanceFollowsRotationScaleAndCenter) {
    struct Case {
        const char* what;
        Vec3 euler, parentScale, center, size;
        float distance;
    };
    const float r2 = std::sqrt(2.0f);
    const Case cases[] = {
        {"plain", {}, {1, 1, 1}, {}, {2, 2, 2}, 9.0f},
        {"corner first after a quarter yaw", {0, 45, 0}, {1, 1, 1}, {}, {2, 2, 2}, 10.0f - r2},
        {"edge first after a quarter pitch", {45, 0, 0}, {1, 1, 1}, {}, {2, 2, 2}, 10.0f - r2},
        {"long side along the ray after yaw 90", {0, 90, 0}, {1, 1, 1}, {}, {4, 2, 2}, 8.0f},
        {"parent scale and local center", {}, {2, 2, 2}, {0, 0, 1}, {1, 1, 1}, 11.0f},
        {"negative scale keeps the box", {}, {-2, 2, -2}, {}, {1, 1, 1}, 9.0f},
    };
    for (const Case& c : cases) {
        Engine e;
        SceneObject& parent = e.CreateObject("parent");
        parent.SetPosition({0, 0, 10});
        parent.SetLocalScale(c.parentScale);
        SceneObject& o = e.CreateObject("box", &parent);
        o.SetLocalPosition({});
        o.SetEulerAngles(c.euler);
        auto& col = o.AddComponent<BoxCollider>();
        col.center = c.center;
        col.size = c.size;
        RaycastHit h;
        ASSERT_TRUE(e.physics().Raycast({0, 0, 0}, kForward, h)) << c.what;
        EXPECT_NEAR(h.distance, c.distance, 1e-4f) << c.what;
        EXPECT_TRUE(NearlyEqual(h.point, {0, 0, c.distance})) << c.what;
    }
}

TEST_F(PhysicsTest, RayDirectionNeedNotBeUnitLength) {
    Box("ahead", {0, 0, 10});
    ASSERT_TRUE(engine.physics().Raycast({0, 0, 0}, {0, 0, 7}, hit));
    EXPECT_FLOAT_EQ(hit.distance, 9.5f);
    EXPECT_FALSE(engine.physics().Raycast({0, 0, 0}, {0, 0, 0}, hit));
}

TEST_F(PhysicsTest, SwitchedOffAndHiddenCollidersAreInvisibleToRays) {
    struct Case {
        const char* what;
        std::function<void(BoxCollider&, SceneObject& holder)> hide;
    };
    const Case cases[] = {
        {"collider switched off", [](BoxCollider& c, SceneObject&) { c.SetEnabled(false); }},
        {"object hidden", [](BoxCollider& c, SceneObject&) { c.object().SetActive(false); }},
        {"parent hidden", [](BoxCollider&, SceneObject& holder) { holder.SetActive(false); }},
    };
    for (const Case& c : cases) {
        Engine e;
        SceneObject& holder = e.CreateObject("holder");
        SceneObject& nearObj = e.CreateObject("near", &holder);
        nearObj.SetPosition({0, 0, 5});
        auto& nearCol = nearObj.AddComponent<BoxCollider>();
        SceneObject& farObj = e.CreateObject("far");
        farObj.SetPosition({0, 0, 10});
        farObj.AddComponent<BoxCollider>();
        RaycastHit h;
        ASSERT_TRUE(e.physics().Raycast({0, 0, 0}, kForward, h));
        ASSERT_EQ(h.object()->name, "near");

        c.hide(nearCol, holder);
        EXPECT_FALSE(nearCol.IsLive()) << c.what;
        ASSERT_TRUE(e.physics().Raycast({0, 0, 0}, kForward, h)) << c.what;
        EXPECT_EQ(h.object()->name, "far") << c.what;
    }
}

TEST_F(PhysicsTest, RayStopsAtMaxDistance) {
    Box("ahead", {0, 0, 10});
    EXPECT_FALSE(engine.physics().Raycast({0, 0, 0}, kForward, hit, 9.4f));
    EXPECT_TRUE(engine.physics().Raycast({0, 0, 0}, kForward, hit, 9.6f));
    EXPECT_FALSE(engine.physics().Raycast({0, 0, 0}, kForward, hit, -1.0f));
}

TEST_F(PhysicsTest, RayTieGoesToTheColliderMadeFirstNotTheOneRegisteredFirst) {
    // Made first but hidden, so it registers only when shown, after the other.
    SceneObject& early = engine.CreateObjectDeferred("early", nullptr, false);
    early.SetPosition({0, 0, 10});
    early.AddComponent<BoxCollider>();
    engine.Activate(early);
    Box("late", {0, 0, 10});
    early.SetActive(true);
    ASSERT_EQ(engine.physics().colliderCount(), 2u);

    ASSERT_TRUE(engine.physics().Raycast({0, 0, 0}, kForward, hit));
    EXPECT_EQ(hit.object()->name, "early");
}

TEST_F(PhysicsTest, SceneFilesSetColliderFieldsByName) {
    const char* scene = R"({"objects": [
        {"name": "gate", "position": [0, 0, 10],
         "components": [{"type": "BoxCollider", "isTrigger": true, "center": [0, 0, -2], "size": [2, 2, 2]}]},
        {"name": "wall", "position": [0, 0, 20], "components": [{"type": "BoxCollider"}]}]})";
    std::string error;
    ASSERT_TRUE(engine.LoadSceneFromText(scene, "inline", &error)) << error;
    ASSERT_TRUE(engine.physics().Raycast({0, 0, 0}, kForward, hit));
    EXPECT_EQ(hit.object()->name, "gate");
    EXPECT_FLOAT_EQ(hit.distance, 7.0f);
    ASSERT_TRUE(engine.physics().Raycast({0, 0, 0}, kForward, hit, 100, false));
    EXPECT_EQ(hit.object()->name, "wall");
}

TEST_F(PhysicsTest, DestroyedCollidersLeaveAtEndOfFrame) {
    BoxCollider& c = Box("ahead", {0, 0, 10});
    EXPECT_EQ(engine.physics().colliderCount(), 1u);
    engine.Destroy(c.object());
    engine.Step();
    EXPECT_EQ(engine.physics().colliderCount(), 0u);
    EXPECT_FALSE(engine.physics().Raycast({0, 0, 0}, kForward, hit));
}

// --- closest point -----------------------------------------------------------

TEST_F(PhysicsTest, ClosestPointOnRotatedBoxAndInside) {
    const Vec3 at{10, 0, 5};
    BoxCollider& c = Box("diamond", at, {2, 2, 2}, false, {0, 45, 0});
    const float r2 = std::sqrt(2.0f);
    struct Case {
        Vec3 offset, expected;
    };
    const Case cases[] = {
        {{5, 0, 0}, {r2, 0, 0}},           // towards a vertical edge
        {{5, 3, 0}, {r2, 1, 0}},           // towards a corner
        {{2, 0, 2}, {r2 / 2, 0, r2 / 2}},  // towards a face
    };
    for (const Case& k : cases) {
        Vec3 got = c.ClosestPoint(at + k.offset);
        EXPECT_TRUE(NearlyEqual(got, at + k.expected))
            << k.offset.x << "," << k.offset.y << "," << k.offset.z << " -> " << got.x << "," << got.y << "," << got.z;
    }
    // Inside, the point comes back unchanged, not rebuilt from the box's axes.
    const Vec3 inside = at + Vec3{0.3f, 0.2f, -0.1f};
    EXPECT_EQ(c.ClosestPoint(inside), inside);
}

// --- separating axes -----------------------------------------------------------

TEST(BoxesOverlapTest, CasesAcrossFaceAndEdgeAxes) {
    const Vec3 half{0.5f, 0.5f, 0.5f};
    // A turned about z shows an edge upwards, B turned about x an edge downwards;
    // stacked crosswise, only the axis across both edges (world y) can separate them.
    const float stack = std::sqrt(2.0f);
    struct Case {
        const char* what;
        OrientedBox a, b;
        bool overlap;
    };
    const Case cases[] = {
        {"apart along x", {{0, 0, 0}, {}, half}, {{1.01f, 0, 0}, {}, half}, false},
        {"touching faces", {{0, 0, 0}, {}, half}, {{1.0f, 0, 0}, {}, half}, true},
        {"overlapping", {{0, 0, 0}, {}, half}, {{0.9f, 0.3f, -0.2f}, {}, half}, true},
        {"nearly parallel, apart", {{0, 0, 0}, {}, half}, {{0, 1.01f, 0}, Quat::Euler(0, 0.001f, 0), half}, false},
        {"identical", {{2, 3, 4}, Quat::Euler(10, 20, 30), half}, {{2, 3, 4}, Quat::Euler(10, 20, 30), half}, true},
        {"crossed edges apart",
         {{0, 0, 0}, Quat::Euler(0, 0, 45), half},
         {{0, stack + 0.05f, 0}, Quat::Euler(45, 0, 0), half},
         false},
        {"crossed edges overlapping",
         {{0, 0, 0}, Quat::Euler(0, 0, 45), half},
         {{0, stack - 0.05f, 0}, Quat::Euler(45, 0, 0), half},
         true},
        {"diamond corner short of a face",
         {{0, 0, 0}, Quat::Euler(0, 45, 0), half},
         {{std::sqrt(0.5f) + 0.5f + 0.02f, 0, 0}, {}, half},
         false},
        {"diamond corner into a face",
         {{0, 0, 0}, Quat::Euler(0, 45, 0), half},
         {{std::sqrt(0.5f) + 0.5f - 0.02f, 0, 0}, {}, half},
         true},
        {"flat volume crossed", {{0, 0, 0}, {}, {2, 0, 2}}, {{0, 0.4f, 0}, {}, half}, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(BoxesOverlap(c.a, c.b), c.overlap) << c.what;
        EXPECT_EQ(BoxesOverlap(c.b, c.a), c.overlap) << c.what << " (swapped)";
    }
}

// Nearly parallel edges give cross products made mostly of rounding noise;
// such an axis must never split boxes that plainly overlap.
TEST(BoxesOverlapTest, NearlyParallelBoxesThatOverlapAreNeverSeparated) {
    Engine engine;
    Rng rng = engine.random().Stream("physics-test-parallel");
    int separated = 0;
    for (int k = 0; k < 20000; ++k) {
        Quat qa = Quat::Euler(rng.Range(0.0f, 360.0f), rng.Range(0.0f, 360.0f), rng.Range(0.0f, 360.0f));
        float tiny = std::pow(10.0f, rng.Range(-7.0f, -2.0f));  // degrees
        Quat qb = (qa * Quat::Euler(tiny * rng.Range(-1.0f, 1.0f), tiny * rng.Range(-1.0f, 1.0f),
                                    tiny * rng.Range(-1.0f, 1.0f)))
                      .normalized();
        Vec3 h{rng.Range(0.2f, 3.0f), rng.Range(0.2f, 3.0f), rng.Range(0.2f, 3.0f)};
        Vec3 c{rng.Range(-20.0f, 20.0f), rng.Range(-20.0f, 20.0f), rng.Range(-20.0f, 20.0f)};
        // Within 1.5 half extents on each of A's axes: deep inside the 2 that would touch.
        Vec3 off = qa * Vec3{h.x * rng.Range(-1.5f, 1.5f), h.y * rng.Range(-1.5f, 1.5f), h.z * rng.Range(-1.5f, 1.5f)};
        if (!BoxesOverlap({c, qa, h}, {c + off, qb, h})) ++separated;
    }
    EXPECT_EQ(separated, 0);
}

// The step tests pairs with its own form of the separating-axis test. Only
// pairs right at the boundary tell two sums taken in different orders apart,
// so the pairs are placed where BoxesOverlap flips and nudged by a few units
// in the last place either way: the two must agree on every one, in both
// argument orders, and on the hand-made cases above.
TEST(BoxesOverlapTest, StepsFormAgreesWithItAtTheBoundaryToTheLastBit) {
    const Vec3 half{0.5f, 0.5f, 0.5f};
    const OrientedBox made[] = {
        {{0, 0, 0}, {}, half},
        {{1.0f, 0, 0}, {}, half},
        {{0, 1.01f, 0}, Quat::Euler(0, 0.001f, 0), half},
        {{0, std::sqrt(2.0f), 0}, Quat::Euler(45, 0, 0), half},
        {{0, 0, 0}, Quat::Euler(0, 0, 45), half},
        {{std::sqrt(0.5f) + 0.5f, 0, 0}, Quat::Euler(0, 45, 0), half},
        {{0, 0.4f, 0}, {}, {2, 0, 2}},
        {{2, 3, 4}, Quat::Euler(10, 20, 30), {0, 0, 0}},
    };
    for (const OrientedBox& a : made)
        for (const OrientedBox& b : made) EXPECT_EQ(BoxesOverlapInStep(a, b), BoxesOverlap(a, b));

    Engine engine;
    Rng rng = engine.random().Stream("physics-test-step-form");
    auto rotation = [&rng](int kind) {
        switch (kind) {
            case 0: return Quat::Euler(0, rng.Range(0.0f, 360.0f), 0);  // turned about y, as vehicles are
            case 1: return Quat::Euler(0, static_cast<float>(rng.Range(0, 4) * 90), 0);  // square to the lot
            default: return Quat::Euler(rng.Range(0.0f, 360.0f), rng.Range(0.0f, 360.0f), rng.Range(0.0f, 360.0f));
        }
    };
    int checked = 0, overlapping = 0, mismatches = 0;
    for (int k = 0; k < 4000; ++k) {
        const int kind = k % 3;
        OrientedBox a{{rng.Range(-20.0f, 20.0f), rng.Range(-2.0f, 2.0f), rng.Range(-20.0f, 20.0f)},
                      rotation(kind),
                      {rng.Range(0.1f, 2.0f), rng.Range(0.1f, 2.0f), rng.Range(0.1f, 2.0f)}};
        OrientedBox b{a.center, rotation(kind), {rng.Range(0.1f, 2.0f), rng.Range(0.1f, 2.0f), rng.Range(0.1f, 2.0f)}};
        Vec3 dir{rng.Range(-1.0f, 1.0f), kind == 2 ? rng.Range(-1.0f, 1.0f) : 0.0f, rng.Range(-1.0f, 1.0f)};
        if (dir.length() < 1e-3f) continue;
        dir = dir / dir.length();
        // Overlapping at 0, apart at 10: close in on where they part.
        float in = 0, out = 10;
        for (int i = 0; i < 60; ++i) {
            float mid = 0.5f * (in + out);
            b.center = a.center + dir * mid;
            (BoxesOverlap(a, b) ? in : out) = mid;
        }
        const Vec3 edge = a.center + dir * in;
        for (int nudge = -3; nudge <= 3; ++nudge) {
            Vec3 at = edge;
            for (int i = 0; i < 3; ++i)
                for (int n = 0; n < std::abs(nudge); ++n)
                    at[i] = std::nextafter(at[i], nudge > 0 ? std::numeric_limits<float>::infinity()
                                                            : -std::numeric_limits<float>::infinity());
            b.center = at;
            const bool want = BoxesOverlap(a, b);
            mismatches += BoxesOverlapInStep(a, b) != want;
            mismatches += BoxesOverlapInStep(b, a) != BoxesOverlap(b, a);
            overlapping += want;
            ++checked;
        }
    }
    EXPECT_EQ(mismatches, 0) << "of " << checked << " pairs";
    // Both answers come up often enough that agreeing is not agreeing on one answer.
    EXPECT_GT(overlapping, checked / 5);
    EXPECT_LT(overlapping, checked * 4 / 5);
}

// --- trigger contacts ------------------------------------------------------------

TEST_F(PhysicsTest, ContactIsReportedOnceToBothObjectsFirstMadeFirst) {
    Box("volume", {0, 0, 0}, {2, 2, 2}, true);
    BoxCollider& car = Box("car", {5, 0, 0});
    car.object().AddComponent<ContactRecorder>().label = "car#2";
    engine.Step();
    EXPECT_EQ(Take(), Log{});

    car.object().SetPosition({1.2f, 0, 0});
    engine.Step();
    EXPECT_EQ(Take(), (Log{"volume<-car", "car<-volume", "car#2<-volume"}));

    // Staying inside, even while moving, reports nothing more.
    engine.Step();
    car.object().SetPosition({0.5f, 0, 0});
    engine.Step();
    EXPECT_EQ(Take(), Log{});

    // Leaving and meeting again reports again.
    car.object().SetPosition({5, 0, 0});
    engine.Step();
    EXPECT_EQ(Take(), Log{});
    car.object().SetPosition({1.2f, 0, 0});
    engine.Step();
    EXPECT_EQ(Take(), (Log{"volume<-car", "car<-volume", "car#2<-volume"}));
}

TEST_F(PhysicsTest, ColliderMadeFirstIsToldFirstWhicheverIsTheTrigger) {
    BoxCollider& car = Box("car", {5, 0, 0});
    Box("volume", {0, 0, 0}, {2, 2, 2}, true);
    car.object().SetPosition({0, 0, 0});
    engine.Step();
    EXPECT_EQ(Take(), (Log{"car<-volume", "volume<-car"}));
}

TEST_F(PhysicsTest, ContactsOfOneStepComeInPairOrder) {
    // The gate made first lies further along x, so sweep order is not pair order.
    Box("gateA", {1, 0, 0}, {2, 2, 2}, true);
    Box("gateB", {0, 0, 0}, {2, 2, 2}, true);
    BoxCollider& car = Box("car", {10, 0, 0});
    engine.Step();
    EXPECT_EQ(Take(), (Log{"gateA<-gateB", "gateB<-gateA"}));
    car.object().SetPosition({0.5f, 0, 0});
    engine.Step();
    EXPECT_EQ(Take(), (Log{"gateA<-car", "car<-gateA", "gateB<-car", "car<-gateB"}));
}

// One long trigger over a row of boxes, for every count up to well past a
// block of the sweep: whether the long one looks along the row (it moved,
// alone or with all the rest) or the last box looks back to it, every box
// under it is met.
TEST(PhysicsRowTest, LongTriggerMeetsEveryBoxOfARowWhateverItsLength) {
    for (int n = 1; n <= 13; ++n) {
        Engine engine;
        gContacts.clear();
        std::vector<SceneObject*> row;
        for (int k = 0; k < n; ++k) {
            SceneObject& o = engine.CreateObject("box" + std::to_string(k));
            o.SetPosition({2.0f * static_cast<float>(k), 0, 0});
            o.AddComponent<BoxCollider>();
            row.push_back(&o);
        }
        SceneObject& bar = engine.CreateObject("bar");
        bar.SetPosition({0, 0, 100});
        auto& c = bar.AddComponent<BoxCollider>();
        c.size = {2.0f * static_cast<float>(n) + 2, 1, 1};
        c.isTrigger = true;
        bar.AddComponent<ContactRecorder>();
        const Vec3 over{static_cast<float>(n) - 1, 0, 0};
        auto heardByBar = [] {
            std::set<std::string> names;
            for (const std::string& s : gContacts)
                if (s.rfind("bar<-", 0) == 0) names.insert(s.substr(5));
            gContacts.clear();
            return names;
        };
        std::set<std::string> all;
        for (int k = 0; k < n; ++k) all.insert("box" + std::to_string(k));
        engine.Step();
        EXPECT_TRUE(heardByBar().empty()) << n;

        bar.SetPosition(over);  // the bar alone moves
        engine.Step();
        EXPECT_EQ(heardByBar(), all) << n;

        bar.SetPosition({0, 0, 100});
        engine.Step();
        bar.SetPosition(over);  // everything moves
        for (SceneObject* o : row) o->SetPosition(o->position() + Vec3{0, 0.01f, 0});
        engine.Step();
        EXPECT_EQ(heardByBar(), all) << n;

        // The last box leaves and comes back while the bar stands: it looks back along the row.
        SceneObject& last = *row.back();
        const Vec3 at = last.position();
        last.SetPosition({at.x, 0, -100});
        engine.Step();
        last.SetPosition(at);
        engine.Step();
        EXPECT_EQ(heardByBar(), std::set<std::string>{last.name}) << n;
    }
}

TEST_F(PhysicsTest, OverlapIsRememberedWhileOtherCollidersComeAndGo) {
    // Made before the pair, so their arrival and departure shift it in creation order.
    BoxCollider& doomed = Box("doomed", {50, 0, 0});
    SceneObject& late = engine.CreateObjectDeferred("late", nullptr, false);
    late.SetPosition({-50, 0, 0});
    late.AddComponent<BoxCollider>();
    engine.Activate(late);
    Box("volume", {0, 0, 0}, {2, 2, 2}, true);
    BoxCollider& car = Box("car", {0.5f, 0, 0});
    engine.Step();
    EXPECT_EQ(Take(), (Log{"volume<-car", "car<-volume"}));

    late.SetActive(true);
    engine.Step();
    engine.Destroy(doomed.object());
    engine.Step();
    engine.Step();
    SceneObject& extra = engine.CreateObject("extra");
    extra.SetPosition({0, 0, 30});
    extra.AddComponent<BoxCollider>();
    engine.Step();
    // Still the same overlap, even once the car shifts inside the volume.
    car.object().SetPosition({0.4f, 0, 0});
    engine.Step();
    EXPECT_EQ(Take(), Log{});

    car.object().SetPosition({5, 0, 0});
    engine.Step();
    car.object().SetPosition({0.5f, 0, 0});
    engine.Step();
    EXPECT_EQ(Take(), (Log{"volume<-car", "car<-volume"}));
}

TEST_F(PhysicsTest, BoxPlacedAtNaNTouchesNothingAndHidesNothing) {
    Box("volume", {0, 0, 0}, {2, 2, 2}, true);
    Box("broken", {std::nanf(""), 0, 0}, {1, 1, 1}, true);
    Box("car", {0.5f, 0, 0});
    engine.Step();
    EXPECT_EQ(Take(), (Log{"volume<-car", "car<-volume"}));
    ASSERT_TRUE(engine.physics().Raycast({-5, 0, 0}, {1, 0, 0}, hit));
    EXPECT_EQ(hit.object()->name, "volume");
    EXPECT_FLOAT_EQ(hit.distance, 4.0f);
}

TEST_F(PhysicsTest, HugeBoxesTakePartWhileTheirNumbersAddUpToAFiniteSum) {
    // A box takes part while the sum of its centre, half extents and rotation
    // is finite, however large each of them is; one whose sum overflows, or
    // that holds an infinity, touches nothing.
    struct Case {
        const char* what;
        float at, size;  // the volume's centre on x and its size on every axis
        bool contact;
    };
    const float big = std::numeric_limits<float>::max() / 2;
    const Case cases[] = {
        {"large", 1e29f, 1e29f, true},
        {"larger than the quick check", 0x1p101f, 0x1p101f, true},
        {"centre and size finite, their sum not", big, 2 * big, false},
        {"infinite size", 0, std::numeric_limits<float>::infinity(), false},
    };
    for (const Case& c : cases) {
        gContacts.clear();
        Engine e;
        auto box = [&e](const char* name, Vec3 at, Vec3 size, bool trigger) {
            SceneObject& o = e.CreateObject(name);
            o.SetPosition(at);
            auto& collider = o.AddComponent<BoxCollider>();
            collider.size = size;
            collider.isTrigger = trigger;
            o.AddComponent<ContactRecorder>();
            return &o;
        };
        box("volume", {c.at, 0, 0}, {c.size, c.size, c.size}, true);
        SceneObject* car = box("car", {c.at + 1, 0, 0}, {1, 1, 1}, false);
        e.physics().Step();
        const Log want = c.contact ? Log{"volume<-car", "car<-volume"} : Log{};
        EXPECT_EQ(gContacts, want) << c.what;
        // Moved away and back: taken again the same way.
        gContacts.clear();
        car->SetPosition({c.at + 1, 0, 1e38f});
        e.physics().Step();
        car->SetPosition({c.at + 1, 0, 0});
        e.physics().Step();
        EXPECT_EQ(gContacts, want) << c.what << ", moved";
    }
}

TEST_F(PhysicsTest, NonTriggerBoxesReportNothing) {
    Box("a", {0, 0, 0});
    Box("b", {0.5f, 0, 0});
    engine.Step();
    EXPECT_EQ(Take(), Log{});
}

TEST_F(PhysicsTest, SwitchedOffOrHiddenColliderMakesNoContactUntilBackOn) {
    struct Case {
        const char* what;
        std::function<void(BoxCollider&, bool on)> set;
    };
    const Case cases[] = {
        {"switched off", [](BoxCollider& c, bool on) { c.SetEnabled(on); }},
        {"object hidden", [](BoxCollider& c, bool on) { c.object().SetActive(on); }},
    };
    for (const Case& c : cases) {
        gContacts.clear();
        Engine e;
        SceneObject& v = e.CreateObject("volume");
        v.AddComponent<BoxCollider>().isTrigger = true;
        v.AddComponent<ContactRecorder>();
        SceneObject& carObj = e.CreateObject("car");
        carObj.SetPosition({5, 0, 0});
        auto& car = carObj.AddComponent<BoxCollider>();
        carObj.AddComponent<ContactRecorder>();
        e.Step();

        c.set(car, false);
        carObj.SetPosition({0, 0, 0});
        e.Step();
        EXPECT_EQ(Take(), Log{}) << c.what;

        // Coming back on while overlapping is an overlap that begins now.
        c.set(car, true);
        e.Step();
        EXPECT_EQ(Take(), (Log{"volume<-car", "car<-volume"})) << c.what;

        // Going off and on again while overlapping reports again.
        c.set(car, false);
        e.Step();
        c.set(car, true);
        e.Step();
        EXPECT_EQ(Take(), (Log{"volume<-car", "car<-volume"})) << c.what;
    }
}

TEST_F(PhysicsTest, OnlyActiveEnabledComponentsHearContacts) {
    Box("volume", {0, 0, 0}, {2, 2, 2}, true);
    BoxCollider& car = Box("car", {5, 0, 0});
    auto& quiet = car.object().AddComponent<ContactRecorder>();
    quiet.label = "quiet";
    quiet.SetEnabled(false);
    car.object().SetPosition({0, 0, 0});
    engine.Step();
    EXPECT_EQ(Take(), (Log{"volume<-car", "car<-volume"}));
}

TEST_F(PhysicsTest, HandlerSwitchingOffTheOtherColliderStopsItsSide) {
    SceneObject& volume = Box("volume", {0, 0, 0}, {2, 2, 2}, true).object();
    volume.GetComponent<ContactRecorder>()->onEnter = [](ContactRecorder&, Collider& other) {
        other.SetEnabled(false);
    };
    volume.AddComponent<ContactRecorder>().label = "volume#2";
    BoxCollider& car = Box("car", {5, 0, 0});
    car.object().SetPosition({0, 0, 0});
    engine.Step();
    // Neither the volume's second component nor the car hears of it.
    EXPECT_EQ(Take(), Log{"volume<-car"});
    // The pair is forgotten once the car is off, so switching it back on meets again.
    engine.Step();
    EXPECT_EQ(Take(), Log{});
    car.SetEnabled(true);
    engine.Step();
    EXPECT_EQ(Take(), Log{"volume<-car"});
}

// A second opinion on overlap, worked out differently: project all corners on
// every candidate axis. Positive: the widest gap found; negative: overlapping.
float ProjectedGap(const OrientedBox& a, const OrientedBox& b) {
    auto axesOf = [](const OrientedBox& o) {
        return std::vector<Vec3>{o.rotation * Vec3{1, 0, 0}, o.rotation * Vec3{0, 1, 0}, o.rotation * Vec3{0, 0, 1}};
    };
    auto corners = [](const OrientedBox& o) {
        std::vector<Vec3> out;
        for (int sx = -1; sx <= 1; sx += 2)
            for (int sy = -1; sy <= 1; sy += 2)
                for (int sz = -1; sz <= 1; sz += 2)
                    out.push_back(o.center +
                                  o.rotation * Vec3{sx * o.halfExtents.x, sy * o.halfExtents.y, sz * o.halfExtents.z});
        return out;
    };
    std::vector<Vec3> axes = axesOf(a), ub = axesOf(b);
    axes.insert(axes.end(), ub.begin(), ub.end());
    for (Vec3 x : axesOf(a))
        for (Vec3 y : ub) {
            Vec3 n = Cross(x, y);
            if (n.length() > 1e-4f) axes.push_back(n.normalized());
        }
    std::vector<Vec3> ca = corners(a), cb = corners(b);
    float widest = -std::numeric_limits<float>::infinity();
    for (Vec3 axis : axes) {
        float minA = INFINITY, maxA = -INFINITY, minB = INFINITY, maxB = -INFINITY;
        for (Vec3 p : ca) minA = std::min(minA, Dot(p, axis)), maxA = std::max(maxA, Dot(p, axis));
        for (Vec3 p : cb) minB = std::min(minB, Dot(p, axis)), maxB = std::max(maxB, Dot(p, axis));
        widest = std::max(widest, std::max(minB - maxA, minA - maxB));
    }
    return widest;
}

// The nearest hit by testing every live collider's box as it is now, the
// collider made first winning a tie: what a ray must answer whatever the
// physics keeps between steps.
bool RayByCheckingEvery(const std::vector<BoxCollider*>& all, Vec3 origin, Vec3 direction, float maxDistance,
                        bool includeTriggers, RaycastHit& out) {
    out = RaycastHit{};
    float len = direction.length();
    if (!(len > 1e-12f)) return false;
    Vec3 dir = direction / len;
    for (BoxCollider* c : all) {
        if (!c || !c->IsLive() || (!includeTriggers && c->isTrigger)) continue;
        float t;
        if (!RayEntersBox(c->WorldBox(), origin, dir, t) || t > maxDistance) continue;
        if (!out.collider || t < out.distance) {
            out.collider = c;
            out.distance = t;
        }
    }
    return out.collider != nullptr;
}

// Boxes in deterministic random places, some on a parent, some off or
// hidden; after each round of changes (moves, a parent moved, a resize, a
// trigger flag, switching, adding, destroying), rays are cast both before
// the physics has stepped again and after. Among the random rays are ones
// that start inside a box, that run along a box's edge or face, that have
// no length and that stop short. Few boxes and many, since rays among few
// test every box's bounds and among many walk a tree of them.
class PhysicsRayTest : public PhysicsTest, public ::testing::WithParamInterface<int> {};

TEST_P(PhysicsRayTest, RayAgreesWithCheckingEveryColliderAcrossChanges) {
    Rng rng = engine.random().Stream("physics-test-rays");
    SceneObject& carrier = engine.CreateObject("carrier");
    std::vector<BoxCollider*> boxes;
    auto add = [&](bool onCarrier) {
        int i = static_cast<int>(boxes.size());
        SceneObject& o = engine.CreateObject("box" + std::to_string(i), onCarrier ? &carrier : nullptr);
        auto& c = o.AddComponent<BoxCollider>();
        c.isTrigger = rng.Range(0, 3) == 0;
        c.size = {rng.Range(0.5f, 2.0f), rng.Range(0.5f, 2.0f), rng.Range(0.5f, 3.0f)};
        if (rng.Range(0, 5) == 0) c.center = {rng.Range(-1.0f, 1.0f), 0, rng.Range(-1.0f, 1.0f)};
        boxes.push_back(&c);
        return &c;
    };
    auto place = [&](BoxCollider& c) {
        SceneObject& o = c.object();
        o.SetPosition({rng.Range(-12.0f, 12.0f), rng.Range(-1.0f, 1.0f), rng.Range(-12.0f, 12.0f)});
        int kind = rng.Range(0, 4);
        // Square to the world (so that rays can run along edges), turned about y, or tumbling.
        o.SetEulerAngles(kind == 0   ? Vec3{}
                         : kind == 3 ? Vec3{rng.Range(0.0f, 360.0f), rng.Range(0.0f, 360.0f), rng.Range(0.0f, 360.0f)}
                                     : Vec3{0, rng.Range(0.0f, 360.0f), 0});
    };
    for (int i = 0; i < GetParam(); ++i) place(*add(i % 10 == 0));
    // Twins made later in the same place: every ray that hits one ties.
    for (int i = 20; i < 40; i += 2) {
        BoxCollider& twin = *add(false);
        const BoxCollider& of = *boxes[static_cast<std::size_t>(i)];
        twin.size = of.size.get();
        twin.center = of.center.get();
        twin.isTrigger = false;
        twin.object().SetPosition(of.object().position());
        twin.object().SetRotation(of.object().rotation());
    }
    boxes[3]->SetEnabled(false);
    boxes[4]->object().SetActive(false);

    // Half the rays go for `focus` when there is one.
    auto randomRay = [&](Vec3& origin, Vec3& direction, BoxCollider* focus) {
        BoxCollider* c = focus && rng.Range(0, 2) == 0 ? focus : nullptr;
        while (!c) c = boxes[static_cast<std::size_t>(rng.Range(0, static_cast<int>(boxes.size())))];
        OrientedBox b = c->WorldBox();
        switch (rng.Range(0, 6)) {
            case 0:  // from inside a box
                origin = b.center;
                direction = {rng.Range(-1.0f, 1.0f), rng.Range(-1.0f, 1.0f), rng.Range(-1.0f, 1.0f)};
                break;
            case 1: {  // along one of the box's edges, or across its face, from outside
                Vec3 ux = b.rotation * Vec3{1, 0, 0}, uy = b.rotation * Vec3{0, 1, 0}, uz = b.rotation * Vec3{0, 0, 1};
                float sy = rng.Range(0, 2) ? 1.0f : -1.0f, sz = rng.Range(0, 3) - 1.0f;
                origin =
                    b.center - ux * (b.halfExtents.x + 5) + uy * (sy * b.halfExtents.y) + uz * (sz * b.halfExtents.z);
                direction = ux;
                break;
            }
            case 2:  // no length
                origin = b.center - Vec3{0, 0, 5};
                direction = {};
                break;
            case 3:  // straight down, as a tap through a camera above the lot
                origin = {rng.Range(-14.0f, 14.0f), 20, rng.Range(-14.0f, 14.0f)};
                direction = {rng.Range(-0.2f, 0.2f), -1, rng.Range(-0.2f, 0.2f)};
                break;
            default:  // from outside the area towards a box
                origin = {rng.Range(-20.0f, 20.0f), rng.Range(-2.0f, 2.0f), rng.Range(-20.0f, 20.0f)};
                direction = b.center - origin;
                if (rng.Range(0, 4) == 0) direction = {direction.x, 0, 0};  // square to the world
                break;
        }
    };
    int hits = 0, rays = 0;
    auto castAll = [&](const char* when, int round, BoxCollider* focus) {
        for (int k = 0; k < 300; ++k) {
            Vec3 origin, direction;
            randomRay(origin, direction, focus);
            float maxDistance = rng.Range(0, 3) == 0 ? rng.Range(0.0f, 15.0f) : std::numeric_limits<float>::infinity();
            bool includeTriggers = rng.Range(0, 4) != 0;
            RaycastHit want, got;
            bool expected = RayByCheckingEvery(boxes, origin, direction, maxDistance, includeTriggers, want);
            bool actual = engine.physics().Raycast(origin, direction, got, maxDistance, includeTriggers);
            ASSERT_EQ(actual, expected) << when << " round " << round << " ray " << k;
            ASSERT_EQ(got.collider, want.collider) << when << " round " << round << " ray " << k;
            if (expected) {
                ASSERT_EQ(got.distance, want.distance) << when << " round " << round << " ray " << k;
                Vec3 point = origin + direction / direction.length() * want.distance;
                EXPECT_EQ(got.point, point);
            }
            hits += expected;
            ++rays;
        }
    };

    castAll("before any step", 0, nullptr);
    engine.physics().Step();
    castAll("after the first step", 0, nullptr);
    // One kind of change a round, so that each has to be seen on its own.
    for (int round = 1; round <= 8; ++round) {
        BoxCollider* focus = nullptr;
        switch (round) {
            case 1:
                for (BoxCollider* c : boxes)
                    if (rng.Range(0, 6) == 0) place(*c);
                break;
            case 2:
                carrier.SetPosition({rng.Range(-3.0f, 3.0f), 0, rng.Range(-3.0f, 3.0f)});
                focus = boxes[10];  // on the carrier
                break;
            case 3: (focus = boxes[11])->size = {6, 6, 6}; break;
            case 4: (focus = boxes[12])->isTrigger = !boxes[12]->isTrigger; break;
            case 5:
                boxes[3]->SetEnabled(true);
                boxes[4]->object().SetActive(true);
                boxes[13]->SetEnabled(false);
                focus = boxes[13];
                break;
            case 6: place(*(focus = add(false))); break;
            case 7: (focus = boxes[15])->center = {0, 0, 2}; break;
            case 8:
                engine.Destroy(boxes[16]->object());  // outside a frame: at once
                boxes[16] = nullptr;
                break;
        }
        castAll("changed, not stepped", round, focus);
        engine.physics().Step();
        castAll("stepped", round, focus);
    }
    // Enough rays hit that the comparison is mostly between nearest hits, not misses.
    EXPECT_GT(hits, rays / 4);
}

INSTANTIATE_TEST_SUITE_P(Boxes, PhysicsRayTest, ::testing::Values(40, 160),
                         [](const ::testing::TestParamInfo<int>& info) { return std::to_string(info.param); });

// Many boxes in deterministic random places: the contacts each step reports
// must be exactly the trigger pairs that overlap now and did not before,
// judged by testing every pair.
TEST_F(PhysicsTest, ReportedPairsMatchAllPairsCheckAcrossMovingSteps) {
    constexpr int kCount = 220;
    Rng rng = engine.random().Stream("physics-test-layout");
    std::vector<BoxCollider*> boxes;
    std::set<std::pair<std::uint64_t, std::uint64_t>> heard;
    for (int i = 0; i < kCount; ++i) {
        SceneObject& o = engine.CreateObject("box" + std::to_string(i));
        auto& c = o.AddComponent<BoxCollider>();
        c.isTrigger = (i % 3 == 0);
        c.size = {rng.Range(0.5f, 1.5f), rng.Range(0.5f, 2.0f), rng.Range(1.0f, 2.5f)};
        auto& rec = o.AddComponent<ContactRecorder>();
        rec.onEnter = [&heard, &c](ContactRecorder&, Collider& other) {
            heard.insert({c.TrackingId(), other.TrackingId()});
        };
        boxes.push_back(&c);
    }
    auto place = [&](BoxCollider& c) {
        SceneObject& o = c.object();
        o.SetPosition({rng.Range(-10.0f, 10.0f), rng.Range(-0.5f, 0.5f), rng.Range(-10.0f, 10.0f)});
        // Mostly turns about y, some tumbling, so every kind of axis gets used.
        if (rng.Range(0, 4) == 0)
            o.SetEulerAngles({rng.Range(0.0f, 360.0f), rng.Range(0.0f, 360.0f), rng.Range(0.0f, 360.0f)});
        else o.SetEulerAngles({0, rng.Range(0.0f, 360.0f), 0});
    };
    for (BoxCollider* c : boxes) place(*c);

    std::set<std::pair<std::uint64_t, std::uint64_t>> before;
    int reportedTotal = 0;
    for (int step = 0; step < 6; ++step) {
        if (step > 0)
            for (int i = 0; i < kCount; ++i)
                if (rng.Range(0, 5) == 0) place(*boxes[i]);
        // Some boxes go off for a step, then come back.
        if (step == 3 || step == 4) {
            boxes[0]->SetEnabled(step == 4);
            boxes[1]->object().SetActive(step == 4);
        }

        std::set<std::pair<std::uint64_t, std::uint64_t>> now, expected;
        for (int i = 0; i < kCount; ++i)
            for (int j = i + 1; j < kCount; ++j) {
                BoxCollider& a = *boxes[i];
                BoxCollider& b = *boxes[j];
                if (!a.IsLive() || !b.IsLive() || !(a.isTrigger || b.isTrigger)) continue;
                OrientedBox wa = a.WorldBox(), wb = b.WorldBox();
                bool overlap = BoxesOverlap(wa, wb);
                float gap = ProjectedGap(wa, wb);
                if (std::fabs(gap) > 1e-3f) {
                    EXPECT_EQ(overlap, gap < 0) << i << "/" << j << " gap " << gap;
                }
                if (!overlap) continue;
                auto key = std::make_pair(a.TrackingId(), b.TrackingId());
                now.insert(key);
                if (!before.count(key)) {
                    expected.insert(key);
                    expected.insert({key.second, key.first});
                }
            }
        heard.clear();
        engine.Step();
        EXPECT_EQ(heard, expected) << "step " << step;
        reportedTotal += static_cast<int>(heard.size());
        before = now;
    }
    // The layout is dense enough that the comparison is not between empty sets.
    EXPECT_GT(reportedTotal, 100);
}

}  // namespace
