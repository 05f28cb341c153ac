// The headless front end checks the board's invariants after every step when asked.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

struct RunResult {
    int status = -1;
    std::string out;
};

RunResult RunClearlot(const std::string& args) {
    std::string cmd = std::string(CLEARLOT_BINARY) + " " + args + " 2>/dev/null";
    RunResult r;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    char buf[4096];
    std::size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
    int st = pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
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
    RunResult checked = RunClearlot(common + " --check-invariants --prefs " + (dir / "a.json").string());
    RunResult plain = RunClearlot(common + " --prefs " + (dir / "b.json").string());
    EXPECT_EQ(checked.status, 0);
    EXPECT_NE(checked.out.find("\"event\":\"level_won\""), std::string::npos);
    // Checking observes; it changes nothing in the game.
    EXPECT_EQ(checked.out, plain.out);
    fs::remove_all(dir);
}

}  // namespace
