// A tutorial level's texts are built from its own vehicles: after each tap
// the text names the kind of vehicle the hand moves to next.
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "levels/LevelFile.h"
#include "levels/SceneBuilder.h"

namespace {

using namespace clearlot::levels;
using Json = nlohmann::json;

Json HelperOf(const Json& scene) {
    const Json& ov = scene["objects"][0]["overrides"];
    if (!ov.contains("Tutorial/Hand")) return Json();
    return ov["Tutorial/Hand"]["components"][0];
}

TEST(TutorialTextTest, TextsNameTheVehiclesTheHandPointsAtInTapOrder) {
    struct Case {
        const char* level;
        const char* afterFirst;
        const char* afterSecond;
        const char* afterThird;
        const char* start;
    } cases[] = {
        {"lot 6 4\nslots 4\ncar A 0 1 up\ncar B 2 1 up\ncar C 3 1 up\ncar D 5 1 up\ntutorial A B C D\n",
         "Now the <color=yellow>CAR</color>", "Now the <color=yellow>CAR</color>", "Now the <color=yellow>CAR</color>",
         "Tap the <color=yellow>CAR</color> under the hand"},
        {"lot 6 4\nslots 4\nvan A 0 1 up\nbus B 2 0 up\ncar C 4 1 up\ntutorial A B C\n",
         "Now the <color=yellow>BUS</color>", "Now the <color=yellow>CAR</color>", "Well done!",
         "Tap the <color=yellow>VAN</color> under the hand"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        auto parsed = ParseLevel(c.level, "test.txt");
        ASSERT_TRUE(parsed.ok()) << (parsed.errors.empty() ? "" : parsed.errors[0]);
        Json scene = BuildScene(*parsed.level);
        Json helper = HelperOf(scene);
        ASSERT_FALSE(helper.is_null());
        // The hand's counter: tap 1 shows carTXT, tap 2 busTXT, tap 3 vanTXT.
        EXPECT_EQ(helper["carTXT"], c.afterFirst);
        EXPECT_EQ(helper["busTXT"], c.afterSecond);
        EXPECT_EQ(helper["vanTXT"], c.afterThird);
        EXPECT_EQ(scene["objects"][0]["overrides"]["Canvas/TutorialHint"]["components"][0]["text"], c.start);
    }
    // Without a tutorial the level says nothing of one.
    auto plain = ParseLevel("lot 6 4\nslots 4\ncar A 0 1 up\n", "plain.txt");
    ASSERT_TRUE(plain.ok()) << (plain.errors.empty() ? "" : plain.errors[0]);
    EXPECT_TRUE(HelperOf(BuildScene(*plain.level)).is_null());
}

}  // namespace
