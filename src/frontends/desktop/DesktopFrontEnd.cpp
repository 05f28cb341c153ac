/*
 * Plays the game in an SDL window, or draws one frame of it into a PNG. Open chooses the video
 * driver, makes the GL context, loads palette, fonts and renderers and opens the sound; Attach
 * plugs the services and the tap recorder into a runner's engine; Run then either takes the
 * screenshot or loops over events, fixed steps and drawing; Detach takes the recorder out again.
 * Attach must come before Run, which reaches the engine through the runner pointer set there. All
 * of them work on one State, whose destructor takes GL and SDL down in order.
 */
#include "frontends/desktop/DesktopFrontEnd.h"

#include "frontends/common/CappedFile.h"

#include <SDL.h>
#include "render/Gl.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

#include <stb_image_write.h>

#include "engine/Engine.h"
#include "engine/EventLog.h"
#include "engine/Log.h"
#include "engine/Prefs.h"
#include "engine/Services.h"
#include "game/FixedStepRunner.h"
#include "frontends/common/DataPaths.h"
#include "frontends/common/AppStateNotifier.h"
#include "frontends/desktop/EventRouter.h"
#include "render/Palette.h"
#include "frontends/desktop/SdlServices.h"
#include "frontends/common/TapRecorder.h"
#include "render/UiRenderer.h"
#include "render/WorldRenderer.h"

namespace clearlot::desktop {

using render::FrameCounters;
using render::Palette;
using render::UiRenderer;
using render::WorldRenderer;

namespace {

// Kept as 0 or 1 in the engine's preferences; a missing entry reads as 1, so the aid starts
// switched on.
constexpr const char* kColorAidKey = "ColorAid";

// Unset and empty look the same to the caller, so Open treats `DISPLAY=` like no DISPLAY. The null
// check matters: a std::string cannot be made from a null pointer.
std::string Getenv(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

std::vector<unsigned char> ReadBytes(const std::filesystem::path& path) {
    // In one read, a regular file within its cap only: the fonts are large
    // enough that going byte by byte shows in the start-up.
    CappedRead file = ReadCappedFile(path.string(), file_caps::kBinary);
    // A failed read comes back as an empty vector, with no message; whoever is handed the bytes
    // has to deal with empty input.
    if (!file.bytes) return {};
    return {file.bytes->begin(), file.bytes->end()};
}

// A file of the asset folder, else of the built-in one (a test's asset folder
// may hold only scenes).
std::filesystem::path AssetFile(const std::string& assetDir, const std::string& rel) {
    // With an error_code the check does not throw: a path that cannot be examined counts as absent
    // and the built-in folder is used. That second path is returned unchecked.
    std::error_code ec;
    std::filesystem::path p = std::filesystem::path(assetDir) / rel;
    if (std::filesystem::is_regular_file(p, ec)) return p;
    return std::filesystem::path(InstalledOrBuildData().assets) / rel;
}

// Takes a copy, because sorting reorders it. An even count averages the middle two: {1, 2, 4, 10}
// gives 3. Empty input gives 0, so the stats can be printed without any samples.
double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    std::size_t n = v.size();
    return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

// An off-screen target with multisampling, resolved into plain pixels for reading.
// A phone's shape, as tall as the screen comfortably allows.
void PhoneShape(bool offscreen, int& width, int& height) {
    width = 720, height = 1280;
    SDL_Rect usable;
    // The limit and the margin meet: 1340 usable points less 60 is the full 1280. With 1000 usable
    // the window is 940 high and 528 wide (940 * 9 / 16, rounded down); under 700 the height stays
    // at 640 and the width at 360.
    if (!offscreen && SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.h > 0 && usable.h < 1340) {
        height = std::max(640, usable.h - 60);
        width = height * 9 / 16;
    }
}

// Two framebuffers: a multisampled one with colour and depth that the frame is drawn into, and a
// plain one that takes the resolved colour, as glReadPixels cannot read multisampled storage. The
// GL context must be current for the object's whole life, its destructor included.
struct OffscreenTarget {
    GLuint msFbo = 0, msColor = 0, msDepth = 0, fbo = 0, color = 0;
    int width = 0, height = 0;

    bool Create(int w, int h, int samples) {
        width = w, height = h;
        glGenFramebuffers(1, &msFbo);
        glBindFramebuffer(GL_FRAMEBUFFER, msFbo);
        glGenRenderbuffers(1, &msColor);
        glBindRenderbuffer(GL_RENDERBUFFER, msColor);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, w, h);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, msColor);
        glGenRenderbuffers(1, &msDepth);
        glBindRenderbuffer(GL_RENDERBUFFER, msDepth);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH_COMPONENT24, w, h);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, msDepth);
        // glCheckFramebufferStatus looks at the bound framebuffer, so each one is checked while it
        // is still bound, this one before `fbo` replaces it.
        bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        glGenFramebuffers(1, &fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glGenRenderbuffers(1, &color);
        glBindRenderbuffer(GL_RENDERBUFFER, color);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, w, h);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color);
        ok = ok && glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        // The multisampled framebuffer is left bound on purpose: DrawFrame draws into whatever is
        // bound, and Run calls it straight after Create.
        glBindFramebuffer(GL_FRAMEBUFFER, msFbo);
        return ok;
    }
    std::vector<unsigned char> Resolve() {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, msFbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fbo);
        // This blit averages the samples into plain pixels. A multisample resolve needs source and
        // destination rectangles of the same size, so no scaling can be done here.
        glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
        glFinish();
        std::vector<unsigned char> pixels(static_cast<std::size_t>(width) * height * 4);
        // Rows are packed without padding, which the width * height * 4 bytes of `pixels` count
        // on.
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        return pixels;
    }
    ~OffscreenTarget() {
        GLuint rbs[3] = {msColor, msDepth, color};
        GLuint fbs[2] = {msFbo, fbo};
        // Zero means Create never ran and there is nothing to free. Names still 0 after a partial
        // Create are ignored by the glDelete calls.
        if (msFbo) {
            glDeleteRenderbuffers(3, rbs);
            glDeleteFramebuffers(2, fbs);
        }
    }
};

}  // namespace

// Everything the front end owns, from the window to the figures for the stats. It is filled in two
// stages: Open sets up the window, looks and sound, Attach adds the runner and the recorder.
struct DesktopFrontEnd::State {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    bool es = false;
    bool vsync = false;
    bool offscreen = false;
    std::string assetDir;

    Palette palette;
    // Held by pointer so that the destructor can free both renderers ahead of the GL context;
    // plain members would only go after its body, when the context is gone.
    std::unique_ptr<WorldRenderer> world = std::make_unique<WorldRenderer>();
    std::unique_ptr<UiRenderer> ui = std::make_unique<UiRenderer>();
    EventRouter router;

    SdlAudio audio;
    SdlHaptics haptics;
    SdlDevice device;
    AppStateNotifier appState;
    // What opening the sound had to say, kept until Attach has an engine log to write it to.
    std::string audioNote;

    // Not owned. Null until Attach, and it has to outlive every later use of engine().
    FixedStepRunner* runner = nullptr;
    std::unique_ptr<TapRecorder> recorder;

    // Figures for --stats and --fps.
    std::int64_t frames = 0;
    int drawCallsMax = 0;
    std::vector<double> drawCpuMs;    // the whole frame's drawing, GL calls included
    std::vector<double> gatherCpuMs;  // the drawing code's own part of it
    // Wall time from one loop pass to the next; stays empty in a screenshot run.
    std::vector<double> frameSeconds;
    double fpsShown = 0;
    double fpsWindowStart = 0;
    int fpsWindowFrames = 0;

    // The front end ends with the process (the module is never unloaded), so
    // the sound device can be left running silent for the exit to take down.
    ~State() {
        audio.SilenceForExit();
        // The renderers' GL objects go while the context is still current.
        world.reset();
        ui.reset();
        if (context) SDL_GL_DeleteContext(context);
        if (window) SDL_DestroyWindow(window);
        // SDL_Quit would also close the sound device. When that is left for the exit, the mask of
        // running subsystems is taken without its audio bit and only those are shut down.
        if (audio.leftForExit()) SDL_QuitSubSystem(SDL_WasInit(SDL_INIT_EVERYTHING) & ~SDL_INIT_AUDIO);
        else SDL_Quit();
    }

    // Follows the runner pointer unchecked, so it may be called only after Attach.
    Engine& engine() { return runner->engine(); }

    // The window and its GL context: GL 3.3 core first, GLES 3.0 where that is
    // what the machine has. False when neither opens, with `line` saying why
    // (empty when SDL's own error does).
    bool OpenContext(int width, int height, Uint32 flags, std::string& line) {
        // A context without multisampling comes first: a software rasteriser
        // pays four times over for it, and making a context there costs more
        // than the rest of the start, so only a hardware renderer is asked
        // again for a multisampled one. Screenshots draw off-screen with their
        // own multisampled target either way.
        auto tryOpen = [&](bool es, int samples) {
            // Attributes outlive a window in SDL, so each try clears those of the one before. A
            // failed try leaves both `window` and `context` null, ready for the next.
            SDL_GL_ResetAttributes();
            SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK,
                                es ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
            SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
            SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, es ? 0 : 3);
            SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
            SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
            SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, samples > 0 ? 1 : 0);
            SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, samples);
            window = SDL_CreateWindow("clearlot", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, flags);
            if (!window) return false;
            context = SDL_GL_CreateContext(window);
            // A context whose GL functions cannot be loaded counts as a failed try; the reason
            // stays in `line`.
            if (context && !render::LoadGl(SDL_GL_GetProcAddress, &line)) {
                SDL_GL_DeleteContext(context);
                context = nullptr;
            }
            if (context) return true;
            // The window goes as well, since the attributes took effect when it was created;
            // another try needs a new one.
            SDL_DestroyWindow(window);
            window = nullptr;
            return false;
        };
        auto drop = [&] {
            SDL_GL_DeleteContext(context);
            context = nullptr;
            SDL_DestroyWindow(window);
            window = nullptr;
        };
        // Desktop GL is tried before GLES, and the first context that holds ends the loop.
        for (bool es : {false, true}) {
            if (!tryOpen(es, 0)) continue;
            // glGetString may return null; that becomes an empty name, which counts as hardware.
            const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
            std::string name = renderer ? renderer : "";
            bool software = name.find("llvmpipe") != std::string::npos || name.find("softpipe") != std::string::npos ||
                            name.find("SwiftShader") != std::string::npos;
            if (!software) {
                // The sample count is fixed at creation, so the plain window and context are
                // dropped and made anew with 4 samples. If neither that nor a second plain one
                // opens, the loop moves on to GLES.
                drop();
                // Where a multisampled context cannot be had, the plain one will do.
                if (!tryOpen(es, 4) && !tryOpen(es, 0)) continue;
            }
            // The loop variable hides the member, hence `this->`. Both renderers are told this
            // value in LoadLooks.
            this->es = es;
            break;
        }
        if (!context) return false;
        SDL_GL_MakeCurrent(window, context);
        // An interval of -1 asks for adaptive sync, which not every driver offers; then plain sync
        // is tried. If both are refused, Run paces the frames by sleeping.
        vsync = SDL_GL_SetSwapInterval(-1) == 0 || SDL_GL_SetSwapInterval(1) == 0;
        if (offscreen) vsync = false;  // swapping does not wait off-screen
        return true;
    }

    // The palette, the fonts and both renderers' GL objects; false with
    // `line` saying why.
    bool LoadLooks(const std::string& assetDir, std::string& line) {
        // The palette is read first because both renderers' Init calls take it. A file that could
        // not be read arrives here as empty text.
        if (!palette.LoadText(
                [&] {
                    auto b = ReadBytes(AssetFile(assetDir, "palette.json"));
                    return std::string(b.begin(), b.end());
                }(),
                "palette.json", &line))
            return false;
        auto regular = ReadBytes(AssetFile(assetDir, "fonts/DejaVuSans.ttf"));
        auto bold = ReadBytes(AssetFile(assetDir, "fonts/DejaVuSans-Bold.ttf"));
        if (!world->Init(es, palette, &line)) return false;
        // The text atlas this build baked from its fonts; other fonts are baked here.
        auto baked = ReadBytes(InstalledOrBuildData().fontAtlas);
        if (!ui->Init(es, palette, regular, bold, &line, &baked)) {
            line = "fonts: " + line;
            return false;
        }
        return true;
    }

    // Before Attach there are no preferences to ask, so the answer is the same as the default of
    // 1.
    bool colorAid() { return runner ? engine().prefs().GetInt(kColorAidKey, 1) != 0 : true; }

    // One frame of drawing into whatever framebuffer is bound.
    FrameCounters DrawFrame(int pixelW, int pixelH, bool showFps, double* cpuMs) {
        auto start = std::chrono::steady_clock::now();
        Engine& e = engine();
        int winW = 0, winH = 0;
        SDL_GetWindowSize(window, &winW, &winH);
        // Framebuffer pixels per window point: a 1440 pixel wide drawable in a 720 point window
        // gives 2. A window without width falls back to 1 instead of dividing by zero.
        float ppp = winW > 0 ? static_cast<float>(pixelW) / static_cast<float>(winW) : 1.0f;
        FrameCounters counters;
        glViewport(0, 0, pixelW, pixelH);
        glClearColor(0.8f, 0.9f, 0.96f, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        // Our own work first (walking the scene, laying out the UI), then the GL calls.
        ui->BeginFrame(pixelW, pixelH, ppp);
        world->Gather(e, pixelW, pixelH, colorAid());
        ui->GatherScene(e, router.pointer());
        if (showFps) {
            char buf[32];
            std::snprintf(buf, sizeof buf, "FPS: %.1f", fpsShown);
            // Added during gathering, before the time is taken, so the label goes out with the
            // rest of the UI in ui->Draw.
            ui->Label(buf, 8, 8, 15, {1, 1, 1, 1});
        }
        auto gathered = std::chrono::steady_clock::now();
        // A UI that hides the whole picture spares the sky and the world. The question can only be
        // asked after GatherScene, and the UI is drawn last so that it lies on top.
        if (!ui->CoversAll()) {
            ui->DrawSky(counters);
            world->Draw(counters);
        }
        ui->Draw(counters);
        // GL calls may return before the GPU has done the work, so this measures the time spent
        // issuing them, not the rendering itself.
        auto end = std::chrono::steady_clock::now();
        // The gathering time is recorded here, while the total is handed out through `cpuMs` for
        // the caller to record.
        gatherCpuMs.push_back(std::chrono::duration<double, std::milli>(gathered - start).count());
        if (cpuMs) *cpuMs = std::chrono::duration<double, std::milli>(end - start).count();
        return counters;
    }

    void SyncScreenSize() {
        int w = 0, h = 0;
        SDL_GetWindowSize(window, &w, &h);
        // Only a real change is passed on, and a zero size leaves the engine with its last one.
        // These are window points, the space of mouse events, not framebuffer pixels.
        if (w > 0 && h > 0 && (w != engine().screenWidth() || h != engine().screenHeight()))
            engine().SetScreenSize(w, h);
    }

    void PrintStats() {
        // One line of JSON on stderr. fps_median is the inverse of the median frame time, so 0.02
        // s gives 50; without frame times it is 0, and the 1e-9 floor keeps a zero median from
        // dividing by zero.
        std::fprintf(stderr,
                     "{\"frames\":%lld,\"draw_calls_max\":%d,\"draw_cpu_ms_median\":%.4f,\"fps_median\":%.2f,"
                     "\"gather_cpu_ms_median\":%.4f,"
                     "\"steps\":%lld,\"haptic_pulses\":%d,\"haptic_last_ms\":%d,\"sound_device\":%s,\"clips\":%zu,"
                     "\"gl\":\"%s\"}\n",
                     static_cast<long long>(frames), drawCallsMax, Median(drawCpuMs),
                     frameSeconds.empty() ? 0.0 : 1.0 / std::max(1e-9, Median(frameSeconds)), Median(gatherCpuMs),
                     static_cast<long long>(engine().clock().frameCount), haptics.pulses(), haptics.lastPulseMs(),
                     audio.deviceOpen() ? "true" : "false", audio.clipCount(), es ? "gles3" : "gl33");
    }
};

DesktopFrontEnd::DesktopFrontEnd(std::unique_ptr<State> state) : s_(std::move(state)) {}
// Defaulted here and not in the header, because unique_ptr needs the complete State to delete it.
DesktopFrontEnd::~DesktopFrontEnd() = default;

std::unique_ptr<DesktopFrontEnd> DesktopFrontEnd::Open(const CommandLine& options, const std::string& assetDir,
                                                       std::string* error) {
    auto fail = [&](const std::string& line) {
        if (error) *error = line;
        return nullptr;
    };
    std::string driver = Getenv("SDL_VIDEODRIVER");
    // Asking for a screenshot counts as asking for off-screen drawing, so neither of the refusals
    // below applies to it.
    bool offscreenAsked = driver == "offscreen" || options.screenshotPath.has_value();
    bool display = !Getenv("DISPLAY").empty() || !Getenv("WAYLAND_DISPLAY").empty();
    // A driver named in SDL_VIDEODRIVER passes this check even without a display variable; SDL
    // itself then decides whether it works.
    if (!display && !offscreenAsked && driver.empty())
        return fail(
            "no display to open a window on (DISPLAY and WAYLAND_DISPLAY are unset); "
            "run with --headless, or set SDL_VIDEODRIVER=offscreen to draw off-screen");
    // A screenshot needs no screen: with no display it draws off-screen.
    if (options.screenshotPath && !display && driver.empty()) SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    SDL_SetHint(SDL_HINT_APP_NAME, "clearlot");
    // SDL otherwise asks X11 window managers to suspend the compositor for its windows; "0" leaves
    // it running.
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");

    // Made before SDL_Init, so that each failing return below runs ~State, which frees whatever
    // has been opened so far and shuts SDL down.
    auto s = std::make_unique<State>();
    s->assetDir = assetDir;
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0)
        return fail(std::string("cannot open a window: ") + SDL_GetError() + "; run with --headless");
    std::string current = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
    s->offscreen = current == "offscreen";
    // A display variable can be set while no display answers. If SDL then settles on its
    // off-screen driver, the game would run unseen, so this is refused unless it was asked for.
    if (s->offscreen && !offscreenAsked)
        return fail(
            "no display to open a window on (SDL fell back to off-screen drawing); run with --headless, "
            "or set SDL_VIDEODRIVER=offscreen to draw off-screen on purpose");

    int width = options.width, height = options.height;
    // A width of 0 stands for no chosen size; the height is then replaced too.
    if (width == 0) PhoneShape(s->offscreen, width, height);
    // With high DPI allowed, the drawable can have more pixels than the window has points, which
    // is why the two sizes are queried separately when drawing.
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (options.screenshotPath) flags |= SDL_WINDOW_HIDDEN;

    std::string line;
    if (!s->OpenContext(width, height, flags, line))
        return fail("no OpenGL 3.3 or GLES 3 context: " + (line.empty() ? std::string(SDL_GetError()) : line));

    // An earlier try may have left its reason here although a later one succeeded; it must not
    // turn up in the next error.
    line.clear();
    if (!s->LoadLooks(assetDir, line)) return fail(line);

    // Sound cannot fail the start: whatever Open reports is only kept as a note for the log.
    s->audioNote = s->audio.Open(SoundFolder(assetDir, InstalledOrBuildData().sounds));
    // The constructor is private, out of reach for make_unique.
    return std::unique_ptr<DesktopFrontEnd>(new DesktopFrontEnd(std::move(s)));
}

void DesktopFrontEnd::Attach(FixedStepRunner& runner, IEventSink* events) {
    s_->runner = &runner;
    Engine& e = runner.engine();
    // The engine is given addresses inside State, so this object has to stay alive for as long as
    // the engine uses its services.
    e.services().audio = &s_->audio;
    e.services().haptics = &s_->haptics;
    e.services().device = &s_->device;
    e.services().appState = &s_->appState;
    if (!s_->audioNote.empty()) e.log().Info(s_->audioNote);
    // The recorder sits between the engine and `events`: it becomes the engine's sink and is given
    // the caller's sink to pass events on to.
    s_->recorder = std::make_unique<TapRecorder>(e, events);
    e.events().SetSink(s_->recorder.get());
    s_->SyncScreenSize();
}

void DesktopFrontEnd::Detach() {
    if (!s_->runner) return;
    // The engine lets go of the sink before the recorder is destroyed, or it would be left with a
    // dangling pointer. Without an earlier Attach nothing happens.
    s_->runner->engine().events().SetSink(nullptr);
    s_->recorder.reset();
}

int DesktopFrontEnd::Run(const CommandLine& options) {
    State& s = *s_;
    Engine& e = s.engine();
    std::string error;
    // The recording is opened before the first step is taken; a file that cannot be opened ends
    // the run with status 2.
    if (options.recordPath && !s.recorder->Open(*options.recordPath, options.seed, options.scene, &error)) {
        std::fprintf(stderr, "clearlot: %s\n", error.c_str());
        return 2;
    }

    if (options.screenshotPath) {
        double at = options.screenshotAt.value_or(0);
        // Steps without drawing in between; with no --at the time is 0.
        s.runner->RunUntil(at);
        int w = 0, h = 0;
        SDL_GL_GetDrawableSize(s.window, &w, &h);
        if (w <= 0 || h <= 0) SDL_GetWindowSize(s.window, &w, &h);
        s.SyncScreenSize();
        OffscreenTarget target;
        if (!target.Create(w, h, 4)) {
            std::fprintf(stderr, "clearlot: --screenshot: cannot make an off-screen framebuffer of %dx%d\n", w, h);
            return 2;
        }
        double cpu = 0;
        FrameCounters c = s.DrawFrame(w, h, options.fps, &cpu);
        // The loop below never runs for a screenshot, so its figures are filled in by hand for
        // PrintStats.
        s.frames = 1;
        s.drawCallsMax = c.drawCalls;
        s.drawCpuMs.push_back(cpu);
        std::vector<unsigned char> pixels = target.Resolve();
        // GL rows run bottom-up; PNG rows top-down.
        std::vector<unsigned char> flipped(pixels.size());
        std::size_t row = static_cast<std::size_t>(w) * 4;
        // Output row 0 takes GL row h - 1: for a height of 1280, row 0 comes from 1279 and row
        // 1279 from 0.
        for (int y = 0; y < h; ++y)
            std::copy_n(&pixels[static_cast<std::size_t>(h - 1 - y) * row], row,
                        &flipped[static_cast<std::size_t>(y) * row]);
        // Blending can leave alpha below 255 in the framebuffer, which image viewers would show as
        // see-through; the picture is made opaque.
        for (std::size_t i = 3; i < flipped.size(); i += 4) flipped[i] = 255;
        if (!stbi_write_png(options.screenshotPath->c_str(), w, h, 4, flipped.data(), static_cast<int>(row))) {
            std::fprintf(stderr, "clearlot: --screenshot %s: cannot write the file\n", options.screenshotPath->c_str());
            return 2;
        }
        if (options.stats) s.PrintStats();
        return 0;
    }

    SDL_ShowWindow(s.window);
    // The end as a count of steps, rounded up: 0.501 s at 120 steps a second is 60.12, so 61. The
    // 1e-6 absorbs rounding error, so that 0.5 s stays at 60 even if the division lands a hair
    // above it. Without --until the count is out of reach.
    const std::int64_t target =
        options.untilGiven ? static_cast<std::int64_t>(std::ceil(options.untilSeconds / Engine::kFixedStep - 1e-6))
                           : INT64_MAX;
    const double freq = static_cast<double>(SDL_GetPerformanceFrequency());
    Uint64 last = SDL_GetPerformanceCounter();
    bool quit = false;
    // Every run shows at least its first frame, `--until 0` exactly that one.
    while (!quit) {
        int winW = 0, winH = 0;
        SDL_GetWindowSize(s.window, &winW, &winH);
        SDL_Event ev;
        // The queue is drained before the game advances, so taps that have arrived can be used by
        // this frame's steps.
        while (SDL_PollEvent(&ev)) {
            RouterActions a = s.router.Handle(ev, e, winW, winH);
            if (a.quit) quit = true;
            if (a.toggleColorAid) e.prefs().SetInt(kColorAidKey, s.colorAid() ? 0 : 1);
            if (a.appState) s.appState.Raise(a.appState == 1 ? AppState::Background : AppState::Foreground);
        }
        s.SyncScreenSize();
        // Quitting does not cut the pass short: this frame is still stepped and drawn, and the
        // loop ends after it.
        if (e.quitRequested()) quit = true;

        Uint64 now = SDL_GetPerformanceCounter();
        double dt = static_cast<double>(now - last) / freq;
        last = now;
        // The step limit bounds how much time one long frame can make up for, and `target` is the
        // step count at which the run ends.
        s.runner->Advance(dt, FixedStepRunner::kMaxStepsPerAdvance, target);

        int pw = 0, ph = 0;
        SDL_GL_GetDrawableSize(s.window, &pw, &ph);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        double cpu = 0;
        FrameCounters c = s.DrawFrame(pw, ph, options.fps, &cpu);
        SDL_GL_SwapWindow(s.window);
        ++s.frames;
        s.drawCallsMax = std::max(s.drawCallsMax, c.drawCalls);
        s.drawCpuMs.push_back(cpu);
        // The first dt only spans from just before the loop to here, not a whole frame, and would
        // pull the median down.
        if (s.frames > 1) s.frameSeconds.push_back(dt);
        double wall = static_cast<double>(now) / freq;
        if (s.fpsWindowFrames == 0) s.fpsWindowStart = wall;
        // Frames are counted at both ends of the window, so there is one interval fewer than
        // frames: 31 frames over 0.5 s are 30 intervals, shown as 60. The label changes at most
        // twice a second.
        if (++s.fpsWindowFrames > 1 && wall - s.fpsWindowStart >= 0.5) {
            s.fpsShown = (s.fpsWindowFrames - 1) / (wall - s.fpsWindowStart);
            s.fpsWindowFrames = 0;
        }
        if (e.clock().frameCount >= target) break;
        // Without a display's vertical sync, keep to the game's frame rate rather than spin.
        if (!s.vsync) {
            // The game's own rate, or 120 when it sets none, but never under 30: 60 stays 60, 0
            // becomes 120 and 10 becomes 30.
            int fps = std::max(30, e.targetFrameRate() > 0 ? e.targetFrameRate() : 120);
            double spent = static_cast<double>(SDL_GetPerformanceCounter() - now) / freq;
            // Only the rest of the frame is slept: at 60 frames a second with 4 ms spent, about
            // 12.7 ms. A frame that took too long is followed at once by the next.
            double wait = 1.0 / fps - spent;
            if (wait > 0) std::this_thread::sleep_for(std::chrono::duration<double>(wait));
        }
    }
    // Off-screen a swap neither shows nor waits for anything: the last frame
    // is drawn in full before the window goes.
    glFinish();
    if (options.stats) s.PrintStats();
    return 0;
}

}  // namespace clearlot::desktop
