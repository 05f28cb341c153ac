// The generator's promises on a sample of targets: a valid level, won by
// perfect play, within the asked band, and the same file from the same seed;
// what it says when a target cannot be met; and the target file's errors.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "frontends/common/OverlayAssets.h"
#include "game/FixedStepRunner.h"
#include "levels/GenerateTarget.h"
#include "levels/Generator.h"
#include "levels/SceneBuilder.h"
#include "levels/Solver.h"

using namespace clearlot;
using namespace clearlot::levels;

namespace {

GenerateTarget Target(const std::string& text) {
    TargetParse t = ParseTarget(text, "target.txt");
    EXPECT_TRUE(t.ok()) << (t.errors.empty() ? "" : t.errors.front());
    return t.target.value_or(GenerateTarget{});
}

struct PromiseCase {
    const char* name;
    const char* target;
    std::uint64_t seed;
};

TEST(Generator, KeepsItsPromisesOnASampleOfTargets) {
    const PromiseCase cases[] = {
        {"small lot, two rates", "lot 8 6\nvehicles 7 3 0\nslots 5\nrandom 0.2\ngreedy 0.8\n", 6},
        {"garage and a locked slot",
         "lot 9 8\nvehicles 8 6 2\ngarage van car\nslots 7\nlocked 1\nshuffle 0.3\nlookahead 0.5\n", 5},
        {"ordered queue", "lot 7 9\nvehicles 6 5 1\nslots 6\nshuffle off\ngreedy 0.3\nlookahead 0.75\n", 2},
    };
    OverlayAssets assets;
    for (const PromiseCase& c : cases) {
        SCOPED_TRACE(c.name);
        const GenerateTarget target = Target(c.target);
        GenerateResult r = Generate(assets, target, c.seed);
        ASSERT_TRUE(r.met) << r.why << r.error;
        // The file as written, read back: it parses, sets up in the game, and
        // its own measurement agrees with the promise.
        const std::string text = LevelFileText(r.level, "# generated\n");
        ParseResult parsed = ParseLevel(text, "generated.txt");
        ASSERT_TRUE(parsed.ok()) << parsed.errors.front() << "\n" << text;
        FixedStepRunner runner(1);
        std::string error;
        ASSERT_TRUE(LoadLevelScene(runner, assets, BuildSceneText(*parsed.level), "generated.txt", &error)) << error;
        ASSERT_TRUE(ReadModel(runner.engine(), &error)) << error;
        MeasureOptions all;
        auto rates = MeasureWinRates(assets, *parsed.level, all, &error);
        ASSERT_TRUE(rates) << error;
        EXPECT_EQ(rates->seeds, 200);
        EXPECT_GE(rates->perfect, target.perfect);
        if (target.random) {
            EXPECT_NEAR(rates->random, *target.random, kTargetBand + 1e-9);
        }
        if (target.greedy) {
            EXPECT_NEAR(rates->greedy, *target.greedy, kTargetBand + 1e-9);
        }
        if (target.lookahead) {
            EXPECT_NEAR(rates->lookahead, *target.lookahead, kTargetBand + 1e-9);
        }
        // The fixed facts are the target's.
        EXPECT_EQ(parsed.level->cols, target.cols);
        EXPECT_EQ(parsed.level->slots, target.slots);
        EXPECT_EQ(parsed.level->locked, target.locked);
        EXPECT_EQ(parsed.level->garages.size(), target.garages.size());
        int cars = 0, vans = 0, buses = 0;
        for (const VehicleDef& v : parsed.level->vehicles)
            (v.kind == Kind::Car ? cars : v.kind == Kind::Van ? vans : buses)++;
        EXPECT_EQ(cars, target.cars);
        EXPECT_EQ(vans, target.vans);
        EXPECT_EQ(buses, target.buses);
        // The same seed gives the same file; another seed another layout.
        EXPECT_EQ(LevelFileText(Generate(assets, target, c.seed).level, ""), LevelFileText(r.level, ""));
        EXPECT_NE(LevelFileText(Generate(assets, target, c.seed + 100).level, ""), LevelFileText(r.level, ""));
    }
}

TEST(Generator, ShippedGeneratedLevelsAreMadeAgainFromTheirTargetsAndSeeds) {
    // A sample of levels 51-200: the seed named in the file's first line and
    // the target kept beside the tool give the shipped file, byte for byte.
    const std::filesystem::path targets =
        std::filesystem::path(CLEARLOT_ASSET_DIR).parent_path() / "tools/levels/targets";
    OverlayAssets assets;
    for (int number : {57, 133}) {
        const std::string name = "level_" + std::to_string(number) + ".txt";
        auto shipped = assets.ReadText("levels/" + name);
        ASSERT_TRUE(shipped) << name;
        unsigned long long seed = 0;
        char from[64] = {};
        ASSERT_EQ(
            std::sscanf(shipped->c_str(), "# Made by clearlot-levels generate --seed %llu from %63s", &seed, from), 2)
            << name << " does not say how it was made";
        EXPECT_EQ(std::string(from), name);
        std::ifstream in(targets / name, std::ios::binary);
        ASSERT_TRUE(in) << (targets / name);
        std::stringstream text;
        text << in.rdbuf();
        TargetParse t = ParseTarget(text.str(), name);
        ASSERT_TRUE(t.ok()) << t.errors.front();
        GenerateResult r = Generate(assets, *t.target, seed);
        EXPECT_TRUE(r.met) << name << ": " << r.why;
        EXPECT_EQ(LevelFileText(r.level, GeneratedHeader(*t.target, r, seed, name)), *shipped) << name;
    }
}

TEST(Generator, SaysWhichRatesAreOffWhenATargetCannotBeMet) {
    // Two slots for six cars: most seeds cannot be won at all, let alone by chance.
    OverlayAssets assets;
    GenerateOptions quick;
    quick.layouts = 20;
    GenerateResult r = Generate(assets, Target("lot 6 4\nvehicles 6 0 0\nslots 2\nrandom 0.9\n"), 1, quick);
    EXPECT_FALSE(r.met);
    EXPECT_FALSE(r.level.vehicles.empty()) << "the nearest layout is still given";
    EXPECT_NE(r.why.find("the random player wins"), std::string::npos) << r.why;
    EXPECT_NE(r.why.find("perfect play wins"), std::string::npos) << r.why;
    EXPECT_NE(r.why.find("more slots or fewer vehicles"), std::string::npos) << r.why;
    // A lot too small for what is asked: no level at all, and it says why.
    GenerateResult none = Generate(assets, Target("lot 2 2\nvehicles 0 0 3\nslots 4\n"), 1, quick);
    EXPECT_FALSE(none.met);
    EXPECT_NE(none.error.find("no layout of the asked vehicles fits the 2x2 lot"), std::string::npos) << none.error;
}

TEST(GenerateTarget, BrokenTargetsNameTheLineAndTheFault) {
    struct Case {
        const char* text;
        const char* error;
    };
    const Case cases[] = {
        {"vehicles 4 0 0\nslots 4\n", "t.txt:2: missing \"lot COLS ROWS\""},
        {"lot 6 4\nslots 4\n", "t.txt:2: missing \"vehicles CARS VANS BUSES\""},
        {"lot 11 4\nvehicles 4 0 0\nslots 4\n", "t.txt:1: lot: 11x4 is not a lot"},
        {"lot 6 4\nvehicles 4 0\nslots 4\n", "t.txt:2: \"vehicles\" takes the cars, vans and buses"},
        {"lot 6 4\nvehicles 4 0 0\nslots 4\ngarage plane\n", "t.txt:4: garage: unknown kind \"plane\""},
        {"lot 6 4\nvehicles 4 0 0\nslots 4\ngreedy 1.5\n", "t.txt:4: greedy: \"1.5\" is not a win rate from 0 to 1"},
        {"lot 6 4\nvehicles 4 0 0\nslots 4\nslots 5\n", "t.txt:4: \"slots\" given twice"},
        {"lot 6 4\nvehicles 4 0 0\nslots 7\nlocked 2\n", "t.txt:4: 7 usable and 2 locked slots"},
        {"lot 6 4\nvehicles 0 0 0\nslots 4\n", "t.txt:3: the target asks for no vehicle"},
        {"lot 6 4\nvehicles 4 0 0\nslots 4\nfancy 1\n", "t.txt:4: unknown statement \"fancy\""},
    };
    for (const Case& c : cases) {
        TargetParse t = ParseTarget(c.text, "t.txt");
        EXPECT_FALSE(t.ok()) << c.text;
        ASSERT_FALSE(t.errors.empty()) << c.text;
        EXPECT_EQ(t.errors.front().rfind(c.error, 0), 0u) << "got: " << t.errors.front() << "\nwanted: " << c.error;
    }
    // A target read back from its own text is the same target.
    const char* full =
        "lot 9 8\nvehicles 8 6 2\ngarage van car\nslots 6\nlocked 1\nshuffle off\nrandom 0.1\ngreedy 0.4\nlookahead "
        "0.6\nperfect 0.95\n";
    TargetParse t = ParseTarget(full, "t.txt");
    ASSERT_TRUE(t.ok());
    EXPECT_EQ(TargetText(*t.target), full);
}

}  // namespace
