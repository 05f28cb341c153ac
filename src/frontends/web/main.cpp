// The game in a browser. The page (pre.js) turns its address into the usual
// command line (?seed=, ?scene=, ?taps=, ?until=, ?events, ?analytics=URL for
// --analytics-url; ?stepsPerFrame=N and ?safeInsets= are the page's own, a
// virtual clock and a stand-in safe area for tests), fetches the taps
// file beside the page and reads the IndexedDB-backed preference folder back
// before this runs; then the game starts here exactly as the native program
// starts it, and the browser's frame callback steps it from then on.
//
// The start is cut into short steps, each its own browser task (the text
// atlas a few characters at a time, then the renderers, then the game), so
// that the page stays responsive while it starts on a slow phone.
//
// Start-up problems end with one line on the page and the console, and the
// page's exit status 2; nothing is stored then. The page has no command
// line, so a line about an option names the address's parameter instead
// ("?seed=abc: ...").
#include <emscripten.h>
#include <emscripten/eventloop.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <utility>

#include "engine/Engine.h"
#include "engine/EventLog.h"
#include "engine/Log.h"
#include "engine/Prefs.h"
#include "engine/Services.h"
#include "frontends/common/CommandLine.h"
#include "frontends/common/FileAssetSource.h"
#include "frontends/common/HouseAds.h"
#include "frontends/common/OtlpLogs.h"
#include "frontends/common/QueuedAnalytics.h"
#include "frontends/common/TapScript.h"
#include "frontends/common/UserPaths.h"
#include "frontends/web/FetchUploader.h"
#include "frontends/web/WebFrontEnd.h"
#include "frontends/web/WebServices.h"
#include "game/FixedStepRunner.h"
#include "render/Font.h"

namespace {

using namespace clearlot;

constexpr int kBadInput = 2;
constexpr const char* kAssetDir = "/assets";
constexpr const char* kPrefsPath = "/prefs/prefs.json";
// The collector a build sends to when the address names none (cmake
// -DCLEARLOT_WEB_ANALYTICS_URL=https://...); empty: nothing leaves the page.
#ifndef CLEARLOT_WEB_ANALYTICS_URL
#define CLEARLOT_WEB_ANALYTICS_URL ""
#endif

EM_JS(char*, JsStartError, (), {
    var e = Module.clearlotWeb.startError;
    return e ? Module.clearlotWeb.newString(e) : 0;
});
EM_JS(void, JsFail, (const char* line, int status), { Module.clearlotWeb.fail(UTF8ToString(line), status); });
EM_JS(void, JsStarted, (), { Module.clearlotWeb.started(); });
EM_JS(int, JsStepsPerFrame, (), { return Module.clearlotWeb.stepsPerFrame; });
// ?taps= as the address gave it.
EM_JS(char*, JsTapsName, (), {
    var n = Module.clearlotWeb.tapsName;
    return n === null || n === undefined ? 0 : Module.clearlotWeb.newString(n);
});

// What the page keeps for the whole visit: the frame callback outlives main.
struct Game {
    CommandLine options;
    std::vector<ScriptedTap> taps;
    // Made in steps before the renderers need it, then handed to them whole.
    render::FontAtlas atlas;
    std::vector<std::uint8_t> bakedAtlas;
    web::ConsoleLogSink log;
    web::PageEventSink events;
    FileAssetSource assets{kAssetDir};
    web::IdbPrefsBackend prefs{kPrefsPath};
    // Beside the preferences in the IndexedDB-backed folder, so that a visit
    // without network keeps its records for the next one.
    std::unique_ptr<QueuedAnalytics> analytics;
    std::unique_ptr<web::FetchUploader> uploader;
    std::unique_ptr<web::WebFrontEnd> frontEnd;
    // Before the runner: the engine's teardown may still drop ad calls in flight.
    std::unique_ptr<HouseAds> houseAds;
    std::unique_ptr<FixedStepRunner> runner;
};
Game* game = nullptr;

// The options the page's address stands for, as the command line's lines name them.
std::string InPageTerms(const std::string& line) {
    static constexpr std::pair<const char*, const char*> kParameters[] = {
        {"--seed ", "?seed="}, {"--scene ", "?scene="}, {"--until ", "?until="}, {"--analytics-url ", "?analytics="}};
    for (auto [option, parameter] : kParameters)
        if (line.rfind(option, 0) == 0) return parameter + line.substr(std::strlen(option));
    return line;
}

int Fail(const std::string& line, int status = kBadInput) {
    JsFail(("clearlot: " + InPageTerms(line)).c_str(), status);
    return status;
}

std::vector<unsigned char> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The start's later steps, each a browser task of its own.
void BakeAtlas(void*);
void OpenRenderers(void*);
void StartGame(void*);

void NextTask(void (*step)(void*)) { emscripten_set_timeout(step, 0, nullptr); }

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
        if (!taps.ok()) {
            // The file's place in the page's folder means nothing to whoever wrote the address.
            std::string error = taps.error;
            if (char* name = JsTapsName()) {
                if (error.rfind(*options.tapsPath, 0) == 0)
                    error = "?taps=" + std::string(name) + error.substr(options.tapsPath->size());
                std::free(name);
            }
            return Fail(error);
        }
    }

    std::string analyticsUrl = options.analyticsUrl ? *options.analyticsUrl : CLEARLOT_WEB_ANALYTICS_URL;
    if (!options.analyticsUrl && !analyticsUrl.empty()) {
        if (std::string why = CheckAnalyticsEndpoint(analyticsUrl); !why.empty())
            return Fail("the built-in analytics address " + analyticsUrl + ": " + why);
    }

    game = new Game;
    game->options = options;
    game->taps = std::move(taps.taps);
    AnalyticsServiceSetup analyticsSetup;
    analyticsSetup.queuePath = AnalyticsQueuePathFor(kPrefsPath);
    analyticsSetup.propertiesPath = AnalyticsPropertiesPathFor(kPrefsPath);
    analyticsSetup.appVersion = CLEARLOT_VERSION;
    analyticsSetup.log = &game->log;
    game->analytics = std::make_unique<QueuedAnalytics>(analyticsSetup);
    if (!analyticsUrl.empty())
        game->uploader = std::make_unique<web::FetchUploader>(*game->analytics, analyticsUrl, AnalyticsUploadPolicy{},
                                                              &game->log, &web::PersistFolder);
    // A font that cannot be read is told by the renderers' own start below.
    if (game->atlas.BeginBuild(ReadFile(std::string(kAssetDir) + "/fonts/DejaVuSans.ttf"),
                               ReadFile(std::string(kAssetDir) + "/fonts/DejaVuSans-Bold.ttf"), nullptr))
        NextTask(BakeAtlas);
    else
        NextTask(OpenRenderers);
    return 0;
}

namespace {

// About 4 ms of a desktop's time per piece: a phone's task stays short.
void BakeAtlas(void*) {
    constexpr std::size_t kGlyphsPerTask = 16;
    if (!game->atlas.BakeSome(kGlyphsPerTask)) {
        NextTask(BakeAtlas);
        return;
    }
    game->atlas.FinishBuild();
    game->bakedAtlas = game->atlas.Serialize();
    NextTask(OpenRenderers);
}

// The renderers' steps, in order: the context, the world's shaders, the
// text's shaders and atlas; a failure ends the start with its line.
void OpenRenderers(void*) {
    static int step = 0;
    std::string error;
    bool ok = true;
    switch (step++) {
    case 0:
        game->frontEnd = web::WebFrontEnd::Open("#canvas", kAssetDir, &error);
        ok = game->frontEnd != nullptr;
        break;
    case 1:
        ok = game->frontEnd->LoadWorld(&error);
        break;
    default:
        ok = game->frontEnd->LoadUi(game->bakedAtlas.empty() ? nullptr : &game->bakedAtlas, &error);
        game->bakedAtlas = {};
        if (ok) {
            NextTask(StartGame);
            return;
        }
    }
    if (!ok) {
        Fail(error, 4);
        return;
    }
    NextTask(OpenRenderers);
}

void StartGame(void*) {
    const CommandLine& options = game->options;
    game->houseAds = std::make_unique<HouseAds>(*AdProfileNamed(options.adsProfile));
    game->runner = std::make_unique<FixedStepRunner>(options.seed);
    FixedStepRunner& runner = *game->runner;
    Engine& engine = runner.engine();
    engine.services().analytics = game->analytics.get();
    engine.log().SetSink(&game->log);
    engine.log().SetMinimumLevel(LogLevel::Info);
    runner.SetTaps(std::move(game->taps));
    game->frontEnd->Attach(runner, options.events ? &game->events : nullptr);
    // The same house networks as the native program, over the browser's device.
    game->houseAds->Install(engine, *engine.services().device, options.offline);

    std::string error;
    if (!runner.Start(game->assets, &game->prefs, options.scene, &error)) {
        if (!game->assets.lastError().empty() && error.find("not found") != std::string::npos)
            Fail(game->assets.lastError());
        else
            Fail(error);
        return;
    }
    game->frontEnd->SetStepsPerFrame(JsStepsPerFrame());
    // Records reach IndexedDB in the frame they were queued in.
    game->frontEnd->SetAfterFrame([] {
        static std::size_t lastQueued = 0;
        static std::uint64_t lastDropped = 0;
        std::size_t queued = game->analytics->queuedRecords();
        std::uint64_t dropped = game->analytics->droppedRecords();
        if (queued == lastQueued && dropped == lastDropped) return;
        lastQueued = queued, lastDropped = dropped;
        web::PersistFolder();
    });
    game->frontEnd->SetOnBackground([] {
        if (game->uploader) game->uploader->SendSoon();
    });
    game->frontEnd->Start(options);
    JsStarted();
}

}  // namespace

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

// pagehide (0) and pageshow (1).
EMSCRIPTEN_KEEPALIVE void clearlot_page_shown(int shown) {
    if (game && game->frontEnd) game->frontEnd->SetPageShown(shown != 0);
}

// What the engine's app-state notifier last reported: 1 in the foreground, 0 in the background.
EMSCRIPTEN_KEEPALIVE int clearlot_foreground() {
    return game && game->frontEnd && game->frontEnd->appState() == AppState::Foreground ? 1 : 0;
}

// x, y, width and height of a UI object's rect into `out`; 0 when it has
// none, 1 when it is hidden, 2 when it is shown.
EMSCRIPTEN_KEEPALIVE int clearlot_ui_rect(const char* path, float* out) {
    if (!game || !game->frontEnd || !path || !out) return 0;
    bool shown = false;
    if (!game->frontEnd->UiRect(path, out, &shown)) return 0;
    return shown ? 2 : 1;
}

// The answer to an analytics post (see FetchUploader).
EMSCRIPTEN_KEEPALIVE void clearlot_analytics_answered(int id, int ok, const char* why) {
    if (game && game->uploader) game->uploader->Answered(id, ok != 0, why ? why : "");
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
