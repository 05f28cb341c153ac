// A full-screen ad hides the game whole: taken off-screen while a rewarded
// video plays over an open power-up panel, the queue, the top band and the
// banner, the picture shows nothing of them. The ad's own card, texts and
// buttons sit in the middle column and the corners; the bands above the card
// and below the Skip button must be the ad's backdrop alone, one colour.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include <stb_image.h>

#include "engine/Prefs.h"
#include "support/RunClearlot.h"

namespace {

namespace fs = std::filesystem;
using test_support::RunResult;

struct Rgb {
    unsigned char r, g, b;
    bool operator<(const Rgb& o) const { return std::tie(r, g, b) < std::tie(o.r, o.g, o.b); }
};

class AdOverlayPictureTest : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        std::string size = GetParam();
        dir_ = fs::temp_directory_path() / ("clearlot-adpicture-" + std::to_string(::getpid()) + "-" + size);
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    fs::path dir_;
};

TEST_P(AdOverlayPictureTest, ARewardedVideoShowsNothingOfTheGame) {
    const std::string size = GetParam();
    // Level 7 from the launch scene: the sort panel opens, its ad button
    // starts the video; at 4.5 s the video's countdown runs and the panel,
    // the queue and the banner lie under it.
    clearlot::Prefs prefs;
    prefs.SetInt("LVLPRGRS", 7);
    std::ofstream(dir_ / "prefs.json") << prefs.Serialize();
    std::ofstream(dir_ / "taps.txt") << "1.0 ui:PlayButton\n2.5 ui:BtnSort\n2.8 ui:UseWithAds\n";
    fs::path png = dir_ / "ad.png";
    RunResult r = test_support::RunClearlot(
        {"--scene", "0", "--seed", "1", "--prefs", (dir_ / "prefs.json").string(), "--taps",
         (dir_ / "taps.txt").string(), "--events", "--screenshot", png.string(), "--at", "4.5", "--size", size},
        {"DISPLAY=", "WAYLAND_DISPLAY=", "SDL_VIDEODRIVER=", "SDL_AUDIODRIVER=", "HOME=", "XDG_DATA_HOME=",
         "ASAN_OPTIONS=", "CLEARLOT_ASSETS="},
        {"SDL_AUDIODRIVER=dummy", "SDL_VIDEODRIVER=offscreen", "HOME=" + dir_.string(),
         "XDG_DATA_HOME=" + (dir_ / "data").string(), "ASAN_OPTIONS=detect_leaks=0"},
        dir_);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // The video is up, and the banner was shown before it.
    ASSERT_NE(r.out.find(R"("event":"ad_shown","format":"rewarded")"), std::string::npos) << r.out;
    ASSERT_NE(r.out.find(R"("event":"ad_loaded","format":"banner")"), std::string::npos) << r.out;

    int w = 0, h = 0, n = 0;
    unsigned char* data = stbi_load(png.c_str(), &w, &h, &n, 3);
    ASSERT_TRUE(data) << png;
    std::vector<unsigned char> rgb(data, data + static_cast<std::size_t>(w) * h * 3);
    stbi_image_free(data);

    // Above the card (under the "Ad" tag) and below the Skip button: where
    // the top band, the queue and the banner are on this screen.
    struct Band {
        const char* what;
        double from, to;  // of the picture's height
    };
    const Band bands[] = {{"under the tag, above the card", 0.08, 0.22}, {"below the Skip button", 0.94, 1.0}};
    std::set<Rgb> all;
    for (const Band& b : bands) {
        SCOPED_TRACE(b.what);
        std::set<Rgb> colours;
        for (int y = static_cast<int>(b.from * h); y < static_cast<int>(b.to * h); ++y)
            for (int x = 0; x < w; ++x) {
                const unsigned char* p = &rgb[(static_cast<std::size_t>(y) * w + x) * 3];
                colours.insert({p[0], p[1], p[2]});
            }
        EXPECT_EQ(colours.size(), 1u) << "the game shows through the ad";
        all.insert(colours.begin(), colours.end());
    }
    ASSERT_FALSE(all.empty());
    EXPECT_EQ(all.size(), 1u) << "the two bands differ";
    const Rgb backdrop = *all.begin();
    EXPECT_LT(backdrop.r + backdrop.g + backdrop.b, 150) << "not the ad's dark backdrop";
}

// A tall phone, a small one and a landscape window.
INSTANTIATE_TEST_SUITE_P(Sizes, AdOverlayPictureTest, ::testing::Values("390x844", "360x640", "1280x720"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

}  // namespace
