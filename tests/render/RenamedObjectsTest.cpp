// What the renderer draws and what the solver finds come from what the game's
// components say about their objects, never from the objects' names: a level
// whose every object is renamed looks and solves exactly the same.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/SceneObject.h"
#include "frontends/common/OverlayAssets.h"
#include "game/FixedStepRunner.h"
#include "levels/LevelFile.h"
#include "levels/SceneBuilder.h"
#include "levels/Solver.h"
#include "render/Palette.h"
#include "render/WorldRenderer.h"

namespace clearlot::render {
namespace {

// Takes the picture and the solution of a level, renames its objects, takes both again and demands
// equal results. The level file is parsed, turned into scene text, loaded into a runner and run
// forward. The test steps the runner no further after that, so both passes look at the same
// moment. One engine and one WorldRenderer serve both passes, so the first picture and model must
// be taken before the renaming.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Joins the instance lists in a fixed order, mesh kinds by number, then marks, then overlays, so
// two pictures can be compared element by element. The result holds copies, so a later Gather
// cannot change a picture already taken.
std::vector<Instance> Picture(Engine& engine, WorldRenderer& world) {
    world.Gather(engine, 390, 844, true);
    std::vector<Instance> all;
    for (int k = 0; k < kMeshKindCount; ++k) {
        const auto& list = world.Instances(static_cast<MeshKind>(k));
        all.insert(all.end(), list.begin(), list.end());
    }
    all.insert(all.end(), world.Marks().begin(), world.Marks().end());
    all.insert(all.end(), world.Overlays().begin(), world.Overlays().end());
    return all;
}

// Walks down from the root objects with an explicit stack. The running number keeps the new names
// distinct, from "object 0" up.
void RenameEverything(Engine& engine) {
    int n = 0;
    std::vector<SceneObject*> stack = engine.RootObjects();
    while (!stack.empty()) {
        SceneObject* o = stack.back();
        stack.pop_back();
        o->name = "object " + std::to_string(n++);
        for (SceneObject* c : o->children()) stack.push_back(c);
    }
}

// Level 17 has garages beside lanes, level 50 is the largest; level 6 a plain one.
class RenamedObjects : public ::testing::TestWithParam<int> {};

TEST_P(RenamedObjects, LookAndSolveTheSame) {
    // Numbers below 10 get a leading zero: 6 gives level_06.txt and 17 gives level_17.txt.
    std::string file = std::string(CLEARLOT_ASSET_DIR) + "/levels/level_" + (GetParam() < 10 ? "0" : "") +
                       std::to_string(GetParam()) + ".txt";
    levels::ParseResult parsed = levels::ReadLevelFile(file);
    ASSERT_TRUE(parsed.ok()) << file;
    OverlayAssets assets;
    FixedStepRunner runner(7);
    std::string error;
    ASSERT_TRUE(levels::LoadLevelScene(runner, assets, levels::BuildSceneText(*parsed.level), file, &error)) << error;
    // Past the first garage release, so that open doors are in the picture too.
    runner.RunUntil(runner.engine().clock().realTime + 1.0);

    Palette palette;
    ASSERT_TRUE(palette.LoadText(ReadAll(std::string(CLEARLOT_ASSET_DIR) + "/palette.json"), "palette.json", &error))
        << error;
    WorldRenderer world;
    world.UsePalette(palette);
    Engine& engine = runner.engine();

    std::vector<Instance> before = Picture(engine, world);
    auto modelBefore = levels::ReadModel(engine, &error);
    ASSERT_TRUE(modelBefore) << error;
    levels::Solution solvedBefore = levels::Solve(*modelBefore);

    RenameEverything(engine);
    std::vector<Instance> after = Picture(engine, world);
    auto modelAfter = levels::ReadModel(engine, &error);
    ASSERT_TRUE(modelAfter) << error;
    levels::Solution solvedAfter = levels::Solve(*modelAfter);

    // The sizes must be settled first, since memcmp below reads before.size() instances from both
    // arrays. It compares raw bytes, so order counts and there is no tolerance.
    ASSERT_EQ(before.size(), after.size());
    EXPECT_EQ(std::memcmp(before.data(), after.data(), before.size() * sizeof(Instance)), 0)
        << "the picture changed with the names";
    EXPECT_EQ(solvedBefore.won, solvedAfter.won);
    EXPECT_EQ(solvedBefore.taps, solvedAfter.taps);
    EXPECT_EQ(modelBefore->queue, modelAfter->queue);
    ASSERT_EQ(modelBefore->vehicles.size(), modelAfter->vehicles.size());
    // Vehicles are matched by index, so the model has to list them in the same order after the
    // renaming.
    for (std::size_t i = 0; i < modelBefore->vehicles.size(); ++i) {
        EXPECT_EQ(modelBefore->vehicles[i].blockers, modelAfter->vehicles[i].blockers) << "vehicle " << i;
        EXPECT_EQ(modelBefore->vehicles[i].color, modelAfter->vehicles[i].color) << "vehicle " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(ShippedLevels, RenamedObjects, ::testing::Values(6, 17, 50));

}  // namespace
}  // namespace clearlot::render
