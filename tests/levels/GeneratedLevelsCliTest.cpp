// The game binary plays the solver's line to a win on a spread of the
// generated levels, as a player's device would run them: the shipped build
// list, the level's scene by build index, the seed on the command line.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <unistd.h>

#include "frontends/common/OverlayAssets.h"
#include "levels/LevelFile.h"
#include "levels/LevelSet.h"
#include "levels/SceneBuilder.h"
#include "levels/Solver.h"

using namespace clearlot;
using namespace clearlot::levels;

namespace {

std::string RunGame(const std::string& args) {
    std::string cmd = CLEARLOT_BINARY;
    cmd += " ";
    cmd += args;
    cmd += " 2>&1";
    std::string out;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return out;
    char buf[4096];
    std::size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    const int status = pclose(p);
    if (status != 0) out += "\n(exit status " + std::to_string(status) + ")";
    return out;
}

TEST(GeneratedLevels, TheGamePlaysTheSolversLineToAWin) {
    const auto shipped = ShippedLevels(CLEARLOT_ASSET_DIR);
    ASSERT_EQ(shipped.size(), 200u);
    OverlayAssets assets;
    for (int number : {52, 99, 148, 200}) {
        const LevelEntry& e = shipped[static_cast<std::size_t>(number - 1)];
        ASSERT_EQ(e.number, number);
        ParseResult r = ReadLevelFile(e.file);
        ASSERT_TRUE(r.ok()) << e.file;
        std::string error;
        auto models = LevelModels::Read(assets, BuildSceneText(*r.level), e.file, &error);
        ASSERT_TRUE(models) << error;
        // The first seed from 5 on that perfect play wins.
        std::uint64_t seed = 5;
        while (seed < 45 && !SolveSeed(*models, seed).solution.won) ++seed;
        ASSERT_LT(seed, 45u) << e.file << ": no won seed among 5-44";
        // A fresh preference file: the stored level decides which dialogs open,
        // and a test must never write the player's own progress.
        const std::string prefs = ::testing::TempDir() + "clearlot-generated-" + std::to_string(::getpid()) + "-" +
                                  std::to_string(number) + ".json";
        std::remove(prefs.c_str());
        std::remove((prefs + ".log").c_str());
        std::string args = "--headless --autoplay --check-invariants --prefs " + prefs + " --scene ";
        args += std::to_string(number + 1);
        args += " --seed ";
        args += std::to_string(seed);
        const std::string out = RunGame(args);
        EXPECT_NE(out.find("autoplay: the game was won"), std::string::npos) << e.file << " seed " << seed << ":\n"
                                                                             << out;
        std::remove(prefs.c_str());
        std::remove((prefs + ".log").c_str());
    }
}

}  // namespace
