/*
 * Loads small JSON scenes and prefabs into an Engine and checks the objects that come out, the
 * references between them, the error lines of broken documents and the dump of the finished world.
 * A probe component with fields of many kinds stands in for game components and logs its lifecycle
 * hooks to a shared list. The asset source serves texts held in memory first and fixture files
 * otherwise, and counts its reads. The fixture class connects the three before each test, while
 * the tests of broken input build a fresh engine for each document. The last test feeds randomly
 * altered copies of the fixture through the same path.
 */
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/ComponentRegistry.h"
#include "engine/Engine.h"
#include "engine/Fields.h"
#include "engine/Physics.h"
#include "engine/Random.h"
#include "engine/SceneLoader.h"

using namespace clearlot;
using Json = nlohmann::json;

namespace {

// Where the probes log their hooks. The loader creates probes through the registry, so a test
// cannot hand them a list directly. While this is null nothing is logged.
std::vector<std::string>* gHooks = nullptr;

// Carries a field for each kind of value the tests read: integer, float, bool, string, vector,
// colour, object reference, component reference and a list of references. Its defaults are what
// the dump test expects for keys the document leaves out.
struct Probe : Component {
    CLEARLOT_COMPONENT(Probe)
public:
    int count = 0;
    float speed = 0;
    bool flag = false;
    std::string label;
    Vec3 offset{};
    ColorEnum color = ColorEnum::none;
    Handle<SceneObject> target;
    Handle<Probe> peer;
    std::vector<Handle<SceneObject>> seats;

    // These names are the keys a scene's component entry may use and the ones a dump writes. Any
    // other key, apart from the type and the enabled flag, makes the load fail with an unknown
    // field error, so renaming one here also means changing the fixtures and the expected texts.
    void Describe(FieldVisitor& f) override {
        f("count", count);
        f("speed", speed);
        f("flag", flag);
        f("label", label);
        f("offset", offset);
        f("color", color);
        f("target", target);
        f("peer", peer);
        f("seats", seats);
    }
    // Builds the line from the object's path at the moment the hook runs, for example "create
    // Lot/Car_1". Tests compare whole lines, so the hook's word, the single space and the path are
    // a fixed format.
    void Note(const char* hook) {
        if (gHooks) gHooks->push_back(std::string(hook) + " " + object().Path());
    }
    void OnCreate() override { Note("create"); }
    void OnEnable() override { Note("enable"); }
    void OnDisable() override { Note("disable"); }
    void OnDestroyed() override { Note("destroyed"); }
};

// Files from tests/fixtures/scenes, unless a test serves its own text under that path.
class TestAssets : public IAssetSource {
public:
    // Texts by asset path; an entry here wins over a fixture file of the same path.
    std::map<std::string, std::string> files;
    // Counts each request by path, including those that find nothing and those a test makes
    // itself.
    std::map<std::string, int> reads;

    std::optional<std::string> ReadText(const std::string& path) override {
        ++reads[path];
        if (auto it = files.find(path); it != files.end()) return it->second;
        std::string full = std::string(CLEARLOT_FIXTURE_DIR) + "/scenes/" + path;
        // An altered prefab path such as ".." can name a directory, which some platforms let a
        // stream open. Testing for a regular file makes that case a plain "not found".
        if (!std::filesystem::is_regular_file(full)) return std::nullopt;
        // Binary mode hands the bytes over unchanged, with no translation of line endings.
        std::ifstream in(full, std::ios::binary);
        if (!in) return std::nullopt;
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
};

class SceneLoaderTest : public ::testing::Test {
protected:
    // Runs before each test. Probe has to be registered before any load, since a kind the registry
    // does not know is an error.
    void SetUp() override {
        gHooks = &hooks;
        engine.SetAssetSource(&assets);
        engine.registry().Register<Probe>();
    }
    // Cleared while the list still exists, so probes that go away later with the engine log
    // nothing.
    void TearDown() override { gHooks = nullptr; }

    // Loads the main fixture as scene index 4, a number the failed load test looks for again. A
    // failed ASSERT here leaves only this helper and the calling test goes on, which is why the
    // lookups below cope with missing objects. Reading the text also counts in the asset source.
    void LoadFixture() {
        auto text = assets.ReadText("lot.json");
        ASSERT_TRUE(text.has_value());
        std::string err;
        ASSERT_TRUE(engine.LoadSceneFromText(*text, "lot.json", &err, 4)) << err;
    }
    // Hidden objects are found too, since the fixture holds some. A missing object is recorded as
    // a failure and replaced by an inactive placeholder, so the test can report its other checks
    // instead of dereferencing null.
    SceneObject& Obj(const std::string& path) {
        SceneObject* o = engine.FindObjectIncludingHidden(path);
        if (!o) ADD_FAILURE() << "no object " << path;
        return o ? *o : engine.CreateObjectDeferred("missing " + path, nullptr, false);
    }
    // Works like Obj: a missing Probe is recorded as a failure, and a new one is added so that a
    // reference can still be returned.
    Probe& ProbeOf(const std::string& path) {
        Probe* p = Obj(path).GetComponent<Probe>();
        if (!p) {
            ADD_FAILURE() << "no Probe on " << path;
            return Obj(path).AddComponent<Probe>();
        }
        return *p;
    }

    // Members are destroyed in reverse order, so the engine goes first, while the asset source it
    // was given by pointer and the hook list still exist. Keep the engine last.
    std::vector<std::string> hooks;
    TestAssets assets;
    Engine engine;
};

TEST_F(SceneLoaderTest, PlacementIsLocalToTheParentAndDefaultsApply) {
    LoadFixture();
    SceneObject& lot = Obj("Lot");
    EXPECT_TRUE(NearlyEqual(lot.localPosition(), {10, 0, 0}));
    EXPECT_TRUE(NearlyEqual(lot.localEulerAngles(), {0, 90, 0}));
    EXPECT_TRUE(NearlyEqual(lot.localScale(), {2, 2, 2}));

    SceneObject& car = Obj("Lot/Car_1");
    EXPECT_EQ(car.parent(), &lot);
    // The lot's scale turns (2, 0, 3) into (4, 0, 6), its quarter turn makes that (6, 0, -4), and
    // its position of (10, 0, 0) gives the world position (16, 0, -4) checked next.
    EXPECT_TRUE(NearlyEqual(car.localPosition(), {2, 0, 3}));
    // Scaled by 2 and turned a quarter to the right: local +z becomes world +x.
    EXPECT_TRUE(NearlyEqual(car.position(), {16, 0, -4}, 1e-3f)) << car.position().x << " " << car.position().z;

    SceneObject& manager = Obj("Manager");
    EXPECT_EQ(manager.tag, "GameController");
    EXPECT_TRUE(manager.activeSelf());
    // Compared with == and not with a tolerance, because default placement must be exactly zero
    // and one.
    EXPECT_EQ(manager.localPosition(), Vec3{});
    EXPECT_EQ(manager.localScale(), Vec3::one());
    EXPECT_EQ(Obj("Lot/Marker/Child").tag, "Spot");
    EXPECT_EQ(Obj("Lot/Marker").tag, "");

    // Names are collected in order and compared as lists, so top-level objects and children must
    // keep their sequence as well as being present.
    std::vector<std::string> tops;
    for (SceneObject* t : engine.RootObjects()) tops.push_back(t->name);
    EXPECT_EQ(tops, (std::vector<std::string>{"Manager", "Lot"}));
    std::vector<std::string> lotChildren;
    for (SceneObject* c : lot.children()) lotChildren.push_back(c->name);
    EXPECT_EQ(lotChildren, (std::vector<std::string>{"Car_1", "Car_2", "Marker"}));
}

TEST_F(SceneLoaderTest, ReadsEveryFieldKindAndResolvesAbsoluteForwardAndRelativeReferences) {
    LoadFixture();
    Probe& boss = ProbeOf("Manager");
    EXPECT_EQ(boss.count, 3);
    EXPECT_FLOAT_EQ(boss.speed, 1.5f);
    EXPECT_TRUE(boss.flag);
    EXPECT_EQ(boss.label, "boss");
    EXPECT_EQ(boss.offset, (Vec3{1, 2, 3}));
    EXPECT_EQ(boss.color, ColorEnum::Blue);
    // The manager comes first in the file: all of these point forward, into prefab instances.
    EXPECT_EQ(boss.target.get(), &Obj("Lot/Car_1/Body"));
    // A component reference is written as the path of an object and resolves to the component of
    // the field's type on it. An object without such a component is an error, covered in the table
    // of broken cases.
    EXPECT_EQ(boss.peer.get(), Obj("Lot/Car_2").GetComponent<Probe>());
    ASSERT_EQ(boss.seats.size(), 3u);
    EXPECT_EQ(boss.seats[0].get(), &Obj("Lot/Car_1"));
    EXPECT_EQ(boss.seats[1].get(), &Obj("Lot/Car_2/Roof"));
    // A null in the list stays as an empty handle in its place, so the positions of the other
    // entries do not shift.
    EXPECT_FALSE(boss.seats[2]);

    Probe& marker = ProbeOf("Lot/Marker");
    EXPECT_EQ(marker.target.get(), &Obj("Lot/Marker/Child"));
    EXPECT_EQ(marker.peer.get(), Obj("Lot/Car_1").GetComponent<Probe>());
    // Lookup by type returns disabled components too; only the flag tells them apart.
    auto* disabled = Obj("Lot/Marker").GetComponent<BoxCollider>();
    ASSERT_NE(disabled, nullptr);
    EXPECT_FALSE(disabled->enabled());
}

TEST_F(SceneLoaderTest, PrefabInstancesTakeEntryValuesOverridesAndNestedPrefabs) {
    LoadFixture();
    SceneObject& car1 = Obj("Lot/Car_1");
    EXPECT_EQ(car1.tag, "Vehicle");  // from the prefab, not replaced
    EXPECT_TRUE(NearlyEqual(car1.localEulerAngles(), {0, 90, 0}));
    // The entry's Probe merged into the prefab's; its BoxCollider was added.
    ASSERT_EQ(car1.components().size(), 2u);
    // A second Probe here would mean that the entry's component had been added beside the prefab's
    // instead of being merged into it.
    EXPECT_EQ(car1.GetComponents<Probe>().size(), 1u);
    Probe& root = ProbeOf("Lot/Car_1");
    // The entry's label replaces the prefab's "car", which the second instance still shows further
    // down.
    EXPECT_EQ(root.label, "first car");
    EXPECT_EQ(root.count, 1);
    EXPECT_EQ(root.color, ColorEnum::Red);
    auto* box = car1.GetComponent<BoxCollider>();
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isTrigger);
    EXPECT_EQ(box->size, (Vec3{2, 1, 4}));

    // The prefab's own references stay inside this instance, even though the
    // scene renamed Roof: they are resolved before the overrides apply.
    SceneObject& sunroof = Obj("Lot/Car_1/Sunroof");
    EXPECT_EQ(car1.FindChild("Roof"), nullptr);
    EXPECT_EQ(root.target.get(), &Obj("Lot/Car_1/Body"));
    EXPECT_EQ(root.peer.get(), sunroof.GetComponent<Probe>());
    ASSERT_EQ(root.seats.size(), 3u);
    // The prefab's list of seats follows the same rule as its single references: child, renamed
    // child and the instance's own root.
    EXPECT_EQ(root.seats[0].get(), &Obj("Lot/Car_1/Body/Wheel_FL"));
    EXPECT_EQ(root.seats[1].get(), &sunroof);
    EXPECT_EQ(root.seats[2].get(), &car1);

    EXPECT_FALSE(sunroof.activeSelf());
    Probe& roof = ProbeOf("Lot/Car_1/Sunroof");
    EXPECT_EQ(roof.count, 7);
    EXPECT_EQ(roof.label, "roof");
    EXPECT_EQ(roof.target.get(), &Obj("Lot/Car_2"));  // the override's scene-relative path
    EXPECT_EQ(roof.peer.get(), &root);                // "/" inside the prefab: its root

    SceneObject& wheel = Obj("Lot/Car_1/Body/Wheel_FL");
    EXPECT_TRUE(NearlyEqual(wheel.localPosition(), {-1, 0, 1}));
    EXPECT_TRUE(NearlyEqual(wheel.localScale(), {0.5f, 0.5f, 0.5f}));
    Probe& w = ProbeOf("Lot/Car_1/Body/Wheel_FL");
    // The override reaches through two levels of prefab, the car and the wheel nested in it.
    // Without it the label is "wheel", as the second car shows.
    EXPECT_EQ(w.label, "front left");
    EXPECT_EQ(w.target.get(), &Obj("Manager"));  // "/" in the scene's override is the scene's top
    EXPECT_EQ(w.peer.get(), &w);                 // "/" in the wheel file is the wheel

    // The second instance is untouched by the first one's entry and overrides.
    SceneObject& car2 = Obj("Lot/Car_2");
    EXPECT_FALSE(car2.activeSelf());
    // Only the prefab's Probe is here: the BoxCollider added by the first car's entry must not
    // have leaked into the shared prefab.
    EXPECT_EQ(car2.components().size(), 1u);
    Probe& root2 = ProbeOf("Lot/Car_2");
    EXPECT_EQ(root2.label, "car");
    EXPECT_EQ(root2.target.get(), &Obj("Lot/Car_2/Body"));
    EXPECT_EQ(root2.peer.get(), Obj("Lot/Car_2/Roof").GetComponent<Probe>());
    EXPECT_TRUE(Obj("Lot/Car_2/Roof").activeSelf());
    // The same prefab reference that led to the first car's root leads to this car's root here, so
    // references are resolved anew for each instance.
    EXPECT_EQ(ProbeOf("Lot/Car_2/Roof").target.get(), &car2);
    EXPECT_EQ(ProbeOf("Lot/Car_2/Body/Wheel_FL").label, "wheel");
}

TEST_F(SceneLoaderTest, ALaterEntryForTheSameReferenceReplacesTheEarlierOne) {
    // Both entries merge into the instance root's Probe; only the last path is looked up.
    const char* scene = R"({"objects": [
        {"name": "Spot"},
        {"prefab": "prefabs/wheel.json", "name": "W",
         "components": [{"type": "Probe", "target": "/Gone", "count": 2}, {"type": "Probe", "target": "/Spot"}]}]})";
    std::string err;
    // No object is called "Gone", so the load can succeed only if the earlier path was dropped
    // before references were looked up.
    ASSERT_TRUE(engine.LoadSceneFromText(scene, "twice.json", &err)) << err;
    Probe& p = ProbeOf("W");
    EXPECT_EQ(p.target.get(), &Obj("Spot"));
    // The second entry does not mention the count, so the value from the first one stands. Entries
    // merge field by field and do not replace each other whole.
    EXPECT_EQ(p.count, 2);
    // Neither entry names a peer, so the wheel prefab's own reference to its root is kept.
    EXPECT_EQ(p.peer.get(), &p);
    EXPECT_EQ(Obj("W").components().size(), 1u);
}

TEST_F(SceneLoaderTest, EachPrefabFileIsReadOncePerLoad) {
    LoadFixture();
    // The scene places the car twice and each car contains a wheel, yet each file is requested
    // once: instances built during one load share the text that was read.
    EXPECT_EQ(assets.reads["prefabs/car.json"], 1);
    EXPECT_EQ(assets.reads["prefabs/wheel.json"], 1);
    LoadFixture();
    EXPECT_EQ(assets.reads["prefabs/car.json"], 2);  // a later load reads the file again
}

TEST_F(SceneLoaderTest, BuildingRunsNoHooksAndTheLoadCreatesOnlyActiveObjects) {
    auto text = assets.ReadText("lot.json");
    ASSERT_TRUE(text.has_value());
    // The holder is marked active, yet creating it deferred holds its hooks back until Activate is
    // called below. That lets the test look at the finished tree before any hook has run.
    SceneObject& holder = engine.CreateObjectDeferred("Holder", nullptr, true);
    std::string err;
    // Calls the building step directly, without the scene load around it. Objects go under the
    // holder, references are resolved, and making them live is left to the caller.
    ASSERT_TRUE(BuildSceneObjects(engine, Json::parse(*text), "lot.json", holder, &err)) << err;
    EXPECT_TRUE(hooks.empty());
    // Paths in a non-root container are still taken from the document's top.
    EXPECT_EQ(holder.Find("Lot/Car_1/Body/Wheel_FL")->GetComponent<Probe>()->target.get(), holder.FindChild("Manager"));
    // Activation is the step that runs the hooks, so it must come after the building has
    // succeeded. A build that fails can then be dropped without any hook having run.
    engine.Activate(holder);
    EXPECT_FALSE(hooks.empty());

    // Drops the lines logged for the tree built by hand, so that the list below comes from the
    // full load alone.
    hooks.clear();
    LoadFixture();
    std::vector<std::string> creates;
    // Other hooks are logged during the load as well, so only lines that start with "create " are
    // kept.
    for (auto& h : hooks)
        if (h.rfind("create ", 0) == 0) creates.push_back(h);
    // Sunroof and the whole of Car_2 are hidden, so their probes are absent. The others come in
    // document order, parents before children.
    EXPECT_EQ(creates, (std::vector<std::string>{"create Manager", "create Lot/Car_1", "create Lot/Car_1/Body/Wheel_FL",
                                                 "create Lot/Marker"}));
}

// One broken document with the extra files it needs and the error it must give.
struct BrokenCase {
    // Shown in the trace of a failing check, to tell which case it was.
    const char* what;
    std::string scene;
    // Prefab texts by path. A path that is not listed is still looked for among the fixture files.
    std::map<std::string, std::string> files;
    // Searched for inside the error, not compared with all of it, so a case may give just the part
    // it is about.
    std::string expected;
};

TEST(SceneLoaderErrors, BrokenDocumentsFailWithOneLineNamingFileObjectAndField) {
    // A prefab whose root refers to its own parent. A prefab's paths cannot leave it, so this
    // fails even when the instance sits inside a larger scene.
    const std::string probeP = R"({"name": "P", "components": [{"type": "Probe", "target": ".."}]})";
    // The cases run from the document's shape through component fields, references, prefabs and
    // overrides to the keys of an object. An error starts with the file at fault, then gives the
    // object's path and the field. An entry that fails before it has a name is given by its
    // position, as in "objects item 0". For a fault inside a prefab the users follow in brackets
    // from the inside out: the inner prefab is named first, then the prefab that places it, then
    // the scene. A fault in an override belongs to the file that wrote the override.
    std::vector<BrokenCase> cases = {
        {"not JSON", "{\"objects\": [", {}, "scenes/x.json: not valid JSON"},
        {"top is a list", "[]", {}, "scenes/x.json: expected {\"objects\": [ ... ]} at the top"},
        {"no objects", R"({"object": []})", {}, "expected {\"objects\""},
        {"objects not a list", R"({"objects": {}})", {}, "scenes/x.json: field \"objects\": expected a list"},
        {"object not an object",
         R"({"objects": [{"name": "A"}, 3]})",
         {},
         "scenes/x.json: objects item 1: expected an object"},
        {"children not a list",
         R"({"objects": [{"name": "A", "children": {"name": "B"}}]})",
         {},
         "scenes/x.json: object \"A\": field \"children\": expected a list"},
        {"child not an object",
         R"({"objects": [{"name": "A", "children": [{}, "B"]}]})",
         {},
         "scenes/x.json: object \"A\": children item 1: expected an object"},
        {"components not a list",
         R"({"objects": [{"name": "A", "components": {"type": "Probe"}}]})",
         {},
         "object \"A\": field \"components\": expected a list"},
        {"component without type",
         R"({"objects": [{"name": "A", "components": [{"count": 1}]}]})",
         {},
         "object \"A\": components item 0: expected a \"type\""},
        {"unknown kind",
         R"({"objects": [{"name": "Lot", "children": [{"name": "Car_9", "components": [{"type": "Vehikle"}]}]}]})",
         {},
         "scenes/x.json: object \"Lot/Car_9\": component \"Vehikle\": unknown component kind"},
        {"unknown field",
         R"({"objects": [{"name": "A", "components": [{"type": "Probe", "speeed": 2}]}]})",
         {},
         "scenes/x.json: object \"A\": component \"Probe\": unknown field \"speeed\""},
        {"string for an integer",
         R"({"objects": [{"name": "Lot", "children": [{"name": "Car_3", "components": [{"type": "Probe", "count": "3"}]}]}]})",
         {},
         "scenes/x.json: object \"Lot/Car_3\": field \"count\": expected an integer"},
        {"float for an integer",
         R"({"objects": [{"name": "A", "components": [{"type": "Probe", "count": 1.5}]}]})",
         {},
         "field \"count\": expected an integer"},
        {"string for a number",
         R"({"objects": [{"name": "A", "components": [{"type": "Probe", "speed": "fast"}]}]})",
         {},
         "object \"A\": field \"speed\": expected a number"},
        {"number for a bool",
         R"({"objects": [{"name": "A", "components": [{"type": "Probe", "flag": 1}]}]})",
         {},
         "field \"flag\": expected true or false"},
        {"short vector",
         R"({"objects": [{"name": "A", "components": [{"type": "Probe", "offset": [1, 2]}]}]})",
         {},
         "field \"offset\": expected [x, y, z]"},
        {"unknown colour",
         R"({"objects": [{"name": "A", "components": [{"type": "Probe", "color": "Purple"}]}]})",
         {},
         "field \"color\": unknown colour \"Purple\""},
        {"bad value after a good one",
         R"({"objects": [{"name": "A", "components": [{"type": "Probe", "count": 2, "label": 5}]}]})",
         {},
         "field \"label\": expected a string"},
        {"enabled not a bool",
         R"({"objects": [{"name": "A", "components": [{"type": "Probe", "enabled": "no"}]}]})",
         {},
         "component \"Probe\": field \"enabled\": expected true or false"},
        {"reference to nothing",
         R"({"objects": [{"name": "A", "components": [{"type": "Probe", "target": "/Nope"}]}]})",
         {},
         "scenes/x.json: object \"A\": field \"target\": no object at \"/Nope\""},
        {"relative reference to nothing",
         R"({"objects": [{"name": "A", "children": [{"name": "B"}], "components": [{"type": "Probe", "target": "B/C"}]}]})",
         {},
         "field \"target\": no object at \"B/C\""},
        {"reference not a string",
         R"({"objects": [{"name": "A", "components": [{"type": "Probe", "target": 5}]}]})",
         {},
         "field \"target\": expected an object path or null"},
        {"empty reference",
         R"({"objects": [{"name": "A", "components": [{"type": "Probe", "target": ""}]}]})",
         {},
         "field \"target\": expected an object path or null"},
        {"bad list item",
         R"({"objects": [{"name": "A", "components": [{"type": "Probe", "seats": ["/A", "/B"]}]}]})",
         {},
         "field \"seats\": item 1: no object at \"/B\""},
        {"list not a list",
         R"({"objects": [{"name": "A", "components": [{"type": "Probe", "seats": "/A"}]}]})",
         {},
         "field \"seats\": expected a list"},
        {"component reference to an object without it",
         R"({"objects": [{"name": "A", "components": [{"type": "Probe", "peer": "/B"}]}, {"name": "B"}]})",
         {},
         "object \"A\": field \"peer\": object \"B\" has no Probe"},
        {"above the top",
         R"({"objects": [{"name": "A", "components": [{"type": "Probe", "target": "../.."}]}]})",
         {},
         "field \"target\": \"../..\" goes above the top of the scene"},
        {"the top is not an object",
         R"({"objects": [{"name": "A", "components": [{"type": "Probe", "target": "/"}]}]})",
         {},
         "field \"target\": \"/\" names the top of the scene"},
        {"above a prefab's root",
         R"({"objects": [{"prefab": "prefabs/p.json", "name": "Inst"}]})",
         {{"prefabs/p.json", probeP}},
         "prefabs/p.json: object \"P\": field \"target\": \"..\" goes above the prefab's root (used by scenes/x.json "
         "object \"Inst\")"},
        {"missing prefab",
         R"({"objects": [{"name": "Lot", "children": [{"prefab": "prefabs/nope.json", "name": "Car_1"}]}]})",
         {},
         "prefabs/nope.json: not found (used by scenes/x.json object \"Lot/Car_1\")"},
        {"prefab path not a string",
         R"({"objects": [{"prefab": 7}]})",
         {},
         "scenes/x.json: objects item 0: field \"prefab\": expected a file path"},
        {"prefab path empty",
         R"({"objects": [{"name": "A", "children": [{"prefab": ""}]}]})",
         {},
         "scenes/x.json: object \"A\": children item 0: field \"prefab\": expected a file path"},
        {"prefab not JSON",
         R"({"objects": [{"prefab": "prefabs/bad.json"}]})",
         {{"prefabs/bad.json", "{\"name\": "}},
         "prefabs/bad.json: not valid JSON"},
        {"prefab top not an object",
         R"({"objects": [{"prefab": "prefabs/list.json"}]})",
         {{"prefabs/list.json", "[]"}},
         "prefabs/list.json: expected one object entry at the top"},
        {"prefab cycle",
         R"({"objects": [{"prefab": "prefabs/a.json", "name": "Top"}]})",
         {{"prefabs/a.json", R"({"name": "A", "children": [{"prefab": "prefabs/b.json"}]})"},
          {"prefabs/b.json",
           R"({"name": "B", "children": [{"name": "Deep", "children": [{"prefab": "prefabs/a.json"}]}]})"}},
         "prefabs/b.json: object \"B/Deep/[prefabs/a.json]\": prefab cycle: prefabs/a.json -> prefabs/b.json -> "
         "prefabs/a.json"},
        {"prefab that is its own variant",
         R"({"objects": [{"prefab": "prefabs/self.json"}]})",
         {{"prefabs/self.json", R"({"prefab": "prefabs/self.json", "name": "S"})"}},
         "prefab cycle: prefabs/self.json -> prefabs/self.json"},
        {"error inside a prefab",
         R"({"objects": [{"prefab": "prefabs/p.json", "name": "Inst"}]})",
         {{"prefabs/p.json",
           R"({"name": "P", "children": [{"name": "Q", "components": [{"type": "Probe", "count": "x"}]}]})"}},
         "prefabs/p.json: object \"P/Q\": field \"count\": expected an integer (used by scenes/x.json object "
         "\"Inst\")"},
        {"error inside a nested prefab",
         R"({"objects": [{"prefab": "prefabs/outer.json", "name": "Top"}]})",
         {{"prefabs/outer.json", R"({"name": "Outer", "children": [{"prefab": "prefabs/inner.json", "name": "In"}]})"},
          {"prefabs/inner.json", R"({"name": "Inner", "components": [{"type": "Vehikle"}]})"}},
         "prefabs/inner.json: object \"Inner\": component \"Vehikle\": unknown component kind (used by "
         "prefabs/outer.json object \"Outer/In\", used by scenes/x.json object \"Top\")"},
        {"override of a missing child",
         R"({"objects": [{"prefab": "prefabs/p.json", "name": "Inst", "overrides": {"Nope": {}}}]})",
         {{"prefabs/p.json", R"({"name": "P", "children": [{"name": "Q"}]})"}},
         "scenes/x.json: object \"Inst\": overrides: no child at \"Nope\""},
        {"override not an object",
         R"({"objects": [{"prefab": "prefabs/p.json", "name": "Inst", "overrides": {"Q": []}}]})",
         {{"prefabs/p.json", R"({"name": "P", "children": [{"name": "Q"}]})"}},
         "object \"Inst\": overrides: \"Q\": expected an object"},
        {"overrides not a map",
         R"({"objects": [{"name": "A", "overrides": ["Q"]}]})",
         {},
         "object \"A\": field \"overrides\""},
        {"override naming a prefab",
         R"({"objects": [{"prefab": "prefabs/p.json", "name": "Inst", "overrides": {"Q": {"prefab": "prefabs/p.json"}}}]})",
         {{"prefabs/p.json", R"({"name": "P", "children": [{"name": "Q"}]})"}},
         "object \"Inst/Q\": an override cannot name a prefab"},
        {"error in an override",
         R"({"objects": [{"prefab": "prefabs/p.json", "name": "Inst", "overrides": {"Q": {"components": [{"type": "Probe", "speed": []}]}}}]})",
         {{"prefabs/p.json", R"({"name": "P", "children": [{"name": "Q"}]})"}},
         "scenes/x.json: object \"Inst/Q\": field \"speed\": expected a number"},
        {"unknown object key",
         R"({"objects": [{"name": "A", "postion": [1, 2, 3]}]})",
         {},
         "scenes/x.json: object \"A\": unknown key \"postion\""},
        {"position wrong shape",
         R"({"objects": [{"name": "A", "position": [1, "2", 3]}]})",
         {},
         "object \"A\": field \"position\": expected [x, y, z]"},
        {"rotation wrong shape",
         R"({"objects": [{"name": "A", "rotation": 90}]})",
         {},
         "object \"A\": field \"rotation\""},
        {"scale wrong shape", R"({"objects": [{"name": "A", "scale": {}}]})", {}, "object \"A\": field \"scale\""},
        {"name not a string",
         R"({"objects": [{"name": 5}]})",
         {},
         "object \"Object\": field \"name\": expected a string"},
        {"tag not a string", R"({"objects": [{"name": "A", "tag": null}]})", {}, "object \"A\": field \"tag\""},
        {"active not a bool",
         R"({"objects": [{"name": "A", "active": "yes"}]})",
         {},
         "object \"A\": field \"active\": expected true or false"},
    };
    // Objects nested far deeper than any level would be.
    std::string deep = "{\"name\": \"D\"}";
    // (150 objects stay inside the reader's own nesting limit, so the loader's check is the one met.)
    for (int i = 0; i < 150; ++i) deep = "{\"name\": \"D\", \"children\": [" + deep + "]}";
    // The loop wraps the innermost object 150 times, giving a single chain of 151 objects. The
    // expected text stops before the limit's value, so the check does not depend on the exact
    // number.
    cases.push_back({"nesting too deep", "{\"objects\": [" + deep + "]}", {}, "nested deeper than"});

    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets its own source and engine, so no prefab text or object can carry over.
        // The source is declared first and so outlives the engine that points to it.
        TestAssets assets;
        assets.files = c.files;
        Engine engine;
        engine.SetAssetSource(&assets);
        // Without this the cases about fields and references would stop earlier, at an unknown
        // component kind.
        engine.registry().Register<Probe>();
        std::string err;
        EXPECT_FALSE(engine.LoadSceneFromText(c.scene, "scenes/x.json", &err));
        EXPECT_NE(err.find(c.expected), std::string::npos) << "got: " << err;
        // The whole error must fit on one line, whatever text from the document it quotes.
        EXPECT_EQ(err.find('\n'), std::string::npos) << err;
        // The engine started empty, so anything found here would be a remnant of the failed build.
        EXPECT_TRUE(engine.RootObjects().empty());
    }
}

// Only a document that names a prefab needs an asset source. The error is compared whole and still
// says which object asked for the file.
TEST(SceneLoaderErrors, NoAssetSourceIsReportedForPrefabs) {
    Engine engine;
    std::string err;
    EXPECT_FALSE(
        engine.LoadSceneFromText(R"({"objects": [{"prefab": "prefabs/car.json", "name": "C"}]})", "s.json", &err));
    EXPECT_EQ(err, "prefabs/car.json: no asset source to read prefabs from (used by s.json object \"C\")");
}

TEST_F(SceneLoaderTest, FailedLoadKeepsThePreviousSceneAndRunsNoHooksOfTheBrokenOne) {
    LoadFixture();
    // Runs a frame, so that the load to come fails against a scene already in play and not one
    // just built.
    engine.Step();
    SceneObject* manager = engine.FindObject("Manager");
    ASSERT_NE(manager, nullptr);
    Probe* boss = manager->GetComponent<Probe>();
    // From here on, any line in the list comes from the broken load or from damage it did to the
    // old scene.
    hooks.clear();

    // The first objects are fine and would be created; the last one is broken.
    const char* broken = R"({"objects": [
        {"name": "Fresh", "components": [{"type": "Probe"}]},
        {"prefab": "prefabs/car.json", "name": "Car_9"},
        {"name": "Bad", "components": [{"type": "Probe", "target": "/Nowhere"}]}]})";
    std::string err;
    // Passes index 5, so the check for 4 below shows that the active index changes only when a
    // load succeeds.
    EXPECT_FALSE(engine.LoadSceneFromText(broken, "scenes/broken.json", &err, 5));
    EXPECT_EQ(err, "scenes/broken.json: object \"Bad\": field \"target\": no object at \"/Nowhere\"");
    EXPECT_TRUE(hooks.empty()) << hooks.front();
    EXPECT_EQ(engine.activeSceneIndex(), 4);
    // Comparing pointers shows that the old objects were left alone; a scene rebuilt to look the
    // same would not pass.
    EXPECT_EQ(engine.FindObject("Manager"), manager);
    EXPECT_EQ(manager->GetComponent<Probe>(), boss);
    EXPECT_TRUE(boss->created());
    // The search includes hidden objects because parts of a failed build might otherwise remain
    // unseen, never activated.
    EXPECT_EQ(engine.FindObjectIncludingHidden("Fresh"), nullptr);
    EXPECT_EQ(engine.FindObjectIncludingHidden("Car_9"), nullptr);
    // References held by the old scene still lead to its own objects.
    EXPECT_EQ(boss->target.get(), engine.FindObject("Lot/Car_1/Body"));
    // One more frame shows that the failed load left no delayed creation or destruction behind.
    engine.Step();
    EXPECT_TRUE(hooks.empty());
}

TEST_F(SceneLoaderTest, DumpIsExactDeterministicAndReloadsToTheSameState) {
    const char* small = R"({"objects": [
        {"name": "A", "position": [1, 2, 3], "rotation": [55, 0, 0],
         "components": [{"type": "Probe", "speed": 0.1, "target": "B", "seats": ["/A/B", null]},
                        {"type": "BoxCollider", "enabled": false}],
         "children": [{"name": "B", "active": false}]}]})";
    std::string err;
    ASSERT_TRUE(engine.LoadSceneFromText(small, "small.json", &err)) << err;
    // The dump spells out values the document left out, writes references as absolute paths ("B"
    // becomes "/A/B") and empty ones as null, and mentions the enabled flag only on the disabled
    // component. Numbers are compared exactly: the speed is held as a float, and a float 0.1
    // widened to double is not 0.1, so the dump has to write the short decimal for this to match.
    Json expected = Json::parse(R"({"objects": [
        {"name": "A", "tag": "", "active": true, "position": [1, 2, 3], "rotation": [55, 0, 0], "scale": [1, 1, 1],
         "components": [
            {"type": "Probe", "count": 0, "speed": 0.1, "flag": false, "label": "", "offset": [0, 0, 0],
             "color": "none", "target": "/A/B", "peer": null, "seats": ["/A/B", null]},
            {"type": "BoxCollider", "enabled": false, "isTrigger": false, "center": [0, 0, 0], "size": [1, 1, 1]}],
         "children": [
            {"name": "B", "tag": "", "active": false, "position": [0, 0, 0], "rotation": [0, 0, 0], "scale": [1, 1, 1],
             "components": [], "children": []}]}]})");
    EXPECT_EQ(DumpWorld(engine), expected) << DumpWorld(engine).dump(1);
    // Dumping one object gives the same JSON as its part of the world's dump, and works for a
    // hidden object too.
    EXPECT_EQ(DumpObject(*engine.FindObjectIncludingHidden("A/B")), expected["objects"][0]["children"][0]);

    LoadFixture();
    std::string first = DumpWorld(engine).dump(2);
    // The second load replaces the first scene, so equal text shows that nothing is left over and
    // that the order and the formatting of numbers do not vary between loads.
    LoadFixture();
    EXPECT_EQ(DumpWorld(engine).dump(2), first);

    // The dump has the shape of a scene file: loading it gives the same state.
    Engine again;
    // This engine gets no asset source. The load below still works because the dump holds the
    // prefab instances written out in full, with no prefab left to read.
    again.registry().Register<Probe>();
    ASSERT_TRUE(again.LoadSceneFromText(first, "dump.json", &err)) << err;
    EXPECT_EQ(DumpWorld(again).dump(2), first);
}

// Malformed variants of the fixture must load or fail with a one-line error, never crash.
TEST_F(SceneLoaderTest, MutatedDocumentsNeverCrash) {
    auto sceneText = assets.ReadText("lot.json");
    auto carText = assets.ReadText("prefabs/car.json");
    ASSERT_TRUE(sceneText && carText);
    const Json scene = Json::parse(*sceneText);
    const Json car = Json::parse(*carText);
    // Values put in place of a node: wrong types, numbers at the edges (2147483648 is one more
    // than a 32-bit int holds, and 1e39 is too large for a float), unusual paths, lists of the
    // wrong length, and entries for a component or a prefab. A car entry placed inside the car
    // prefab makes a prefab cycle.
    const std::vector<Json> odd = {nullptr,
                                   true,
                                   0,
                                   -1,
                                   2147483648LL,
                                   1e39,
                                   0.5,
                                   "",
                                   "/",
                                   "..",
                                   "../../..",
                                   "//",
                                   "Vehikle",
                                   Json::array(),
                                   Json::array({1, 2}),
                                   Json::array({1, 2, 3}),
                                   Json::object(),
                                   Json{{"type", "Probe"}},
                                   Json{{"prefab", "prefabs/car.json"}},
                                   Json{{"prefab", "prefabs/wheel.json"}}};
    // Lists a JSON pointer for every node of a document, containers and leaves alike, starting
    // with the empty pointer for the document itself.
    auto pointers = [](const Json& doc) {
        std::vector<Json::json_pointer> out;
        // A lambda cannot call itself by name, so it receives itself as its first argument.
        auto walk = [&](auto&& self, const Json& j, const Json::json_pointer& at) -> void {
            out.push_back(at);
            if (j.is_object())
                for (auto& [k, v] : j.items()) self(self, v, at / k);
            else if (j.is_array())
                for (std::size_t i = 0; i < j.size(); ++i) self(self, j[i], at / i);
        };
        walk(walk, doc, Json::json_pointer());
        return out;
    };
    const auto scenePointers = pointers(scene);
    const auto carPointers = pointers(car);
    Rng rng = engine.random().Stream("loader-fuzz");
    int failures = 0, successes = 0;
    for (int round = 0; round < 400; ++round) {
        // Each round starts from fresh copies. Alterations therefore do not pile up, and the texts
        // in the trace are enough to repeat a failure.
        Json s = scene;
        Json p = car;
        // Range leaves out its upper bound, as the indexing by size below relies on. Here that
        // makes one round in three alter the car prefab and the others the scene.
        bool onCar = rng.Range(0, 3) == 0;
        Json& doc = onCar ? p : s;
        const auto& ptrs = onCar ? carPointers : scenePointers;
        const auto& at = ptrs[rng.Range(0, static_cast<int>(ptrs.size()))];
        // About one round in four removes a node instead of replacing it. The document itself has
        // no parent to be removed from, so an empty pointer goes to the other branch.
        if (rng.Range(0, 4) == 0 && !at.empty()) {
            Json& parent = doc[at.parent_pointer()];
            // The last part of a pointer is always text: a key for an object, but a decimal index
            // for a list, which has to be turned into a number before erasing.
            if (parent.is_object()) parent.erase(at.back());
            else parent.erase(static_cast<std::size_t>(std::stoul(at.back())));
        } else {
            // With the empty pointer this replaces the whole document.
            doc[at] = odd[rng.Range(0, static_cast<int>(odd.size()))];
        }
        std::string sceneText2 = s.dump();
        std::string carText2 = p.dump();
        // About one scene in eight is also cut off at a random length, possibly zero, to reach the
        // JSON reader's own errors. The cut can fall together with an altered car.
        if (rng.Range(0, 8) == 0) sceneText2.resize(rng.Range(0, static_cast<int>(sceneText2.size())));
        SCOPED_TRACE(sceneText2 + "  car: " + carText2);
        TestAssets local;
        // Only the car is served from memory; the wheel it contains still comes from the fixture
        // files.
        local.files["prefabs/car.json"] = carText2;
        Engine e;
        e.SetAssetSource(&local);
        e.registry().Register<Probe>();
        std::string err;
        if (e.LoadSceneFromText(sceneText2, "scenes/fuzz.json", &err)) {
            ++successes;
            // A document that loads despite its alteration must also survive a frame, since odd
            // values may matter only once the world runs.
            e.Step();
        } else {
            ++failures;
            EXPECT_FALSE(err.empty());
            EXPECT_EQ(err.find('\n'), std::string::npos) << err;
            // Either the scene itself, or a prefab file and who used it.
            bool named = err.rfind("scenes/fuzz.json: ", 0) == 0 ||
                         err.find("used by scenes/fuzz.json object ") != std::string::npos;
            EXPECT_TRUE(named) << err;
        }
    }
    // Both outcomes were exercised, or the mutations were not reaching the loader.
    EXPECT_GT(failures, 0);
    EXPECT_GT(successes, 0);
}

}  // namespace
