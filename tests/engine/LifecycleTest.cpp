// The order of hooks within a frame and within a scene load.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/SceneObject.h"

using namespace clearlot;

namespace {

// Drives an Engine by hand and compares the exact sequence of hooks that its components append to
// this one shared log. Tests build object trees whose hooks have not run yet, activate the roots,
// then call Step once per frame. The log is drained between phases, so each expectation covers
// just what happened since the last drain. Two tests leave the log aside and compare placements
// instead, and one checks through handles which objects a scene load leaves alive.
std::vector<std::string> gLog;

// Each hook logs first and runs its callback second, so whatever a callback triggers appears after
// the hook's own entry.
struct Probe : Component {
    CLEARLOT_COMPONENT(Probe)
public:
    std::string id;
    std::function<void(Probe&)> onCreate, onFrame, onFirst;
    void Add(const char* hook) { gLog.push_back(id + "." + hook); }
    void OnCreate() override {
        // The name is copied here, so an entry logged before creation would start with a bare dot.
        id = object().name;
        Add("create");
        if (onCreate) onCreate(*this);
    }
    void OnEnable() override { Add("enable"); }
    void OnDisable() override { Add("disable"); }
    void OnFirstFrame() override {
        Add("first");
        if (onFirst) onFirst(*this);
    }
    void OnFrame() override {
        Add("frame");
        if (onFrame) onFrame(*this);
    }
    void OnDestroyed() override { Add("destroyed"); }
};

// Keeps the empty frame hook, so it never enters the frame pass.
struct Quiet : Component {
    CLEARLOT_COMPONENT(Quiet)
public:
    void OnFirstFrame() override { gLog.push_back(object().name + ".quiet-first"); }
};

class LifecycleTest : public ::testing::Test {
protected:
    // The engine is new for each test, but the log is global and would carry over entries from the
    // test before.
    void SetUp() override { gLog.clear(); }
    // Builds a tree without hooks, then activates it as a scene load does.
    SceneObject& Build(const char* name, SceneObject* parent = nullptr, bool active = true) {
        // Deferred creation is what lets the probe be added silently. On an object from
        // CreateObject, AddComponent would run create and enable at once. Activating a root covers
        // its descendants, so tests pass only roots to Activate.
        SceneObject& o = engine.CreateObjectDeferred(name, parent, active);
        o.AddComponent<Probe>();
        return o;
    }
    std::vector<std::string> Take() {
        auto out = gLog;
        gLog.clear();
        return out;
    }
    Engine engine;
};

using Log = std::vector<std::string>;

TEST_F(LifecycleTest, LoadRunsCreateAndEnableDepthFirstBeforeAnyFirstFrame) {
    SceneObject& a = Build("a");
    SceneObject& b = Build("b", &a);
    Build("c", &b);
    Build("d", &a);
    Build("e");
    engine.Activate(a);
    engine.Activate(*engine.FindObjectIncludingHidden("e"));
    // Create and enable run as a pair per object: a is enabled before b is even created.
    EXPECT_EQ(Take(), (Log{"a.create", "a.enable", "b.create", "b.enable", "c.create", "c.enable", "d.create",
                           "d.enable", "e.create", "e.enable"}));
    engine.Step();
    // First-frame hooks of all objects come before the first frame hook of any, not object by
    // object.
    EXPECT_EQ(Take(), (Log{"a.first", "b.first", "c.first", "d.first", "e.first", "a.frame", "b.frame", "c.frame",
                           "d.frame", "e.frame"}));
    engine.Step();
    EXPECT_EQ(Take(), (Log{"a.frame", "b.frame", "c.frame", "d.frame", "e.frame"}));
}

TEST_F(LifecycleTest, HiddenObjectIsCreatedOnlyWhenFirstShown) {
    SceneObject& root = Build("root");
    SceneObject& hidden = Build("hidden", &root, false);
    Build("inner", &hidden);
    engine.Activate(root);
    EXPECT_EQ(Take(), (Log{"root.create", "root.enable"}));
    // Its components exist and are found by searches that include hidden objects.
    EXPECT_EQ(root.GetComponentsInChildren<Probe>(true).size(), 3u);
    // Only root's probe counts. The inner object is active in itself, but it lies below a hidden
    // one.
    EXPECT_EQ(root.GetComponentsInChildren<Probe>(false).size(), 1u);
    EXPECT_EQ(engine.FindObject("hidden"), nullptr);
    EXPECT_EQ(engine.FindObjectIncludingHidden("hidden"), &hidden);

    // This step uses up root.first, so the later expectation holds only root.frame.
    engine.Step();
    Take();
    hidden.SetActive(true);
    EXPECT_EQ(Take(), (Log{"hidden.create", "hidden.enable", "inner.create", "inner.enable"}));
    hidden.SetActive(false);
    EXPECT_EQ(Take(), (Log{"hidden.disable", "inner.disable"}));
    // Showing it again repeats enable but not create, which runs once per component.
    hidden.SetActive(true);
    EXPECT_EQ(Take(), (Log{"hidden.enable", "inner.enable"}));
    // Shown during a frame: the first-frame hook waits for the next frame, then precedes the first frame hook.
    engine.Step();
    EXPECT_EQ(Take(), (Log{"hidden.first", "inner.first", "root.frame", "hidden.frame", "inner.frame"}));
}

TEST_F(LifecycleTest, ComponentHiddenBeforeItsFirstFrameStartsTheFrameAfterItIsShown) {
    SceneObject& root = Build("root");
    SceneObject& waiter = Build("waiter", &root);
    waiter.AddComponent<Quiet>();
    engine.Activate(root);
    waiter.SetActive(false);
    // The waiter was enabled and then hidden before any step, so its first-frame hook stays
    // pending through all three frames.
    for (int i = 0; i < 3; ++i) engine.Step();
    EXPECT_EQ(Take(), (Log{"root.create", "root.enable", "waiter.create", "waiter.enable", "waiter.disable",
                           "root.first", "root.frame", "root.frame", "root.frame"}));
    waiter.SetActive(true);
    engine.Step();
    EXPECT_EQ(Take(), (Log{"waiter.enable", "waiter.first", "waiter.quiet-first", "root.frame", "waiter.frame"}));
    EXPECT_TRUE(waiter.GetComponent<Quiet>()->started());
}

TEST_F(LifecycleTest, ObjectCreatedDuringAFrameStartsOnTheNextFrame) {
    SceneObject& spawner = Build("spawner");
    bool spawned = false;
    spawner.GetComponent<Probe>()->onFrame = [&](Probe& p) {
        // The frame hook runs again in the second step; without this guard it would spawn another
        // child there.
        if (spawned) return;
        spawned = true;
        SceneObject& child = p.engine().CreateObject("late");
        // The child is already live, so its create and enable run inside the spawner's frame hook
        // and land right after spawner.frame.
        child.AddComponent<Probe>();
    };
    engine.Activate(spawner);
    engine.Step();
    EXPECT_EQ(Take(), (Log{"spawner.create", "spawner.enable", "spawner.first", "spawner.frame", "late.create",
                           "late.enable"}));
    engine.Step();
    EXPECT_EQ(Take(), (Log{"late.first", "spawner.frame", "late.frame"}));
}

TEST_F(LifecycleTest, DestroyTakesEffectAtTheEndOfTheFrame) {
    SceneObject& a = Build("a");
    SceneObject& child = Build("child", &a);
    SceneObject& b = Build("b");
    engine.Activate(a);
    engine.Activate(b);
    engine.Step();
    Take();
    // The references a and child dangle once the objects are gone, so the checks after the step go
    // through handles, which then read as false.
    Handle<SceneObject> ha(&a), hchild(&child);
    Handle<Probe> probe(child.GetComponent<Probe>());
    bool seenDuringFrame = false;
    b.GetComponent<Probe>()->onFrame = [&](Probe& p) {
        // In the second step a no longer exists, and dereferencing the handle would be invalid.
        if (ha) {
            p.engine().Destroy(*ha);
            // Still there for the rest of this frame.
            seenDuringFrame = ha && p.engine().FindObject("a") == ha.get();
        }
    };
    engine.Step();
    EXPECT_TRUE(seenDuringFrame);
    // Both objects still get their frame hook, then the whole subtree is disabled before any part
    // of it is destroyed, parent first each time.
    EXPECT_EQ(Take(), (Log{"a.frame", "child.frame", "b.frame", "a.disable", "child.disable", "a.destroyed",
                           "child.destroyed"}));
    EXPECT_FALSE(ha);
    EXPECT_FALSE(hchild);
    EXPECT_FALSE(probe);
    EXPECT_EQ(engine.FindObject("a"), nullptr);
    engine.Step();
    EXPECT_EQ(Take(), (Log{"b.frame"}));
}

TEST_F(LifecycleTest, DisabledComponentGetsNoFrameHooksUntilEnabled) {
    SceneObject& a = Build("a");
    engine.Activate(a);
    Probe* p = a.GetComponent<Probe>();
    engine.Step();
    Take();
    p->SetEnabled(false);
    engine.Step();
    EXPECT_EQ(Take(), (Log{"a.disable"}));
    p->SetEnabled(true);
    engine.Step();
    // No second a.first: that hook ran in the step before the component was disabled.
    EXPECT_EQ(Take(), (Log{"a.enable", "a.frame"}));
}

TEST_F(LifecycleTest, ReparentingKeepsWorldPlacementUnlessTold) {
    SceneObject& p = engine.CreateObject("p");
    p.SetPosition({10, 0, 0});
    p.SetRotation(Quat::Euler(0, 90, 0));
    p.SetLocalScale({2, 2, 2});
    SceneObject& c = engine.CreateObject("c");
    c.SetPosition({10, 0, 5});
    c.SetParent(&p);
    EXPECT_TRUE(NearlyEqual(c.position(), {10, 0, 5}));
    // The offset from the parent is (0, 0, 5). A yaw of 90 turns local x onto world -z, so that is
    // -5 along local x, and the scale of 2 halves it to -2.5.
    EXPECT_TRUE(NearlyEqual(c.localPosition(), {-2.5f, 0, 0}, 1e-4f));
    SceneObject& d = engine.CreateObject("d");
    d.SetLocalPosition({1, 0, 0});
    // With false the local values stay and the world place changes: 1 along local x becomes 2
    // along world -z, from (10, 0, 0) to (10, 0, -2).
    d.SetParent(&p, false);
    EXPECT_TRUE(NearlyEqual(d.localPosition(), {1, 0, 0}));
    EXPECT_TRUE(NearlyEqual(d.position(), {10, 0, -2}, 1e-4f));
    EXPECT_EQ(d.Path(), "p/d");
    EXPECT_EQ(engine.FindObject("p/c"), &c);
}

TEST_F(LifecycleTest, PositionAndRotationSetTogetherPlaceAsSettingThemInTurn) {
    struct Case {
        const char* what;
        Vec3 parentAt, parentEuler, parentScale;  // no parent when parentScale is zero everywhere
    };
    const Case cases[] = {
        {"at the top", {}, {}, {0, 0, 0}},
        {"under a moved, turned and scaled parent", {10, -3, 7}, {20, 75, -5}, {2, 0.5f, 3}},
        {"under a parent squashed flat", {1, 2, 3}, {0, 30, 0}, {1, 0, 1}},
    };
    const Vec3 at{4.25f, -1.5f, 9.75f};
    // Not quite unit, so that storing it normalises.
    const Quat turn = Quat{0.1f, 0.7f, -0.2f, 0.68f};
    for (const Case& c : cases) {
        SceneObject* parent = nullptr;
        // Only a scale of zero on all three axes means no parent; the flat case {1, 0, 1} still
        // gets one.
        if (!(c.parentScale == Vec3{})) {
            parent = &engine.CreateObject("parent");
            parent->SetPosition(c.parentAt);
            parent->SetEulerAngles(c.parentEuler);
            parent->SetLocalScale(c.parentScale);
        }
        SceneObject& inTurn = engine.CreateObject("inTurn", parent);
        SceneObject& together = engine.CreateObject("together", parent);
        SceneObject& child = engine.CreateObject("child", &together);
        child.SetLocalPosition({0, 0, 1});
        const Vec3 childBefore = child.position();
        const std::uint64_t versionBefore = child.placementVersion();

        inTurn.SetPosition(at);
        inTurn.SetRotation(turn);
        together.SetPositionAndRotation(at, turn);
        // The two routes are compared with each other, exactly, and not with the requested place,
        // which a parent of zero height cannot reproduce.
        EXPECT_EQ(together.localPosition(), inTurn.localPosition()) << c.what;
        EXPECT_EQ(together.localRotation(), inTurn.localRotation()) << c.what;
        EXPECT_EQ(together.position(), inTurn.position()) << c.what;
        EXPECT_EQ(together.rotation(), inTurn.rotation()) << c.what;
        // The subtree is marked: the child follows.
        EXPECT_NE(child.placementVersion(), versionBefore) << c.what;
        EXPECT_EQ(child.position(), together.TransformPoint({0, 0, 1})) << c.what;
        EXPECT_FALSE(child.position() == childBefore) << c.what;
    }
}

TEST_F(LifecycleTest, SurvivorsOutliveAClearedScene) {
    SceneObject& keep = Build("keep");
    SceneObject& drop = Build("drop");
    engine.Activate(keep);
    engine.Activate(drop);
    keep.MarkSurvivesSceneLoad();
    // Handles are taken before the load, since the reference to drop is not usable after it.
    Handle<SceneObject> hk(&keep), hd(&drop);
    ASSERT_TRUE(engine.LoadSceneFromText(R"({"objects":[]})", "empty.json"));
    EXPECT_TRUE(hk);
    EXPECT_FALSE(hd);
    // The same address shows that the object itself was kept, not rebuilt under its name.
    EXPECT_EQ(engine.FindObject("keep"), &keep);
}

TEST_F(LifecycleTest, ComponentAddedToLiveObjectIsCreatedAtOnce) {
    SceneObject& a = engine.CreateObject("a");
    a.AddComponent<Probe>();
    EXPECT_EQ(Take(), (Log{"a.create", "a.enable"}));
    SceneObject& h = engine.CreateObject("h");
    // Hidden before the component is added, so neither create nor enable may run yet.
    h.SetActive(false);
    h.AddComponent<Probe>();
    EXPECT_TRUE(Take().empty());
}

}  // namespace
