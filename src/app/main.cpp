// The game's entry point: reads the command line, picks the front end (the
// window by default, --headless for a virtual clock), and steps the game
// through the one fixed-step runner. Events go as JSON lines to stdout, the
// developer log to stderr.
//
// Start-up problems (arguments, taps file, build list, scene file) end the
// run with one line on stderr and exit status 2, before anything is written
// to the preference file.
#include <dlfcn.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include "app/WindowModule.h"
#include "engine/EventLog.h"
#include "engine/Log.h"
#include "engine/Prefs.h"
#include "engine/SceneImage.h"
#include "engine/Services.h"
#include "frontends/common/ClipLengths.h"
#include "frontends/common/CommandLine.h"
#include "frontends/common/DataPaths.h"
#include "frontends/common/FileAssetSource.h"
#include "frontends/common/FilePrefsBackend.h"
#include "frontends/common/HouseAds.h"
#include "frontends/common/OtlpLogs.h"
#include "frontends/common/PrefsPath.h"
#include "frontends/common/QueuedAnalytics.h"
#include "frontends/common/StdSinks.h"
#include "frontends/common/TapScript.h"
#include "frontends/common/UserPaths.h"
#include "frontends/headless/HeadlessFrontEnd.h"
#include "game/FixedStepRunner.h"

namespace {

constexpr int kBadInput = 2;
constexpr int kNoWindow = 4;

// Names from files and arguments reach these lines; escaped, none can start a line of its own.
int Fail(const std::string& line) {
    std::fprintf(stderr, "clearlot: %s\n", clearlot::MessageLine(line, false).c_str());
    return kBadInput;
}

std::string AssetDir(const clearlot::CommandLine& options) {
    if (options.assetDir) return *options.assetDir;
    if (const char* env = std::getenv("CLEARLOT_ASSETS"); env && env[0] != '\0') return env;
    return clearlot::InstalledOrBuildData().assets;
}

// Mixed from the device's entropy and the clock, so two launches in the same
// second still differ.
std::uint64_t FreshSeed() {
    std::random_device device;
    std::uint64_t s = (static_cast<std::uint64_t>(device()) << 32) ^ device();
    s ^=
        static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) * 0x9E3779B97F4A7C15ull;
    return s;
}

#ifdef CLEARLOT_WINDOW_PROGRAM
// This program is linked statically, so nothing can load the window's shared
// libraries into it: a window run goes on in the window program beside it,
// which is this same entry point linked against them. Returns only when that
// program cannot be started.
int HandOverToTheWindowProgram(char** argv) {
    std::filesystem::path program = clearlot::HelperProgram(CLEARLOT_WINDOW_PROGRAM);
    ::execv(program.c_str(), argv);
    std::fprintf(stderr, "clearlot: the window program cannot be started: %s: %s\n", program.c_str(),
                 std::strerror(errno));
    return kNoWindow;
}
#else
// The window module beside this program, loaded on demand: a headless run
// never brings in SDL, GL or the sound libraries.
std::unique_ptr<clearlot::WindowSession> OpenWindow(const clearlot::CommandLine& options, const std::string& assetDir,
                                                    std::string* error) {
    std::filesystem::path module = clearlot::HelperProgram(clearlot::kWindowModuleFile);
    void* library = dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        const char* why = dlerror();
        *error = "the window module cannot be loaded: " + std::string(why ? why : module.string());
        return nullptr;
    }
    auto open = reinterpret_cast<clearlot::OpenWindowFunction>(dlsym(library, clearlot::kOpenWindowSymbol));
    if (!open) {
        *error = module.string() + ": no window entry in the module";
        return nullptr;
    }
    // The module stays loaded for the life of the process: its code runs until exit.
    return std::unique_ptr<clearlot::WindowSession>(open(options, assetDir, error));
}
#endif

// What a run needs from the command line and the files it names.
struct StartUp {
    clearlot::TapScriptResult taps;
    std::string assetDir, prefsPath;
    std::string analyticsUrl;  // only the window uploads; empty, nothing leaves the machine
};

// Checks the command line against the files it names, before anything
// starts: the one line saying what is wrong, or "" with `start` filled in.
std::string CheckStartUp(const clearlot::CommandLine& options, StartUp& start) {
    using namespace clearlot;
    if (options.tapsPath) {
        start.taps = ReadTapScript(*options.tapsPath);
        if (!start.taps.ok()) return start.taps.error;
    }

    start.assetDir = AssetDir(options);
    std::error_code ec;
    if (!std::filesystem::is_directory(start.assetDir, ec)) return "assets " + start.assetDir + ": no such folder";

    std::string& prefsPath = start.prefsPath;
    prefsPath = options.prefsPath ? *options.prefsPath : DefaultPrefsPath();
    if (prefsPath.empty()) return "no place for the preference file: set HOME or pass --prefs FILE";
    if (std::string bad =
            CheckPrefsPath(prefsPath, options.prefsPath ? "--prefs " + prefsPath : "preference file " + prefsPath);
        !bad.empty())
        return bad;
    if (options.headless && !options.FirstWindowOption().empty())
        return options.FirstWindowOption() + ": only for the window; drop --headless";
    if (!options.headless && (options.autoplay || options.checkInvariants))
        return std::string(options.autoplay ? "--autoplay" : "--check-invariants") +
               ": only for a headless run; add --headless";

    if (!options.headless) {
        if (options.analyticsUrl) {
            start.analyticsUrl = *options.analyticsUrl;
        } else if (const char* env = std::getenv("CLEARLOT_ANALYTICS_URL"); env && env[0] != '\0') {
            if (std::string why = CheckAnalyticsEndpoint(env); !why.empty())
                return std::string("CLEARLOT_ANALYTICS_URL ") + env + ": " + why;
            start.analyticsUrl = env;
        }
    }
    return "";
}

// The analytics queue and its properties beside the preference file.
clearlot::AnalyticsServiceSetup AnalyticsSetupFor(const std::string& prefsPath, clearlot::ILogSink& log) {
    clearlot::AnalyticsServiceSetup setup;
    setup.queuePath = clearlot::AnalyticsQueuePathFor(prefsPath);
    setup.propertiesPath = clearlot::AnalyticsPropertiesPathFor(prefsPath);
    setup.appVersion = CLEARLOT_VERSION;
    setup.log = &log;
    return setup;
}

// The seed: the command line's; else the one a recording was played with;
// else, in the window, a fresh one per launch (so each launch plays a new
// game); headless keeps the fixed default.
std::uint64_t SeedFor(const clearlot::CommandLine& options, const clearlot::TapScriptResult& taps, bool window) {
    if (!options.seedGiven && taps.seed) return *taps.seed;
    if (!options.seedGiven && window) return FreshSeed();
    return options.seed;
}

// The line a failed start ends with.
std::string StartFailure(std::string error, const clearlot::FileAssetSource& assets, const std::string& assetDir) {
    // The engine only knows that a file did not arrive; the asset source knows why.
    if (!assets.lastError().empty() && error.find("not found") != std::string::npos) return assets.lastError();
    // Name the build list by where it is, so a wrong --assets is plain to see.
    if (error.compare(0, 11, "build.json:") == 0) error = (std::filesystem::path(assetDir) / error).string();
    return error;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace clearlot;

    ParseResult parsed = ParseArgs(argc, argv);
    if (!parsed.ok()) return Fail(parsed.error);
    const CommandLine& options = parsed.options;
    if (options.help) {
        std::fputs(HelpText("clearlot").c_str(), stdout);
        return 0;
    }
#ifdef CLEARLOT_WINDOW_PROGRAM
    if (!options.headless) return HandOverToTheWindowProgram(argv);
#endif

    StartUp start;
    if (std::string bad = CheckStartUp(options, start); !bad.empty()) return Fail(bad);
    TapScriptResult& taps = start.taps;
    const std::string& assetDir = start.assetDir;
    const std::string& prefsPath = start.prefsPath;
    const std::string& analyticsUrl = start.analyticsUrl;

    // Before the window, whose upload thread reads it: the service outlives that thread.
    StdLogSink analyticsLog;
    QueuedAnalytics analytics(AnalyticsSetupFor(prefsPath, analyticsLog));

    // The window comes first: without a display nothing else should start.
    std::unique_ptr<WindowSession> window;
#ifndef CLEARLOT_WINDOW_PROGRAM
    if (!options.headless) {
        std::string windowError;
        window = OpenWindow(options, assetDir, &windowError);
        if (!window) {
            std::fprintf(stderr, "clearlot: %s\n", MessageLine(windowError, false).c_str());
            return kNoWindow;
        }
    }
#endif
    if (window && !analyticsUrl.empty()) window->StartAnalyticsUpload(analytics, analyticsUrl, &analyticsLog);

    // Declared before the runner: the engine's teardown still logs and stores.
    StdLogSink logSink;
    StdoutEventSink eventSink;
    FileAssetSource assets(assetDir);
    // The scenes baked at build time; each is used only while it matches the assets read now.
    FileAssetSource sceneImages(InstalledOrBuildData().sceneImages);
    FilePrefsBackend prefs(prefsPath);

    std::unique_ptr<headless::HeadlessFrontEnd> headlessRun;
    if (!window)
        headlessRun = std::make_unique<headless::HeadlessFrontEnd>(
            MutedAudio::Reading(SoundFolder(assetDir, InstalledOrBuildData().sounds)));

    // Outlives the runner: the engine's teardown may still drop calls in flight.
    HouseAds houseAds(*AdProfileNamed(options.adsProfile));

    const std::uint64_t seed = SeedFor(options, taps, window != nullptr);
    auto runnerOwned = std::make_unique<FixedStepRunner>(seed);
    FixedStepRunner& runner = *runnerOwned;
    Engine& engine = runner.engine();
    if (headlessRun) headlessRun->Attach(runner);
    engine.services().analytics = &analytics;
    engine.sceneImages = [&sceneImages](const std::string& label) {
        return sceneImages.ReadText(SceneImage::FileName(label));
    };
    engine.log().SetSink(&logSink);
    engine.log().SetMinimumLevel(LogLevel::Info);
    if (options.events) engine.events().SetSink(&eventSink);
    runner.SetTaps(std::move(taps.taps));
    if (window) window->Attach(runner, options.events ? &eventSink : nullptr);
    // Over the device the front end installed: --offline and the "offline" profile cut the network.
    houseAds.Install(engine, *engine.services().device, options.offline);

    std::string error;
    if (!runner.Start(assets, &prefs, options.scene, &error)) return Fail(StartFailure(error, assets, assetDir));

    CommandLine played = options;
    played.seed = seed;
    int status = window ? window->Run(played) : headlessRun->Run(runner, played);
    if (window) window->Detach();
    // The last records reach the queue, not the collector: a transfer on its way is abandoned.
    if (window) window->StopAnalyticsUpload();
    if (runner.pendingTapCount() > 0)
        engine.log().Warning(std::to_string(runner.pendingTapCount()) + " scripted taps come after --until " +
                             std::to_string(options.untilSeconds) + " s and were not delivered");
    engine.prefs().Save();
#ifndef CLEARLOT_SANITIZE
    // A headless world is left to the end of the process instead of being
    // freed piece by piece: its teardown hooks only stop (silent) voices and
    // drop subscriptions, and store, log or send nothing. Sanitizer builds
    // tear it down, so that their leak check still sees every object.
    if (!window) (void)runnerOwned.release();
#endif
    return status;
}
