// The real binary on a preference file on disk: a fresh install goes launch,
// level 1, level 2, map, level 3, and a relaunch resumes where the stored
// counter points. Until the shipped levels land, copies of a puzzle fixture
// stand in for them.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace fs = std::filesystem;

namespace {

// What one run of the binary left behind. The status stays -1 if the process could not be started
// or did not exit normally; events keep the order in which they were printed.
struct GameRun {
    int status = -1;
    std::vector<nlohmann::json> events;
    std::vector<int> Scenes() const {
        std::vector<int> v;
        for (auto& e : events)
            if (e["event"] == "scene_loaded") v.push_back(e["index"].get<int>());
        return v;
    }
};

// The command goes through the shell, and only standard output is read, so log text on the error
// stream cannot mix with the events. Output is drained to the end before pclose, which then waits
// for the exit status. Lines that do not begin with a brace are skipped.
GameRun RunGame(const std::string& args) {
    std::string cmd = std::string(CLEARLOT_BINARY) + " --headless " + args + " --events 2>/dev/null";
    GameRun r;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    std::string out;
    char buf[4096];
    std::size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    int st = pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);)
        if (!line.empty() && line[0] == '{') r.events.push_back(nlohmann::json::parse(line, nullptr, false));
    return r;
}

class FlowCli : public ::testing::Test {
protected:
    // Builds a small asset tree in a directory named after the process id, so test processes
    // running side by side do not share one. Whatever an earlier run left there is removed first.
    void SetUp() override {
        dir = fs::temp_directory_path() / ("clearlot-flow-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir / "scenes");
        fs::copy(fs::path(CLEARLOT_ASSET_DIR) / "prefabs", dir / "prefabs", fs::copy_options::recursive);
        fs::copy(fs::path(CLEARLOT_ASSET_DIR) / "materials", dir / "materials", fs::copy_options::recursive);
        for (const char* s : {"launch.json", "map.json"})
            fs::copy(fs::path(CLEARLOT_ASSET_DIR) / "scenes" / s, dir / "scenes" / s);
        // The order of this list gives the scene indices: launch is 0, the map 1, and levels 1 to
        // 4 are 2 to 5.
        std::string list = R"("scenes/launch.json", "scenes/map.json")";
        for (int i = 1; i <= 4; ++i) {
            std::string name = "scenes/level" + std::to_string(i) + ".json";
            fs::copy(fs::path(CLEARLOT_FIXTURE_DIR) / "puzzle" / "small.json", dir / name);
            list += ", \"" + name + "\"";
        }
        std::ofstream(dir / "build.json") << "{\"scenes\": [" << list << "]}";
    }
    // The preference file goes too, so the next test starts as a fresh install.
    void TearDown() override { fs::remove_all(dir); }

    // The preference path is the same for every call in a test, which is what makes a second run a
    // relaunch. The tap file is overwritten each time, so an empty string means no taps.
    std::string Common(const std::string& taps, double until) {
        fs::path tapFile = dir / "taps.txt";
        std::ofstream(tapFile) << taps;
        return "--assets " + dir.string() + " --prefs " + (dir / "prefs.json").string() + " --taps " +
               tapFile.string() + " --until " + std::to_string(until);
    }
    fs::path dir;
};

// Each small level is won by three taps; its win panel is up about 4.2 s after the last.
// Level 2 brings in a power-up 2 s after it loads: its panel lies over the
// lot until it is claimed and has gone.
const char* kTwoLevelsAndTheMap =
    "0.6 Level/Lot/A\n1.6 Level/Lot/B\n2.6 Level/Lot/C\n7.5 ui:NextButton\n"
    "11.6 Level/Lot/A\n12.6 Level/Lot/B\n13.3 ui:Claim\n15.2 Level/Lot/C\n20.5 ui:NextButton\n"
    "25 ui:PlayButton\n";

TEST_F(FlowCli, FreshInstallThenRelaunch) {
    GameRun first = RunGame(Common(kTwoLevelsAndTheMap, 26.5));
    ASSERT_EQ(first.status, 0);
    EXPECT_EQ(first.Scenes(), (std::vector<int>{0, 2, 3, 1, 4}));
    int coins = -1;
    for (auto& e : first.events)
        if (e["event"] == "coins") coins = e["total"].get<int>();
    EXPECT_EQ(coins, 100);

    // The process ends; the counter (3) and the coins live on in the file.
    GameRun second = RunGame(Common("", 1));
    ASSERT_EQ(second.status, 0);
    EXPECT_EQ(second.Scenes(), (std::vector<int>{0, 1}));
    ASSERT_GE(second.events.size(), 2u);
    EXPECT_EQ(second.events[1]["level"], 3);
}

// The run ends at 8 s without a tap on Next, so the win alone must have stored counter 2. The
// relaunch then opens scene 3, level 2, without passing the map.
TEST_F(FlowCli, RelaunchAfterTheFirstWinGoesStraightToLevelTwo) {
    GameRun first = RunGame(Common("0.6 Level/Lot/A\n1.6 Level/Lot/B\n2.6 Level/Lot/C\n", 8));
    ASSERT_EQ(first.status, 0);
    EXPECT_EQ(first.Scenes(), (std::vector<int>{0, 2}));
    GameRun second = RunGame(Common("", 1));
    EXPECT_EQ(second.Scenes(), (std::vector<int>{0, 3}));
}

}  // namespace
