// The managers table: each manager takes its slot by the rule the table
// gives, and a level scene without one says what is lost.
#include "game/Managers.h"
#include "game/SceneAudit.h"

#include "engine/Component.h"
#include "engine/SceneObject.h"
#include "progression/ProgressionHarness.h"

using namespace clearlot;
using progression_test::World;

namespace {

// Checks the Managers() table against scenes built from JSON text. One scene holds the same
// manager on two objects, First and Second, and shows which copy ends up in the slot; the other
// holds just two managers and shows what ReportMissingManagers logs about the rest.
std::string TwoOf(std::string_view kind) {
    const std::string k(kind);
    return R"({"objects":[{"name":"First","components":[{"type":")" + k +
           R"("}]},{"name":"Second","components":[{"type":")" + k + R"("}]}]})";
}

TEST(Managers, EachTakesItsSlotByTheRuleTheTableGives) {
    for (const ManagerEntry& m : Managers()) {
        SCOPED_TRACE(std::string(m.name));
        clearlot::testing::MemoryPrefsBackend store;
        World w(store);
        std::string error;
        ASSERT_TRUE(w.engine.LoadSceneFromText(TwoOf(m.name), "two", &error)) << error;
        w.Steps(2);
        Component* current = m.current();
        ASSERT_NE(current, nullptr);
        // Under Overwrites the later object takes the slot; under any other rule the first one
        // keeps it.
        EXPECT_EQ(current->object().name, m.rule == ManagerRule::Overwrites ? "Second" : "First");
    }
}

TEST(Managers, ALevelSceneWithoutOneNamesItAndWhatItDisables) {
    clearlot::testing::MemoryPrefsBackend store;
    World w(store);
    std::string error;
    ASSERT_TRUE(w.engine.LoadSceneFromText(
        R"({"objects":[{"name":"Lot","components":[{"type":"VehicleController"},{"type":"GameManager"}]}]})", "lot",
        &error))
        << error;
    ReportMissingManagers(w.engine);
    int named = 0;
    for (const ManagerEntry& m : Managers()) {
        const std::string line = "no " + std::string(m.name) + " in the scene: " + std::string(m.disables);
        // The two managers present must not be reported, nor those whose home is not a level
        // scene.
        const bool expected = m.home == ManagerHome::Level && m.name != "GameManager" && m.name != "VehicleController";
        EXPECT_EQ(w.log.Contains(line), expected) << m.name;
        named += expected;
    }
    // Without this floor the test would pass even if the table listed no level managers to report.
    EXPECT_GE(named, 8);
}

}  // namespace
