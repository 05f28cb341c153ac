/*
 * Copies small object trees with Engine::Instantiate and checks what arrives: placement, field
 * values, component switches, handles and the order of lifecycle hooks. The fixture builds one
 * template tree in which some handles stay inside and others leave it, so each test can tell a
 * remapped reference from a kept one. Part writes its hooks through a global pointer into the
 * fixture's list, and the engine's log goes to a second list; tests compare both against exact
 * contents. A test that counts entries therefore has to clear whatever its own preparation added
 * before it makes the copy.
 */
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/ComponentRegistry.h"
#include "engine/Engine.h"
#include "engine/Fields.h"
#include "engine/Log.h"
#include "engine/SceneLoader.h"

using namespace clearlot;
using Json = nlohmann::json;

namespace {

// Set only between SetUp and TearDown. Components have no path to the fixture, so they reach its
// list through this pointer, and Note drops the entry while it is null.
std::vector<std::string>* gHooks = nullptr;

struct Part : Component {
    CLEARLOT_COMPONENT(Part)
public:
    int seats = 0;
    float speed = 0;
    bool flag = false;
    std::string label;
    Vec3 offset{};
    ColorEnum color = ColorEnum::none;
    Handle<SceneObject> target;
    Handle<Part> peer;
    std::vector<Handle<SceneObject>> list;

    // The names given here are also the keys the scene text and the dump use in later tests, so
    // renaming one means changing those too.
    void Describe(FieldVisitor& f) override {
        f("seats", seats);
        f("speed", speed);
        f("flag", flag);
        f("label", label);
        f("offset", offset);
        f("color", color);
        f("target", target);
        f("peer", peer);
        f("list", list);
    }
    // The label is read when the hook runs, not when the part is built, so a part must have its
    // label before it is activated or its entries end in a blank.
    void Note(const std::string& what) {
        if (gHooks) gHooks->push_back(what + " " + label);
    }
    // The target's path shows whether references were remapped before the hooks ran.
    void OnCreate() override { Note("create target=" + (target ? target->Path() : std::string("-"))); }
    void OnEnable() override { Note("enable"); }
    void OnDisable() override { Note("disable"); }
    void OnFirstFrame() override { Note("first"); }
};

// Never registered: a copy cannot make one.
struct Ghost : Component {
    CLEARLOT_COMPONENT(Ghost)
public:
    int value = 0;
    void Describe(FieldVisitor& f) override { f("value", value); }
};

// Registered, but points at a Ghost: a copy has none to point at.
struct Haunted : Component {
    CLEARLOT_COMPONENT(Haunted)
public:
    // The two numbers are described on either side of the handle. A copy that gave up at the
    // handle would still bring over before, but leave after at 0.
    int before = 0;
    Handle<Ghost> ghost;
    int after = 0;
    void Describe(FieldVisitor& f) override {
        f("before", before);
        f("ghost", ghost);
        f("after", after);
    }
};

struct Lines : ILogSink {
    std::vector<std::string> lines;
    // The view does not own its text, so each line is stored as a string of its own. The level is
    // dropped; tests match on the wording.
    void Write(LogLevel, std::string_view line) override { lines.emplace_back(line); }
};

class CopyTest : public ::testing::Test {
protected:
    void SetUp() override {
        gHooks = &hooks;
        engine.registry().Register<Part>();
        engine.log().SetSink(&log);
        road = &engine.CreateObject("Road");
    }
    void TearDown() override { gHooks = nullptr; }

    // Car (placed, tagged)          Part "car": target Body/Wheel, peer Roof's Part, list [Car, Body, Road, null]
    //   Body                        Part "body", switched off
    //     Wheel                     Part "wheel"
    //   Roof (hidden)               Part "roof": target Road (outside), peer Car's Part
    SceneObject& MakeTemplate(bool active, SceneObject* parent = nullptr) {
        // The whole tree is created deferred and handed to Activate only after labels, values and
        // handles are set, because the create hook reads both the label and the target.
        SceneObject& car = engine.CreateObjectDeferred("Car", parent, active);
        car.tag = "Vehicle";
        car.SetLocalPosition({1, 2, 3});
        car.SetLocalEulerAngles({0, 45, 0});
        car.SetLocalScale({2, 2, 2});
        SceneObject& body = engine.CreateObjectDeferred("Body", &car);
        body.tag = "Part";
        body.SetLocalPosition({0, 0.5f, 0});
        SceneObject& wheel = engine.CreateObjectDeferred("Wheel", &body);
        wheel.SetLocalScale({0.5f, 0.5f, 0.5f});
        SceneObject& roof = engine.CreateObjectDeferred("Roof", &car, false);

        Part& c = car.AddComponent<Part>();
        Part& b = body.AddComponent<Part>();
        Part& w = wheel.AddComponent<Part>();
        Part& r = roof.AddComponent<Part>();
        c.label = "car";
        c.seats = 4;
        c.speed = 2.5f;
        c.flag = true;
        c.offset = {1, -2, 3};
        c.color = ColorEnum::Orange;
        c.target = &wheel;
        c.peer = &r;
        // One entry of each case: the root itself, an object inside, an object outside and a null.
        // The null must keep its place, or the indices the tests use would shift.
        c.list = {&car, &body, road, nullptr};
        b.label = "body";
        // This switches off the component, not the object, so the wheel below stays active and
        // still gets its enable hook.
        b.SetEnabled(false);
        w.label = "wheel";
        w.target = &car;
        r.label = "roof";
        r.target = road;
        r.peer = &c;
        engine.Activate(car);
        // Drops the entries of the template's own activation, so the list starts empty for
        // whatever the test does next.
        hooks.clear();
        return car;
    }

    // A missing Part fails the test but still yields a valid reference, so the remaining checks
    // run instead of dereferencing null.
    static Part& PartOf(SceneObject& o) {
        Part* p = o.GetComponent<Part>();
        if (!p) {
            ADD_FAILURE() << "no Part on " << o.Path();
            return o.AddComponent<Part>();
        }
        return *p;
    }

    // Members are destroyed in reverse order, so the engine goes before the log sink and the hook
    // list it may still point at. Keep the engine declared after both.
    std::vector<std::string> hooks;
    Lines log;
    Engine engine;
    SceneObject* road = nullptr;
};

TEST_F(CopyTest, KeepsDesignerValuesAndPointsInsideReferencesIntoTheCopy) {
    SceneObject& car = MakeTemplate(true);
    SceneObject& copy = engine.Instantiate(car);
    ASSERT_NE(&copy, &car);
    SceneObject* body = copy.FindChild("Body");
    SceneObject* wheel = copy.Find("Body/Wheel");
    SceneObject* roof = copy.FindChild("Roof");
    ASSERT_TRUE(body && wheel && roof);
    EXPECT_EQ(copy.name, "Car");
    EXPECT_EQ(copy.tag, "Vehicle");
    EXPECT_EQ(body->tag, "Part");
    EXPECT_TRUE(copy.activeSelf());
    EXPECT_FALSE(roof->activeSelf());
    // Direct children only: Body and Roof. The wheel is a grandchild.
    EXPECT_EQ(copy.childCount(), 2);

    Part& c = PartOf(copy);
    EXPECT_EQ(c.label, "car");
    EXPECT_EQ(c.seats, 4);
    EXPECT_FLOAT_EQ(c.speed, 2.5f);
    EXPECT_TRUE(c.flag);
    EXPECT_EQ(c.offset, (Vec3{1, -2, 3}));
    EXPECT_EQ(c.color, ColorEnum::Orange);
    EXPECT_EQ(c.target.get(), wheel);
    EXPECT_EQ(c.peer.get(), &PartOf(*roof));
    ASSERT_EQ(c.list.size(), 4u);
    EXPECT_EQ(c.list[0].get(), &copy);
    EXPECT_EQ(c.list[1].get(), body);
    EXPECT_EQ(c.list[2].get(), road);  // outside the template: unchanged
    EXPECT_FALSE(c.list[3]);
    EXPECT_FALSE(PartOf(*body).enabled());
    EXPECT_EQ(PartOf(*wheel).target.get(), &copy);
    EXPECT_EQ(PartOf(*roof).target.get(), road);
    EXPECT_EQ(PartOf(*roof).peer.get(), &c);

    // The template still points at its own objects.
    Part& t = PartOf(car);
    EXPECT_EQ(t.target.get(), car.Find("Body/Wheel"));
    EXPECT_EQ(t.list[0].get(), &car);
    EXPECT_EQ(PartOf(*car.FindChild("Roof")).peer.get(), &t);
}

TEST_F(CopyTest, KeepsTheLocalPlacementRelativeToTheNewParent) {
    SceneObject& car = MakeTemplate(true);
    SceneObject& spawn = engine.CreateObject("Spawn");
    spawn.SetLocalPosition({100, 0, 0});
    spawn.SetLocalEulerAngles({0, 90, 0});
    spawn.SetLocalScale({3, 3, 3});
    SceneObject& copy = engine.Instantiate(car, &spawn);
    EXPECT_EQ(copy.parent(), &spawn);
    EXPECT_EQ(copy.localPosition(), car.localPosition());
    EXPECT_EQ(copy.localRotation(), car.localRotation());
    EXPECT_EQ(copy.localScale(), car.localScale());
    // The local values match, so the parent must move the copy in the world: its height becomes 2
    // * 3 = 6, against 2 for the template.
    EXPECT_FALSE(NearlyEqual(copy.position(), car.position()));
    EXPECT_EQ(copy.FindChild("Body")->localPosition(), (Vec3{0, 0.5f, 0}));
    EXPECT_EQ(copy.Find("Body/Wheel")->localScale(), (Vec3{0.5f, 0.5f, 0.5f}));

    // A template that sits under a placed holder keeps its local placement, not its world one.
    SceneObject& holder = engine.CreateObject("Holder");
    holder.SetLocalPosition({5, 5, 5});
    SceneObject& nested = MakeTemplate(true, &holder);
    SceneObject& top = engine.Instantiate(nested);
    EXPECT_EQ(top.parent(), nullptr);
    // In the world the nested template stands at (5+1, 5+2, 5+3) = (6, 7, 8). With no parent the
    // copy's local placement is its world one, hence (1, 2, 3).
    EXPECT_TRUE(NearlyEqual(top.position(), {1, 2, 3}));
}

TEST_F(CopyTest, HooksOfAnActiveCopyRunInsideTheCopyCallWithRemappedReferences) {
    SceneObject& car = MakeTemplate(true);
    SceneObject& spawn = engine.CreateObject("Spawn");
    // Without this step the template's first-frame hooks would still be due in the later one, and
    // its entries would mix with the copy's.
    engine.Step();  // the template's own first frame
    hooks.clear();
    // Placing the copy under Spawn makes its paths differ from the template's. A target left on
    // the original would read Car/Body/Wheel, without the prefix.
    engine.Instantiate(car, &spawn);
    // Hierarchy order; the switched-off body is created but not enabled; the hidden roof waits.
    EXPECT_EQ(hooks,
              (std::vector<std::string>{"create target=Spawn/Car/Body/Wheel car", "enable car", "create target=- body",
                                        "create target=Spawn/Car wheel", "enable wheel"}));
    hooks.clear();
    engine.Step();
    EXPECT_EQ(hooks, (std::vector<std::string>{"first car", "first wheel"}));
}

TEST_F(CopyTest, HiddenTemplateGivesAHiddenCopyCreatedWhenFirstShown) {
    SceneObject& car = MakeTemplate(false);
    EXPECT_FALSE(PartOf(car).created());
    SceneObject& spawn = engine.CreateObject("Spawn");
    SceneObject& copy = engine.Instantiate(car, &spawn);
    EXPECT_FALSE(copy.activeSelf());
    EXPECT_TRUE(hooks.empty());
    EXPECT_FALSE(PartOf(copy).created());

    // The expected list is the same as for an active copy, so the remapped handles have to survive
    // the wait until the copy is shown.
    copy.SetActive(true);
    EXPECT_EQ(hooks,
              (std::vector<std::string>{"create target=Spawn/Car/Body/Wheel car", "enable car", "create target=- body",
                                        "create target=Spawn/Car wheel", "enable wheel"}));
    EXPECT_FALSE(PartOf(car).created());  // showing the copy leaves the template alone
    EXPECT_FALSE(car.activeSelf());
}

TEST_F(CopyTest, UnregisteredKindIsLeftOutAndLogged) {
    SceneObject& car = MakeTemplate(true);
    car.FindChild("Body")->AddComponent<Ghost>().value = 9;
    SceneObject& copy = engine.Instantiate(car);
    SceneObject* body = copy.FindChild("Body");
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->GetComponent<Ghost>(), nullptr);
    EXPECT_NE(body->GetComponent<Part>(), nullptr);
    EXPECT_EQ(PartOf(copy).target.get(), copy.Find("Body/Wheel"));
    // The log is not cleared here, so a count of one also requires that building the template
    // logged nothing.
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_NE(log.lines[0].find("\"Ghost\" is not registered"), std::string::npos) << log.lines[0];
    EXPECT_NE(log.lines[0].find("\"Car/Body\""), std::string::npos) << log.lines[0];
}

// The field that cannot point into the copy is named; the fields after it still arrive.
TEST_F(CopyTest, AReferenceToAKindTheCopyLeftOutIsNamedAndTheOtherFieldsArrive) {
    // Only Haunted is registered. Ghost stays unknown to the registry, which leaves the copied
    // handle without a counterpart.
    engine.registry().Register<Haunted>();
    SceneObject& car = MakeTemplate(true);
    SceneObject& body = *car.FindChild("Body");
    Haunted& h = car.AddComponent<Haunted>();
    h.before = 3;
    h.ghost = &body.AddComponent<Ghost>();
    h.after = 4;
    log.lines.clear();
    SceneObject& copy = engine.Instantiate(car);
    Haunted* copied = copy.GetComponent<Haunted>();
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->before, 3);
    EXPECT_FALSE(copied->ghost);
    EXPECT_EQ(copied->after, 4);
    EXPECT_EQ(PartOf(copy).target.get(), copy.Find("Body/Wheel"));
    ASSERT_EQ(log.lines.size(), 2u);  // the Ghost left out, then the field without it
    EXPECT_NE(log.lines[1].find("Haunted field \"ghost\""), std::string::npos) << log.lines[1];
}

// Paths in a dump that name the template or its insides, renamed as the copy's.
void RenameTop(Json& j, const std::string& from, const std::string& to) {
    if (j.is_string()) {
        const std::string& s = j.get_ref<const std::string&>();
        // With Car renamed to Car (copy), "/Car/Body" keeps its tail "/Body" and becomes "/Car
        // (copy)/Body". Requiring the slash after the name leaves a path such as "/Cargo" alone.
        // The new string is complete before it replaces j, which s still refers to.
        if (s == "/" + from || s.rfind("/" + from + "/", 0) == 0) j = "/" + to + s.substr(from.size() + 1);
    } else if (j.is_structured()) {
        // Iterating an object visits its values, so keys are never renamed. Numbers, booleans and
        // nulls match neither branch and stay as they are.
        for (auto& child : j) RenameTop(child, from, to);
    }
}

TEST_F(CopyTest, DumpOfACopyEqualsTheTemplatesApartFromItsName) {
    SceneObject& car = MakeTemplate(true);
    SceneObject& copy = engine.Instantiate(car);
    // Both roots are called Car until now, so their paths would be equal and a handle left on the
    // template would go unnoticed in the dump.
    copy.name = "Car (copy)";
    Json expected = DumpObject(car);
    // The name carries no leading slash, so RenameTop passes over it and it has to be set by hand.
    expected["name"] = "Car (copy)";
    RenameTop(expected, "Car", "Car (copy)");
    Json actual = DumpObject(copy);
    EXPECT_EQ(actual, expected) << actual.dump(1);
    // The reference that leaves the template still names the original.
    EXPECT_EQ(actual["components"][0]["list"][2], "/Road");
}

TEST_F(CopyTest, CopyIntoItsOwnSubtreeCopiesTheOriginalShapeOnce) {
    SceneObject& car = MakeTemplate(true);
    SceneObject& body = *car.FindChild("Body");
    SceneObject& copy = engine.Instantiate(car, &body);
    int count = 0;
    car.ForEachInHierarchy([&](SceneObject&) { ++count; });
    // Four original objects plus four copied ones. Copying that also walked into the new branch
    // under Body would give more.
    EXPECT_EQ(count, 8);
    EXPECT_EQ(copy.parent(), &body);
    EXPECT_EQ(copy.Find("Body/Car"), nullptr);
    EXPECT_EQ(PartOf(copy).target.get(), copy.Find("Body/Wheel"));
}

TEST_F(CopyTest, CopyOfASceneLoadedTemplateKeepsItsLoadedValues) {
    const char* scene = R"({"objects": [
        {"name": "Template", "active": false,
         "components": [{"type": "Part", "label": "t", "target": "Inner", "list": ["/Template", "/Road2"]}],
         "children": [{"name": "Inner", "components": [{"type": "Part", "peer": "..", "speed": 0.25}]}]},
        {"name": "Road2"}]})";
    std::string err;
    ASSERT_TRUE(engine.LoadSceneFromText(scene, "copy.json", &err)) << err;
    // The template is inactive in the scene text, so it is looked up with the search that includes
    // hidden objects.
    SceneObject* tmpl = engine.FindObjectIncludingHidden("Template");
    ASSERT_NE(tmpl, nullptr);
    SceneObject& copy = engine.Instantiate(*tmpl);
    copy.SetActive(true);
    Part& p = PartOf(copy);
    EXPECT_EQ(p.label, "t");
    EXPECT_EQ(p.target.get(), copy.FindChild("Inner"));
    ASSERT_EQ(p.list.size(), 2u);
    // The scene wrote this entry as the absolute path "/Template", yet the copy must hold itself
    // here, not the object that path was loaded for.
    EXPECT_EQ(p.list[0].get(), &copy);
    EXPECT_EQ(p.list[1].get(), engine.FindObject("Road2"));
    Part& inner = PartOf(*copy.FindChild("Inner"));
    EXPECT_EQ(inner.peer.get(), &p);
    EXPECT_FLOAT_EQ(inner.speed, 0.25f);
}

}  // namespace
