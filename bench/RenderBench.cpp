// The CPU cost of drawing one frame of a level in the window front end, off
// screen (SDL's offscreen driver), and how many draw calls it takes.
//
// "Gather" walks the scene and fills the instance lists, "UiGather" lays out
// the UI: together, the drawing code's own CPU work. "Frame" is everything
// the window does per frame on the CPU: sky, world, UI and the GL calls. The
// GPU's work is waited for outside the timed part (glFinish while the clock is
// paused); with a software renderer (llvmpipe) the GL calls still run the
// vertex stage on this thread, so "Frame" there counts GPU work as CPU time. Levels: the fixture with three vehicles, forty generated
// vehicles, and the largest shipped level.
#include <SDL.h>
#include "render/Gl.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include "engine/Engine.h"
#include "engine/Renderer.h"
#include "frontends/common/FileAssetSource.h"
#include "game/FixedStepRunner.h"
#include "render/Palette.h"
#include "render/UiRenderer.h"
#include "render/WorldRenderer.h"

namespace clearlot::render {
namespace {

constexpr int kWidth = 720, kHeight = 1280;

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::vector<unsigned char> Bytes(const std::string& path) {
    std::string s = ReadFile(path);
    return {s.begin(), s.end()};
}

// One off-screen GL context for the whole program.
struct Gl {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    Palette palette;
    std::unique_ptr<WorldRenderer> world;
    std::unique_ptr<UiRenderer> ui;
    std::string error;

    Gl() {
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
        if (SDL_Init(SDL_INIT_VIDEO) != 0) {
            error = SDL_GetError();
            return;
        }
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
        window = SDL_CreateWindow("bench", 0, 0, kWidth, kHeight, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        context = window ? SDL_GL_CreateContext(window) : nullptr;
        if (!context) {
            error = SDL_GetError();
            return;
        }
        if (!LoadGl(SDL_GL_GetProcAddress, &error)) return;
        palette.LoadText(ReadFile(std::string(CLEARLOT_ASSET_DIR) + "/palette.json"), "palette.json", &error);
        world = std::make_unique<WorldRenderer>();
        ui = std::make_unique<UiRenderer>();
        std::string dir = CLEARLOT_ASSET_DIR;
        if (!world->Init(false, palette, &error) || !ui->Init(false, palette, Bytes(dir + "/fonts/DejaVuSans.ttf"),
                                                              Bytes(dir + "/fonts/DejaVuSans-Bold.ttf"), &error)) {
            world.reset();
            ui.reset();
        }
    }
    ~Gl() {
        world.reset();
        ui.reset();
        if (context) SDL_GL_DeleteContext(context);
        if (window) SDL_DestroyWindow(window);
        SDL_Quit();
    }
    bool ok() const { return world && ui; }
};

Gl& TheGl() {
    static Gl gl;
    return gl;
}

nlohmann::json Vehicle(const std::string& kind, const std::string& name, float x, float z) {
    return {{"prefab", "prefabs/" + kind + ".json"}, {"name", name}, {"position", {x, 1, z}}, {"rotation", {0, 0, 0}}};
}

// The shared level with forty vehicles of all kinds and four slots.
std::string CrowdedLevel() {
    nlohmann::json lot = nlohmann::json::array(), slots = nlohmann::json::array(), names = nlohmann::json::array();
    const char* kinds[] = {"car", "van", "car", "bus"};
    int n = 0;
    for (int row = 0; row < 5; ++row)
        for (int col = 0; col < 8; ++col) {
            std::string kind = kinds[(row + col) % 4];
            if (kind == "bus" && row == 4) kind = "car";
            lot.push_back(Vehicle(kind, "V" + std::to_string(++n), -7.0f + col * 2.0f, -8.5f + row * 3.0f));
        }
    for (int i = 0; i < 4; ++i) {
        std::string name = "S" + std::to_string(i + 1);
        slots.push_back({{"prefab", "prefabs/slot.json"}, {"name", name}, {"position", {-6 + 2 * i, 1, 11}}});
        names.push_back("/Level/Slots/" + name);
    }
    nlohmann::json pm = {{"type", "ParkingManager"}, {"slots", names}, {"lockedSlots", nlohmann::json::array()}};
    nlohmann::json ov = {{"Managers", {{"components", nlohmann::json::array({pm})}}},
                         {"Slots", {{"children", slots}}},
                         {"Lot", {{"children", lot}}}};
    return nlohmann::json{{"objects", {{{"prefab", "prefabs/level.json"}, {"name", "Level"}, {"overrides", ov}}}}}
        .dump();
}

// A level loaded and played for two seconds, so passengers walk.
struct Scene {
    FileAssetSource assets{CLEARLOT_ASSET_DIR};
    FixedStepRunner runner{3};
    std::string error;
    Scene(const std::string& which) {
        Engine& e = runner.engine();
        e.SetAssetSource(&assets);
        e.SetScreenSize(kWidth, kHeight);
        bool ok = false;
        if (which == "fixture") {
            ok = e.LoadSceneFromText(ReadFile(std::string(CLEARLOT_ASSET_DIR) + "/../tests/fixtures/puzzle/small.json"),
                                     "small.json", &error);
        } else if (which == "crowded") {
            ok = e.LoadSceneFromText(CrowdedLevel(), "crowded", &error);
        } else if (e.LoadBuildList(&error)) {
            ok = e.LoadSceneNow(e.sceneCount() - 1, &error);
        }
        if (!ok) return;
        runner.RunUntil(2.0);
    }
    int Vehicles() {
        int n = 0;
        for (Renderer* r : runner.engine().FindObjectsOfType<Renderer>())
            n += r->mesh == "car" || r->mesh == "van" || r->mesh == "bus";
        return n;
    }
    int Passengers() {
        int n = 0;
        for (Renderer* r : runner.engine().FindObjectsOfType<Renderer>()) n += r->mesh == "figure";
        return n;
    }
};

const char* const kScenes[] = {"fixture", "crowded", "shipped"};

void BM_Gather(benchmark::State& state) {
    Gl& gl = TheGl();
    if (!gl.ok()) {
        state.SkipWithError(("no GL context: " + gl.error).c_str());
        return;
    }
    Scene scene(kScenes[state.range(0)]);
    if (!scene.error.empty()) {
        state.SkipWithError(scene.error.c_str());
        return;
    }
    for (auto _ : state) gl.world->Gather(scene.runner.engine(), kWidth, kHeight, true);
    state.SetLabel(kScenes[state.range(0)]);
    state.counters["vehicles"] = scene.Vehicles();
    state.counters["passengers"] = scene.Passengers();
}

// The UI's share: walking the canvases, laying out text, filling the vertex list.
void BM_UiGather(benchmark::State& state) {
    Gl& gl = TheGl();
    if (!gl.ok()) {
        state.SkipWithError(("no GL context: " + gl.error).c_str());
        return;
    }
    Scene scene(kScenes[state.range(0)]);
    if (!scene.error.empty()) {
        state.SkipWithError(scene.error.c_str());
        return;
    }
    PointerState pointer;
    for (auto _ : state) {
        gl.ui->BeginFrame(kWidth, kHeight, 1);
        gl.ui->GatherScene(scene.runner.engine(), pointer);
    }
    state.SetLabel(kScenes[state.range(0)]);
    state.counters["quads"] = static_cast<double>(gl.ui->QuadCount());
}

void BM_Frame(benchmark::State& state) {
    Gl& gl = TheGl();
    if (!gl.ok()) {
        state.SkipWithError(("no GL context: " + gl.error).c_str());
        return;
    }
    Scene scene(kScenes[state.range(0)]);
    if (!scene.error.empty()) {
        state.SkipWithError(scene.error.c_str());
        return;
    }
    Engine& e = scene.runner.engine();
    FrameCounters counters;
    PointerState pointer;
    for (auto _ : state) {
        counters = FrameCounters{};
        glViewport(0, 0, kWidth, kHeight);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        gl.ui->BeginFrame(kWidth, kHeight, 1);
        gl.ui->DrawSky(counters);
        gl.world->Gather(e, kWidth, kHeight, true);
        gl.world->Draw(counters);
        gl.ui->GatherScene(e, pointer);
        gl.ui->Draw(counters);
        state.PauseTiming();
        glFinish();
        state.ResumeTiming();
    }
    state.SetLabel(kScenes[state.range(0)]);
    state.counters["draw_calls"] = counters.drawCalls;
    state.counters["instances"] = counters.instances;
    state.counters["vehicles"] = scene.Vehicles();
    state.counters["passengers"] = scene.Passengers();
}

BENCHMARK(BM_Gather)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_UiGather)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Frame)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace clearlot::render
