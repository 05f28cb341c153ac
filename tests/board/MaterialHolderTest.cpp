/*
 * Checks how a material holder turns a list of material names into a lookup by colour, how it
 * draws random names, and how it reports bad files. The list by itself answers no lookup:
 * InitializeMaterialDictionary must run first, and again after each change to the list. Files are
 * reached through Load or through a scene that names one. A missing file is logged and the level
 * still loads, while a broken one fails the load with a single line. Loaded holders are cached by
 * the class, so tests that reuse a path must clear the cache.
 */
#include <algorithm>

#include "board/PuzzleHarness.h"

using namespace puzzle_test;

namespace {

struct NameCase {
    std::vector<std::string> materials;
    ColorEnum color;
    const char* expected;  // null: no material
};

class MaterialHolderNames : public ::testing::TestWithParam<NameCase> {};

// Builds the dictionary from one row's names and looks up one colour. A miss must return null and
// also log the colour's name, which is why the lookup is handed the engine.
TEST_P(MaterialHolderNames, NameDecidesTheColour) {
    Level level;  // for the log
    MaterialHolder h;
    h.materialsList = GetParam().materials;
    h.InitializeMaterialDictionary();
    const std::string* m = h.FindMaterialByName(GetParam().color, &level.engine);
    if (GetParam().expected) {
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(*m, GetParam().expected);
    } else {
        EXPECT_EQ(m, nullptr);
        EXPECT_TRUE(
            level.log.Contains("Material Not Found With the color " + std::string(ColorName(GetParam().color))));
    }
}

// A name belongs to a colour when it contains that colour's name, and it is given to one colour
// only. "PinkRed" contains both Red and Pink, goes to Red, and so leaves the lookup for Pink
// empty. "Roof" contains no colour and does not disturb Brown.
INSTANTIATE_TEST_SUITE_P(
    Table, MaterialHolderNames,
    ::testing::Values(NameCase{{"Blue_Car", "Blue_Car_2"}, ColorEnum::Blue, "Blue_Car_2"},  // the later one wins
                      NameCase{{"PinkRed"}, ColorEnum::Red, "PinkRed"},                     // Red is examined first
                      NameCase{{"PinkRed"}, ColorEnum::Pink, nullptr},
                      NameCase{{"red"}, ColorEnum::Red, nullptr},  // case-sensitive
                      NameCase{{"Green_Car"}, ColorEnum::Pink, nullptr},
                      NameCase{{"Brown_Stickman", "Roof"}, ColorEnum::Brown, "Brown_Stickman"}));

TEST(MaterialHolder, LookupsBeforeTheFirstBuildFindNothing) {
    Level level;
    MaterialHolder h;
    h.materialsList = {"Red_Car"};
    EXPECT_EQ(h.FindMaterialByName(ColorEnum::Red, &level.engine), nullptr);
    h.InitializeMaterialDictionary();
    EXPECT_NE(h.FindMaterialByName(ColorEnum::Red, &level.engine), nullptr);
    // A rebuild starts from scratch: a name removed from the list is gone.
    h.materialsList = {"Blue_Car"};
    h.InitializeMaterialDictionary();
    EXPECT_EQ(h.FindMaterialByName(ColorEnum::Red, &level.engine), nullptr);
}

TEST(MaterialHolder, RandomMaterials) {
    Level level;
    MaterialHolder h;
    h.materialsList = {"A", "B", "C"};
    // Asking for more than there is gives each name once: 10 requested from three names returns
    // three. The order is random, so the result is sorted before it is compared.
    auto all = h.GetRandomMaterials(10, &level.engine);
    ASSERT_TRUE(all);
    std::vector<std::string> sorted = *all;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_EQ(h.GetRandomMaterials(2, &level.engine)->size(), 2u);
    EXPECT_TRUE(h.GetRandomMaterials(0, &level.engine)->empty());
    // Zero and negative counts still give a result, an empty list. That differs from a holder
    // without names, which gives no result at all and logs it.
    EXPECT_TRUE(h.GetRandomMaterials(-3, &level.engine)->empty());

    MaterialHolder empty;
    EXPECT_FALSE(empty.GetRandomMaterials(3, &level.engine));
    EXPECT_TRUE(level.log.Contains("Material list is empty!"));
}

TEST(MaterialHolder, BadAssetFilesGiveOneLineErrors) {
    struct Case {
        const char* text;
        const char* fragment;
    };
    // A null text means the file is not added, which tests the missing case. Items are counted
    // from zero: in the last row "Red" is item 0 and the number 3 is item 1.
    const Case cases[] = {{nullptr, "not found"},
                          {"{ nope", "not valid JSON"},
                          {"[1]", "expected {\"materialsList\""},
                          {"{\"materialsList\": [\"Red\", 3]}", "item 1: expected a material name"}};
    int i = 0;
    for (const Case& c : cases) {
        FixtureAssets assets;
        // Every case gets its own path, so no result kept for one path can answer for another, and
        // the error can be checked for the exact file it names.
        std::string path = "materials/test_bad_" + std::to_string(i++) + ".json";
        if (c.text) assets.files[path] = c.text;
        std::string error;
        EXPECT_EQ(MaterialHolder::Load(&assets, path, &error), nullptr) << path;
        EXPECT_NE(error.find(path), std::string::npos) << error;
        EXPECT_NE(error.find(c.fragment), std::string::npos) << error;
        EXPECT_EQ(error.find('\n'), std::string::npos);
    }
}

TEST(MaterialHolder, ALevelNamingAMissingHolderStillLoadsAndLogsIt) {
    Level level;
    Json doc = LevelDoc(Json::array({Veh("car", "A", 0, 0)}), 4, 0, Json::array(), Json::object(),
                        {{"VehiclesMaterialHolder", "materials/nowhere.json"}});
    level.LoadDoc(doc);
    EXPECT_TRUE(level.log.Contains("materials/nowhere.json: not found"));
    // Vehicles keep their look; the passengers still match the seats.
    level.RunFor(0.5);
    EXPECT_FALSE(level.broken) << *level.broken;
}

}  // namespace

namespace clearlot {
namespace {

// A holder file that is there but broken fails the load with one line, as a
// broken scene does; a level loaded so later in play still runs without a crash.
TEST(MaterialHolder, ALevelNamingABrokenHolderFailsItsLoadAndStillRuns) {
    MaterialHolder::ClearCache();
    // Three ways to fail: an array cut short, a number beyond the range of a double, and brackets
    // nested 100000 deep. The last is balanced, so it is the depth that has to be refused, without
    // running out of stack.
    const std::vector<std::string> texts = {"{\"materialsList\": [", "{\"materialsList\": [\"Red_Car\", 1e400]}",
                                            std::string(100000, '[') + std::string(100000, ']')};
    for (const std::string& text : texts) {
        // Only the first 40 characters go into the trace, since the nested text is 200000
        // characters long.
        SCOPED_TRACE(text.substr(0, 40));
        Level level;
        level.assets.files["materials/broken.json"] = text;
        Json doc = LevelDoc(Json::array({Veh("car", "A", 0, 0)}), 4, 0, Json::array(), Json::object(),
                            {{"VehiclesMaterialHolder", "materials/broken.json"}});
        std::string error;
        EXPECT_FALSE(level.engine.LoadSceneFromText(doc.dump(), "generated level", &error));
        EXPECT_NE(error.find("materials/broken.json: not valid JSON"), std::string::npos) << error;
        EXPECT_EQ(error.find('\n'), std::string::npos);
        // Not also logged: the load's one line is the whole report.
        EXPECT_FALSE(level.log.Contains("materials/broken.json")) << level.log.lines.front().second;
        // The engine keeps stepping after the failed load and is given a tap on a vehicle of that
        // level. Nothing is expected of the tap except that it does not crash.
        level.RunFor(2);
        level.engine.input().QueueScriptedTap("Level/Lot/A");
        level.RunFor(2);
        // The next text uses the same path, so the cache must be emptied or it could be answered
        // from this round.
        MaterialHolder::ClearCache();
    }
}

}  // namespace
}  // namespace clearlot
