// The game in a browser. The page (pre.js) turns its address into the usual
// command line (?seed=, ?scene=, ?taps=, ?until=, ?events; ?stepsPerFrame=N
// is the page's own, a virtual clock for tests), fetches the taps
// file beside the page and reads the IndexedDB-backed preference folder back
// before this runs; then the game starts here exactly as the native program
// starts it, and the browser's frame callback steps it from then on.
//
// Start-up problems end with one line on the page and the console, and the
// page's exit status 2; nothing is stored then.
#include <emscripten.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "engine/Engine.h"
#include "engine/EventLog.h"
#include "engine/Log.h"
#include "engine/Prefs.h"
#include "engine/Services.h"
#include "frontends/common/CommandLine.h"
#include "frontends/common/FileAssetSource.h"
#include "frontends/common/HouseAds.h"
#include "frontends/common/TapScript.h"
#include "frontends/web/WebFrontEnd.h"
#include "frontends/web/WebServices.h"
#include "game/FixedStepRunner.h"

namespace {

using namespace clearlot;

constexpr int kBadInput = 2;
constexpr const char* kAssetDir = "/assets";
constexpr const char* kPrefsPath = "/prefs/prefs.json";

EM_JS(char*, JsStartError, (), {
    var e = Module.clearlotWeb.startError;
    return e ? Module.clearlotWeb.newString(e) : 0;
});
EM_JS(void, JsFail, (const char* line, int status), { Module.clearlotWeb.fail(UTF8ToString(line), status); });
EM_JS(void, JsStarted, (), { Module.clearlotWeb.started(); });
EM_JS(int, JsStepsPerFrame, (), { return Module.clearlotWeb.stepsPerFrame; });

// What the page keeps for the whole visit: the frame callback outlives main.
struct Game {
    web::ConsoleLogSink log;
    web::PageEventSink events;
    FileAssetSource assets{kAssetDir};
    web::IdbPrefsBackend prefs{kPrefsPath};
    std::unique_ptr<web::WebFrontEnd> frontEnd;
    // Before the runner: the engine's teardown may still drop ad calls in flight.
    std::unique_ptr<HouseAds> houseAds;
    std::unique_ptr<FixedStepRunner> runner;
};
Game* game = nullptr;

int Fail(const std::string& line, int status = kBadInput) {
    JsFail(("clearlot: " + line).c_str(), status);
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    if (char* startError = JsStartError()) {
        std::string line = startError;
        std::free(startError);
        return Fail(line);
    }
    ParseResult parsed = ParseArgs(argc, argv);
    if (!parsed.ok()) return Fail(parsed.error);
    const CommandLine& options = parsed.options;

    TapScriptResult taps;
    if (options.tapsPath) {
        taps = ReadTapScript(*options.tapsPath);
        if (!taps.ok()) return Fail(taps.error);
    }

    game = new Game;
    std::string error;
    game->frontEnd = web::WebFrontEnd::Open("#canvas", kAssetDir, &error);
    if (!game->frontEnd) return Fail(error, 4);

    game->houseAds = std::make_unique<HouseAds>(*AdProfileNamed(options.adsProfile));
    game->runner = std::make_unique<FixedStepRunner>(options.seed);
    FixedStepRunner& runner = *game->runner;
    Engine& engine = runner.engine();
    engine.log().SetSink(&game->log);
    engine.log().SetMinimumLevel(LogLevel::Info);
    runner.SetTaps(std::move(taps.taps));
    game->frontEnd->Attach(runner, options.events ? &game->events : nullptr);
    // The same house networks as the native program, over the browser's device.
    game->houseAds->Install(engine, *engine.services().device, options.offline);

    if (!runner.Start(game->assets, &game->prefs, options.scene, &error)) {
        if (!game->assets.lastError().empty() && error.find("not found") != std::string::npos)
            return Fail(game->assets.lastError());
        return Fail(error);
    }
    game->frontEnd->SetStepsPerFrame(JsStepsPerFrame());
    game->frontEnd->Start(options);
    JsStarted();
    return 0;
}

// For the page's scripts: tests and tools read the game through these.
extern "C" {

EMSCRIPTEN_KEEPALIVE double clearlot_frame_count() {
    return game && game->runner ? static_cast<double>(game->runner->engine().clock().frameCount) : -1;
}

EMSCRIPTEN_KEEPALIVE double clearlot_game_time() {
    return game && game->runner ? game->runner->engine().clock().gameTime : -1;
}

EMSCRIPTEN_KEEPALIVE double clearlot_drawn_frames() {
    return game && game->frontEnd ? game->frontEnd->drawnFrames() : 0;
}

EMSCRIPTEN_KEEPALIVE void clearlot_hold(int hold) {
    if (game && game->frontEnd) game->frontEnd->Hold(hold != 0);
}

// x and y into `out`; 0 when the object is not there or not in front of the camera.
EMSCRIPTEN_KEEPALIVE int clearlot_screen_point(const char* path, float* out) {
    if (!game || !game->frontEnd || !path || !out) return 0;
    return game->frontEnd->ScreenPoint(path, &out[0], &out[1]) ? 1 : 0;
}

// A point where a touch reaches the object, into `out`; 0 when there is none.
EMSCRIPTEN_KEEPALIVE int clearlot_touch_point(const char* path, float* out) {
    if (!game || !game->frontEnd || !path || !out) return 0;
    return game->frontEnd->TouchPoint(path, &out[0], &out[1]) ? 1 : 0;
}

}  // extern "C"
