// The window front end from the outside: the real binary drawing off-screen
// (SDL_VIDEODRIVER=offscreen, no display needed). Its pictures show each
// vehicle in its colour and mark, its game is byte for byte the headless
// game, its draw calls do not grow with the crowd, and without a display it
// says so and stops.
//
// These runs need an OpenGL 3.3 or GLES 3 context. Where none can be had the
// binary exits non-zero and the tests fail with its message: they never skip.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include <nlohmann/json.hpp>
#include <stb_image.h>

#include "board/PuzzleHarness.h"
#include "support/RunClearlot.h"
#include "engine/Camera.h"
#include "engine/Prefs.h"
#include "engine/Renderer.h"
#include "render/Palette.h"

extern char** environ;

namespace clearlot::desktop {
using namespace render;
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

using test_support::ReadAll;

using test_support::RunResult;

enum class Display { Offscreen, None };

// Runs clearlot with a clean display environment: off-screen drawing (or no
// display at all), no sound card, HOME inside the test's folder, and leak
// checks off for the GL libraries' own leaks at exit.
RunResult Clearlot(const std::vector<std::string>& args, const fs::path& dir, Display display = Display::Offscreen) {
    std::vector<std::string> set{"SDL_AUDIODRIVER=dummy", "HOME=" + dir.string(),
                                 "XDG_DATA_HOME=" + (dir / "data").string(), "ASAN_OPTIONS=detect_leaks=0"};
    if (display == Display::Offscreen) set.push_back("SDL_VIDEODRIVER=offscreen");
    return test_support::RunClearlot(args,
                                     {"DISPLAY=", "WAYLAND_DISPLAY=", "SDL_VIDEODRIVER=", "SDL_AUDIODRIVER=", "HOME=",
                                      "XDG_DATA_HOME=", "ASAN_OPTIONS=", "CLEARLOT_ASSETS="},
                                     set, dir / "runs");
}

// The --stats line among stderr's lines.
Json Stats(const std::string& err) {
    std::istringstream in(err);
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("{\"frames\"", 0) == 0) return Json::parse(line);
    return Json();
}

struct Picture {
    int w = 0, h = 0;
    std::vector<unsigned char> rgb;
    Srgb At(float x, float y) const {
        int ix = std::clamp(static_cast<int>(x), 0, w - 1), iy = std::clamp(static_cast<int>(y), 0, h - 1);
        const unsigned char* p = &rgb[(static_cast<std::size_t>(iy) * w + ix) * 3];
        return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f};
    }
};

Picture LoadPng(const fs::path& p) {
    Picture pic;
    int n = 0;
    unsigned char* data = stbi_load(p.c_str(), &pic.w, &pic.h, &n, 3);
    if (data) {
        pic.rgb.assign(data, data + static_cast<std::size_t>(pic.w) * pic.h * 3);
        stbi_image_free(data);
    }
    return pic;
}

float Dist(Srgb a, Srgb b) { return std::hypot(a.r - b.r, a.g - b.g, a.b - b.b); }

// Forty vehicles of all three kinds in the lot.
Json CrowdedLevel() {
    Json lot = Json::array();
    const char* kinds[] = {"car", "van", "car", "bus"};
    int n = 0;
    for (int row = 0; row < 5; ++row)
        for (int col = 0; col < 8; ++col) {
            const char* kind = kinds[(row + col) % 4];
            float z = -8.5f + row * 3.0f;
            if (std::string(kind) == "bus" && row == 4) kind = "car";
            lot.push_back(puzzle_test::Veh(kind, "V" + std::to_string(++n), -7.0f + col * 2.0f, z));
        }
    return puzzle_test::LevelDoc(lot);
}

class WindowCliTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("clearlot-window-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        assets_ = dir_ / "assets";
        fs::create_directories(assets_ / "scenes");
        for (const char* sub : {"prefabs", "materials"})
            fs::copy(fs::path(CLEARLOT_ASSET_DIR) / sub, assets_ / sub, fs::copy_options::recursive);
        fs::copy(fs::path(CLEARLOT_FIXTURE_DIR) / "puzzle" / "small.json", assets_ / "scenes" / "small.json");
        std::ofstream(assets_ / "scenes" / "crowded.json") << CrowdedLevel().dump();
        std::ofstream(assets_ / "build.json") << R"({"scenes": ["scenes/small.json", "scenes/crowded.json"]})";
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::vector<std::string> Common(int scene, const std::string& prefs = "prefs.json") {
        return {"--assets", assets_.string(),      "--prefs", (dir_ / prefs).string(),
                "--scene",  std::to_string(scene), "--seed",  "3"};
    }
    static std::vector<std::string> With(std::vector<std::string> a, const std::vector<std::string>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    }

    fs::path dir_, assets_;
};

// The roof of each vehicle, as the same game headless places it on a screen of that size.
struct RoofSpot {
    std::string vehicle;
    ColorEnum color;
    Vec2 center, aside;  // aside: a point of the roof clear of the symbol
};

std::vector<RoofSpot> RoofSpots(int width, int height, int steps) {
    puzzle_test::Level level(3);
    level.engine.SetScreenSize(width, height);
    level.Load("small.json");
    level.Steps(steps);
    Camera* cam = Camera::Main(level.engine);
    std::vector<RoofSpot> spots;
    for (const char* name : {"Level/Lot/A", "Level/Lot/B", "Level/Lot/C"}) {
        SceneObject* v = level.Obj(name);
        SceneObject* roof = v ? v->FindChild("Roof") : nullptr;
        Renderer* body = v && v->FindChild("Body") ? v->FindChild("Body")->GetComponent<Renderer>() : nullptr;
        if (!roof || !body || !Palette::PlayColorOf(body->material)) continue;
        Vec3 c = cam->WorldToScreenPoint(roof->TransformPoint({0, 0.5f, 0}));
        Vec3 a = cam->WorldToScreenPoint(roof->TransformPoint({0.36f, 0.5f, -0.38f}));
        spots.push_back({name, *Palette::PlayColorOf(body->material), {c.x, c.y}, {a.x, a.y}});
    }
    return spots;
}

ColorEnum NearestRoof(const Palette& palette, Srgb seen) {
    ColorEnum best = ColorEnum::none;
    float bestD = 1e9f;
    for (ColorEnum c : kPlayColors) {
        float d = Dist(seen, RoofColor(palette.PlayColor(c)));
        if (d < bestD) bestD = d, best = c;
    }
    return best;
}

TEST_F(WindowCliTest, ScreenshotsShowEveryVehicleInItsColourWithItsSymbolUnlessSwitchedOff) {
    Palette palette;
    std::string error;
    ASSERT_TRUE(palette.LoadText(ReadAll(fs::path(CLEARLOT_ASSET_DIR) / "palette.json"), "palette.json", &error));
    const int w = 540, h = 960;
    std::vector<RoofSpot> spots = RoofSpots(w, h, 60);
    ASSERT_EQ(spots.size(), 3u);

    // The symbols are a preference; "0" switches them off.
    Prefs off;
    off.SetInt("ColorAid", 0);
    std::ofstream(dir_ / "off.json") << off.Serialize();

    for (bool aid : {true, false}) {
        SCOPED_TRACE(aid ? "with symbols" : "without symbols");
        fs::path png = dir_ / (aid ? "on.png" : "off.png");
        RunResult r = Clearlot(With(Common(0, aid ? "prefs.json" : "off.json"),
                                    {"--size", "540x960", "--screenshot", png.string(), "--at", "0.5"}),
                               dir_);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        Picture pic = LoadPng(png);
        ASSERT_EQ(pic.w, w);
        ASSERT_EQ(pic.h, h);
        // Not blank: a picture of a level has many colours.
        std::map<int, int> colors;
        for (std::size_t i = 0; i + 2 < pic.rgb.size(); i += 3 * 7)
            ++colors[(pic.rgb[i] / 16) << 8 | (pic.rgb[i + 1] / 16) << 4 | (pic.rgb[i + 2] / 16)];
        EXPECT_GT(colors.size(), 40u);
        for (const RoofSpot& s : spots) {
            SCOPED_TRACE(s.vehicle + " " + std::string(ColorName(s.color)));
            Srgb roof = RoofColor(palette.PlayColor(s.color));
            EXPECT_EQ(NearestRoof(palette, pic.At(s.aside.x, s.aside.y)), s.color);
            Srgb center = pic.At(s.center.x, s.center.y);
            if (palette.SymbolOf(s.color) == Symbol::Ring) continue;  // hollow in the middle
            Srgb ink = MarkColorOn(roof);
            if (aid) EXPECT_LT(Dist(center, ink), Dist(center, roof)) << "no symbol on the roof";
            else EXPECT_EQ(NearestRoof(palette, center), s.color) << "a symbol drawn although switched off";
        }
    }
}

TEST_F(WindowCliTest, TheWindowPlaysTheHeadlessGameAndItsRecordingReplaysIt) {
    std::string taps = (fs::path(CLEARLOT_FIXTURE_DIR) / "puzzle" / "win.taps").string();
    fs::path recorded = dir_ / "recorded.taps";
    RunResult window = Clearlot(With(Common(0), {"--events", "--taps", taps, "--until", "4.5", "--stats", "--record",
                                                 recorded.string(), "--size", "360x640"}),
                                dir_);
    ASSERT_EQ(window.exitCode, 0) << window.err;
    RunResult headless =
        Clearlot(With(Common(0, "prefs2.json"), {"--headless", "--events", "--taps", taps, "--until", "4.5"}), dir_,
                 Display::None);
    ASSERT_EQ(headless.exitCode, 0) << headless.err;
    EXPECT_NE(window.out.find("\"event\":\"vehicle_departed\""), std::string::npos) << window.out;
    EXPECT_EQ(window.out, headless.out);

    RunResult replay = Clearlot(
        With(Common(0, "prefs3.json"), {"--headless", "--events", "--taps", recorded.string(), "--until", "4.5"}), dir_,
        Display::None);
    ASSERT_EQ(replay.exitCode, 0) << replay.err;
    EXPECT_EQ(replay.out, window.out);

    Json stats = Stats(window.err);
    ASSERT_TRUE(stats.is_object()) << window.err;
    EXPECT_EQ(stats["steps"], 540);
    EXPECT_GT(stats["frames"].get<int>(), 0);
    EXPECT_LE(stats["draw_calls_max"].get<int>(), 40);
    // Every vehicle tap pulses, device or not.
    EXPECT_EQ(stats["haptic_pulses"].get<int>(), 3);
    EXPECT_EQ(stats["haptic_last_ms"].get<int>(), 40);
    EXPECT_EQ(stats["clips"].get<int>(), 11);
}

TEST_F(WindowCliTest, DrawCallsStayFewWhateverTheNumberOfVehicles) {
    std::map<int, Json> stats;
    for (int scene : {0, 1}) {
        RunResult r =
            Clearlot(With(Common(scene), {"--screenshot", (dir_ / "s.png").string(), "--at", "1", "--stats"}), dir_);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        stats[scene] = Stats(r.err);
        ASSERT_TRUE(stats[scene].is_object()) << r.err;
    }
    int few = stats[0]["draw_calls_max"], many = stats[1]["draw_calls_max"];
    EXPECT_LE(many, 40);
    // Three vehicles or forty: one call per kind of shape, so the counts match
    // as soon as both levels show the same kinds.
    EXPECT_LE(many, few + 2) << "forty vehicles cost more calls than three";
}

// A scene comes in from the fade colour: its first frame lies wholly under
// it and is that colour alone, a cleared screen without a draw call, where a
// frame the fade has begun to clear shows the level in full. `--until 0`
// shows that first frame and no other.
TEST_F(WindowCliTest, AScenesFirstFrameIsTheFadeAloneWithoutADrawCall) {
    const Srgb fade{0.11f, 0.14f, 0.19f};
    struct Case {
        const char* at;
        bool underTheFade;
    };
    for (const Case& c : {Case{"0", true}, Case{"0.1", false}}) {
        SCOPED_TRACE(c.at);
        fs::path png = dir_ / "frame.png";
        RunResult r = Clearlot(
            With(Common(0), {"--screenshot", png.string(), "--at", c.at, "--stats", "--size", "360x640"}), dir_);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        Json stats = Stats(r.err);
        ASSERT_TRUE(stats.is_object()) << r.err;
        Picture pic = LoadPng(png);
        ASSERT_EQ(pic.w, 360);
        int offFade = 0;
        for (int y = 0; y < pic.h; ++y)
            for (int x = 0; x < pic.w; ++x)
                offFade += Dist(pic.At(static_cast<float>(x), static_cast<float>(y)), fade) > 1.5f / 255;
        if (c.underTheFade) {
            EXPECT_EQ(offFade, 0);
            EXPECT_EQ(stats["draw_calls_max"], 0);
        } else {
            EXPECT_GT(offFade, pic.w * pic.h / 2);
            EXPECT_GT(stats["draw_calls_max"].get<int>(), 3);
        }
    }
    RunResult first = Clearlot(With(Common(0), {"--until", "0", "--stats"}), dir_);
    ASSERT_EQ(first.exitCode, 0) << first.err;
    Json stats = Stats(first.err);
    ASSERT_TRUE(stats.is_object()) << first.err;
    EXPECT_EQ(stats["frames"], 1);
    EXPECT_EQ(stats["steps"], 0);
    EXPECT_EQ(stats["draw_calls_max"], 0);
}

TEST_F(WindowCliTest, WithoutADisplayItSaysSoInOneLineAndStartsNothing) {
    RunResult r = Clearlot(Common(0), dir_, Display::None);
    EXPECT_EQ(r.exitCode, 4);
    ASSERT_FALSE(r.err.empty());
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
    EXPECT_NE(r.err.find("--headless"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("display"), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_FALSE(fs::exists(dir_ / "prefs.json"));
    // The window's own options make no sense headless, nor the headless ones in the window.
    RunResult h = Clearlot(With(Common(0), {"--headless", "--fps"}), dir_, Display::None);
    EXPECT_EQ(h.exitCode, 2);
    EXPECT_NE(h.err.find("--fps"), std::string::npos) << h.err;
    RunResult w = Clearlot(With(Common(0), {"--autoplay"}), dir_);
    EXPECT_EQ(w.exitCode, 2);
    EXPECT_NE(w.err.find("--headless"), std::string::npos) << w.err;
    EXPECT_FALSE(fs::exists(dir_ / "prefs.json"));
}

}  // namespace
}  // namespace clearlot::desktop
