// Launches of the window from the outside: without --seed each launch plays
// a fresh game, and --record writes its seed into the taps file, so a
// recording replays headless to the same event log; and screenshots of the
// same run are the same picture, byte for byte.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "frontends/common/TapScript.h"
#include "support/RunClearlot.h"

namespace {

namespace fs = std::filesystem;
using test_support::ReadAll;
using test_support::RunResult;

RunResult Clearlot(const std::vector<std::string>& args, const fs::path& dir) {
    return test_support::RunClearlot(args,
                                     {"DISPLAY=", "WAYLAND_DISPLAY=", "SDL_VIDEODRIVER=", "SDL_AUDIODRIVER=", "HOME=",
                                      "XDG_DATA_HOME=", "ASAN_OPTIONS=", "CLEARLOT_ASSETS="},
                                     {"SDL_AUDIODRIVER=dummy", "SDL_VIDEODRIVER=offscreen", "HOME=" + dir.string(),
                                      "XDG_DATA_HOME=" + (dir / "data").string(), "ASAN_OPTIONS=detect_leaks=0"},
                                     dir);
}

class SeedAndPictureTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("clearlot-seed-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        // Level 3 (scene 4): F stands behind C, so its tap bumps and sparks; A and B drive out.
        std::ofstream(dir_ / "taps.txt") << "0.6 Level/Lot/F\n1.0 Level/Lot/A\n1.4 Level/Lot/B\n";
    }
    void TearDown() override { fs::remove_all(dir_); }
    fs::path dir_;
};

TEST_F(SeedAndPictureTest, EachLaunchDrawsAFreshSeedAndItsRecordingReplaysToTheSameGame) {
    std::vector<std::uint64_t> seeds;
    for (int launch = 0; launch < 2; ++launch) {
        fs::path record = dir_ / ("record-" + std::to_string(launch) + ".txt");
        fs::path prefs = dir_ / ("prefs-" + std::to_string(launch) + ".json");
        RunResult window =
            Clearlot({"--scene", "4", "--prefs", prefs.string(), "--taps", (dir_ / "taps.txt").string(), "--record",
                      record.string(), "--events", "--screenshot", (dir_ / "shot.png").string(), "--at", "4"},
                     dir_);
        ASSERT_EQ(window.exitCode, 0) << window.err;
        clearlot::TapScriptResult script = clearlot::ReadTapScript(record.string());
        ASSERT_TRUE(script.ok()) << script.error;
        ASSERT_TRUE(script.seed.has_value()) << ReadAll(record);
        seeds.push_back(*script.seed);
        fs::path prefs2 = dir_ / ("prefs-replay-" + std::to_string(launch) + ".json");
        RunResult replay = Clearlot({"--headless", "--scene", "4", "--prefs", prefs2.string(), "--taps",
                                     record.string(), "--events", "--until", "4"},
                                    dir_);
        ASSERT_EQ(replay.exitCode, 0) << replay.err;
        EXPECT_FALSE(window.out.empty());
        EXPECT_EQ(replay.out, window.out) << "the recording does not replay to the same game";
    }
    EXPECT_NE(seeds[0], seeds[1]) << "two launches played the same seed";
    // Headless without --seed keeps its fixed default.
    RunResult a = Clearlot({"--headless", "--scene", "4", "--prefs", (dir_ / "h1.json").string(), "--taps",
                            (dir_ / "taps.txt").string(), "--events", "--until", "4"},
                           dir_);
    RunResult b = Clearlot({"--headless", "--scene", "4", "--prefs", (dir_ / "h2.json").string(), "--seed", "1",
                            "--taps", (dir_ / "taps.txt").string(), "--events", "--until", "4"},
                           dir_);
    EXPECT_EQ(a.out, b.out);
}

TEST_F(SeedAndPictureTest, ScreenshotsOfTheSameRunAreTheSamePicture) {
    // At 0.2 s the level is still fading in; at 0.8 s the bump's spark shows
    // and the blocker shakes and flashes; at 9 s all of that is long gone.
    for (const char* at : {"0.2", "0.8", "9"}) {
        std::vector<std::string> pictures;
        for (int run = 0; run < 3; ++run) {
            fs::path png = dir_ / ("shot-" + std::to_string(run) + ".png");
            RunResult r = Clearlot(
                {"--scene", "4", "--seed", "7", "--prefs", (dir_ / ("p" + std::to_string(run) + ".json")).string(),
                 "--taps", (dir_ / "taps.txt").string(), "--screenshot", png.string(), "--at", at, "--size", "390x844"},
                dir_);
            ASSERT_EQ(r.exitCode, 0) << r.err;
            pictures.push_back(ReadAll(png));
            ASSERT_GT(pictures.back().size(), 1000u);
        }
        EXPECT_TRUE(pictures[0] == pictures[1] && pictures[1] == pictures[2]) << "at " << at << " s";
    }
}

}  // namespace
