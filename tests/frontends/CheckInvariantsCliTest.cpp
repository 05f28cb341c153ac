// The headless front end checks the board's invariants after every step when asked.
#include <gtest/gtest.h>

#include <unistd.h>

#include <sstream>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/RunClearlot.h"

namespace fs = std::filesystem;

namespace {

test_support::RunResult RunClearlot(const std::string& args, const fs::path& dir) {
    std::vector<std::string> argv;
    std::istringstream in(args);
    for (std::string word; in >> word;) argv.push_back(word);
    return test_support::RunClearlot(argv, {}, {}, dir / "runs");
}

// An asset folder with the shipped prefabs and materials and one puzzle fixture as scene 1.
fs::path MakeAssets() {
    fs::path dir = fs::temp_directory_path() / ("clearlot-inv-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "scenes");
    fs::copy(fs::path(CLEARLOT_ASSET_DIR) / "prefabs", dir / "prefabs", fs::copy_options::recursive);
    fs::copy(fs::path(CLEARLOT_ASSET_DIR) / "materials", dir / "materials", fs::copy_options::recursive);
    fs::copy(fs::path(CLEARLOT_ASSET_DIR) / "scenes" / "launch.json", dir / "scenes" / "launch.json");
    fs::copy(fs::path(CLEARLOT_FIXTURE_DIR) / "puzzle" / "small.json", dir / "scenes" / "small.json");
    std::ofstream(dir / "build.json") << R"({"scenes": ["scenes/launch.json", "scenes/small.json"]})";
    return dir;
}

TEST(CheckInvariantsCli, AWholeLevelPlaysThroughWithTheChecksOn) {
    fs::path dir = MakeAssets();
    std::string common = "--headless --assets " + dir.string() + " --scene 1 --seed 3 --until 20 --events --taps " +
                         (fs::path(CLEARLOT_FIXTURE_DIR) / "puzzle" / "win.taps").string();
    // Each run starts from a fresh install: a win stores the next level.
    auto checked = RunClearlot(common + " --check-invariants --prefs " + (dir / "a.json").string(), dir);
    auto plain = RunClearlot(common + " --prefs " + (dir / "b.json").string(), dir);
    EXPECT_EQ(checked.exitCode, 0) << checked.err;
    EXPECT_NE(checked.out.find("\"event\":\"level_won\""), std::string::npos);
    // Checking observes; it changes nothing in the game.
    EXPECT_EQ(checked.out, plain.out);
    fs::remove_all(dir);
}

}  // namespace
