// One panel at a time, end to end through the real binary: a panel that comes
// due while another is open waits for it to close, so the player never has a
// dialog opening behind the pause panel and popping up the moment play goes on.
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

#include "engine/Engine.h"
#include "engine/Prefs.h"
#include "frontends/common/FilePrefsBackend.h"

namespace fs = std::filesystem;
using Json = nlohmann::json;

namespace {

class PanelOrderCli : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("clearlot-panels-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    void StoreLevel(int level) {
        clearlot::Engine e;
        clearlot::FilePrefsBackend backend((dir_ / "prefs.json").string());
        ASSERT_TRUE(e.prefs().Attach(&backend, &e.log()));
        e.prefs().SetInt("LVLPRGRS", level);
        e.prefs().Save();
    }

    // The names of the events, in the order the game wrote them.
    std::vector<std::string> Play(int scene, const std::string& taps, double until) {
        fs::path tapFile = dir_ / "taps.txt";
        std::ofstream(tapFile) << taps;
        std::string cmd = std::string(CLEARLOT_BINARY) + " --headless --check-invariants --events --seed 1 --scene " +
                          std::to_string(scene) + " --prefs " + (dir_ / "prefs.json").string() + " --taps " +
                          tapFile.string() + " --until " + std::to_string(until) + " 2>/dev/null";
        std::string out;
        FILE* p = popen(cmd.c_str(), "r");
        if (!p) return {};
        char buf[4096];
        std::size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        int st = pclose(p);
        EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << out;
        std::vector<std::string> names;
        std::istringstream lines(out);
        for (std::string line; std::getline(lines, line);) {
            if (line.empty() || line[0] != '{') continue;
            Json e = Json::parse(line, nullptr, false);
            if (!e.is_discarded()) names.push_back(e.value("event", ""));
        }
        return names;
    }
    static int IndexOf(const std::vector<std::string>& names, const std::string& name) {
        for (std::size_t i = 0; i < names.size(); ++i)
            if (names[i] == name) return static_cast<int>(i);
        return -1;
    }

    fs::path dir_;
};

// Level 3 paused at 5 s and resumed at 30 s: the rating dialog's 20 s come
// and go under the pause panel, and it opens only once play has resumed.
TEST_F(PanelOrderCli, TheRatingDialogWaitsForThePausePanelToClose) {
    StoreLevel(3);
    std::vector<std::string> names = Play(4, "5 ui:PauseButton\n30 ui:ResumeButton\n", 32);
    int paused = IndexOf(names, "paused"), resumed = IndexOf(names, "resumed"), shown = IndexOf(names, "rate_us_shown");
    ASSERT_GE(paused, 0);
    ASSERT_GT(resumed, paused);
    ASSERT_GE(shown, 0) << "the dialog never opened";
    EXPECT_GT(shown, resumed) << "the dialog opened behind the pause panel";

    // Without a pause it opens at its time, with nothing to wait for.
    StoreLevel(3);
    names = Play(4, "", 22);
    EXPECT_GE(IndexOf(names, "rate_us_shown"), 0);
}

// From the launch, level 7: a rewarded video for the sort, asked for a second
// before the dialog's 20 s are up and closed well after, is on screen when
// they come; the dialog opens once the video has gone.
TEST_F(PanelOrderCli, TheRatingDialogWaitsForARewardedVideoToClose) {
    StoreLevel(7);
    std::vector<std::string> names =
        Play(0, "1.0 ui:PlayButton\n19.0 ui:BtnSort\n19.4 ui:UseWithAds\n26.0 ui:AdCloseButton\n", 32);
    int shownAd = IndexOf(names, "ad_shown"), closed = IndexOf(names, "ad_closed"),
        dialog = IndexOf(names, "rate_us_shown");
    ASSERT_GE(shownAd, 0) << "no video was shown";
    ASSERT_GT(closed, shownAd);
    ASSERT_GE(dialog, 0) << "the dialog never opened";
    EXPECT_GT(dialog, closed) << "the dialog opened under the video";
}

}  // namespace
