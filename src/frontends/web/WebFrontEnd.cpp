/*
 * Runs the game in a browser page. Open makes the WebGL2 context and reads the palette, LoadWorld
 * and LoadUi prepare the two renderers with them, Attach connects the engine and Start registers
 * the browser's callbacks; they are to be called in that order. From then on each animation frame
 * syncs the size, steps the simulation and draws, while touch, mouse, key and visibility events
 * arrive between frames and change the pointer, the engine's input, a preference or the page
 * state. All of it shares one State.
 */
#include "frontends/web/WebFrontEnd.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include <stb_truetype.h>

#include "engine/Camera.h"
#include "engine/Engine.h"
#include "engine/EventLog.h"
#include "engine/Input.h"
#include "engine/Log.h"
#include "engine/Physics.h"
#include "engine/Prefs.h"
#include "engine/SceneObject.h"
#include "engine/Services.h"
#include "engine/UI.h"
#include "frontends/common/AppStateNotifier.h"
#include "frontends/common/TapRecorder.h"
#include "frontends/web/WebServices.h"
#include "game/FixedStepRunner.h"
#include "render/Font.h"
#include "render/Gl.h"
#include "render/Palette.h"
#include "render/UiRenderer.h"
#include "render/WorldRenderer.h"

namespace clearlot::web {

namespace {

constexpr const char* kColorAidKey = "ColorAid";
// A frame later than this (a stalled tab, a debugger) is not made up for.
constexpr double kLongestFrame = 0.25;
constexpr const char* kRecordPath = "/recorded-taps.txt";

// A file that cannot be opened gives an empty vector and no error, so it is up to whatever parses
// the bytes to refuse them.
std::vector<unsigned char> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The fonts ship cut to the atlas's characters (src/frontends/web/CMakeLists.txt):
// one the cut left out would be missing from every label that uses it.
std::string MissingGlyphs(const std::vector<unsigned char>& ttf) {
    stbtt_fontinfo info;
    if (!stbtt_InitFont(&info, ttf.data(), stbtt_GetFontOffsetForIndex(ttf.data(), 0))) return " every character (not a font)";
    // Each missing character is added with a leading space, as in " U+00E9 U+2026", so the result
    // can follow the word "lacks" directly. An empty string means the font has them all.
    std::string missing;
    char hex[16];
    // Glyph index 0 is the font's own "missing character" glyph, so it means the code point is not
    // there.
    for (std::uint32_t cp : render::FontAtlas::Codepoints())
        if (!stbtt_FindGlyphIndex(&info, static_cast<int>(cp))) {
            std::snprintf(hex, sizeof hex, " U+%04X", static_cast<unsigned>(cp));
            missing += hex;
        }
    return missing;
}

EM_JS(void, JsConsoleError, (const char* line), { console.error(UTF8ToString(line)); });
EM_JS(void, JsFirstFrame, (), { Module.clearlotWeb.firstFrame(); });
EM_JS(int, JsSoftwareGl, (), { return Module.clearlotWeb.softwareGl() ? 1 : 0; });
// The device's pixel ratio, or 1 where the processor draws (pre.js).
EM_JS(double, JsPixelRatio, (), { return Module.clearlotWeb.pixelRatio(); });
EM_JS(void, JsPageState, (int visible), { Module.clearlotWeb.pageState(!!visible); });
// The safe area in CSS pixels: the page's own measurement, or the test override.
EM_JS(void, JsSafeInsets, (float* out), {
    var a = Module.clearlotWeb.safeInsets();
    HEAPF32[out >> 2] = a.top;
    HEAPF32[(out >> 2) + 1] = a.right;
    HEAPF32[(out >> 2) + 2] = a.bottom;
    HEAPF32[(out >> 2) + 3] = a.left;
});

}  // namespace

// Kept on the heap behind a pointer because the browser's callbacks receive its bare address: it
// must stay in place and alive for as long as they can fire.
struct WebFrontEnd::State {
    std::string canvas;
    EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context = 0;
    render::Palette palette;
    std::unique_ptr<render::WorldRenderer> world = std::make_unique<render::WorldRenderer>();
    std::unique_ptr<render::UiRenderer> ui = std::make_unique<render::UiRenderer>();
    render::PointerState pointer;

    WebAudio audio;
    WebHaptics haptics;
    WebDevice device;
    AppStateNotifier appState;
    std::unique_ptr<TapRecorder> recorder;
    // Null until Attach. engine() dereferences it unchecked, so sizing, input and drawing all have
    // to wait for Attach.
    FixedStepRunner* runner = nullptr;
    std::function<void()> afterFrame, onBackground;

    double cssWidth = 0, cssHeight = 0;
    int pixelWidth = 0, pixelHeight = 0;
    std::string assetDir;
    // Negative means there is no earlier frame to measure from, and the next frame then counts as
    // zero seconds long.
    double lastFrameMs = -1;
    bool visible = true;
    bool shown = true;  // false between pagehide and pageshow (the page kept in the back-forward cache)
    // Set by Hold: the simulation stands still while frames are still drawn.
    bool held = false;
    std::int64_t stopAtStep = INT64_MAX;
    std::int64_t frames = 0;
    // 0 follows real time; a positive number runs that many steps per drawn frame, whatever the
    // clock says.
    int stepsPerFrame = 0;
    bool fingerDown = false;
    long finger = 0;

    // Members are destroyed only after this body, when the context would already be gone, so the
    // renderers are dropped here first, while their GL objects can still be released.
    ~State() {
        world.reset();
        ui.reset();
        if (context) emscripten_webgl_destroy_context(context);
    }

    Engine& engine() { return runner->engine(); }

    // Follows the canvas's CSS size (rotation, resizing, a browser bar coming
    // and going) and the device pixel ratio (zoom, a move to another screen).
    void SyncSize() {
        // Two sizes come out of this: the canvas buffer in device pixels and the engine's screen
        // in CSS pixels. A canvas of 390 by 844 CSS pixels at a ratio of 3 gets a buffer of 1170
        // by 2532, while the engine still sees 390 by 844.
        double w = 0, h = 0;
        emscripten_get_element_css_size(canvas.c_str(), &w, &h);
        double dpr = JsPixelRatio();
        // Written as a negation so that NaN falls back to 1 as well.
        if (!(dpr > 0)) dpr = 1;
        // A canvas that is not laid out measures 0; the minimum of 1 keeps the buffer and the
        // engine's screen from being empty.
        int pw = std::max(1, static_cast<int>(std::lround(w * dpr)));
        int ph = std::max(1, static_cast<int>(std::lround(h * dpr)));
        // Setting a canvas's size clears it even when the size is the same, so it is done only on
        // a change. Frame draws right afterwards, which fills the cleared buffer.
        if (pw != pixelWidth || ph != pixelHeight) {
            emscripten_set_canvas_element_size(canvas.c_str(), pw, ph);
            pixelWidth = pw, pixelHeight = ph;
        }
        cssWidth = w, cssHeight = h;
        int sw = std::max(1, static_cast<int>(std::lround(w)));
        int sh = std::max(1, static_cast<int>(std::lround(h)));
        // The notch, the rounded corners and the home bar, in the same CSS
        // pixels as the screen (the engine's points).
        float in[4] = {};
        JsSafeInsets(in);
        // A negative, infinite or NaN measurement counts as no inset.
        auto clean = [](float v) { return std::isfinite(v) && v > 0 ? v : 0.0f; };
        // The order matches what JsSafeInsets writes: top, right, bottom, left.
        SafeInsets insets{clean(in[0]), clean(in[1]), clean(in[2]), clean(in[3])};
        if (sw != engine().screenWidth() || sh != engine().screenHeight() || !(insets == engine().safeInsets()))
            engine().SetScreen(sw, sh, insets);
    }

    void Press(float x, float y) {
        // The tap counts at the press. Letting go only clears pointer.down, so sliding away before
        // the release does not take it back. Coordinates are CSS pixels from the canvas's corner,
        // the unit the engine's screen is measured in, and need no scaling.
        pointer = {x, y, true};
        engine().input().SetPointer(x, y);
        engine().input().QueueScreenTap(x, y);
    }
    void Move(float x, float y) {
        pointer.x = x, pointer.y = y;
        engine().input().SetPointer(x, y);
    }

    void Draw() {
        Engine& e = engine();
        // Device pixels per CSS pixel, so 1170 over 390 gives 3; a canvas without width would
        // divide by zero and uses 1.
        float ppp = cssWidth > 0 ? static_cast<float>(pixelWidth / cssWidth) : 1.0f;
        render::FrameCounters counters;
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(0, 0, pixelWidth, pixelHeight);
        glClearColor(0.8f, 0.9f, 0.96f, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        ui->BeginFrame(pixelWidth, pixelHeight, ppp);
        // An unset preference counts as on, here and in OnKey; both must keep the same default.
        world->Gather(e, pixelWidth, pixelHeight, e.prefs().GetInt(kColorAidKey, 1) != 0);
        ui->GatherScene(e, pointer);
        // This can be asked only once GatherScene has seen the current UI. When the UI hides the
        // whole screen, the sky and the world are not drawn at all.
        if (!ui->CoversAll()) {
            ui->DrawSky(counters);
            world->Draw(counters);
        }
        ui->Draw(counters);
    }

    bool Frame(double nowMs) {
        // Browser times are in milliseconds: frames at 1000 and 1016 give 0.016 s. The time is
        // noted on every frame, held or hidden ones too, so a pause never builds up time to catch
        // up on.
        double dt = lastFrameMs < 0 ? 0 : (nowMs - lastFrameMs) / 1000.0;
        lastFrameMs = nowMs;
        SyncSize();
        if (visible && shown && !held) {
            // The time handed over is exactly that many fixed steps and the cap is the same
            // number, so the result does not depend on the frame rate.
            if (stepsPerFrame > 0) runner->Advance(stepsPerFrame * Engine::kFixedStep, stepsPerFrame, stopAtStep);
            else runner->Advance(std::min(dt, kLongestFrame), FixedStepRunner::kMaxStepsPerAdvance, stopAtStep);
        }
        Draw();
        // Told only after the first Draw, when there is a picture on the canvas.
        if (++frames == 1) JsFirstFrame();
        if (afterFrame) afterFrame();
        // Returning true keeps the animation frame loop going; false would end it.
        return true;
    }

    static EM_BOOL OnFrame(double nowMs, void* user) { return static_cast<State*>(user)->Frame(nowMs); }

    static EM_BOOL OnTouch(int type, const EmscriptenTouchEvent* ev, void* user) {
        State& s = *static_cast<State*>(user);
        for (int i = 0; i < ev->numTouches; ++i) {
            const EmscriptenTouchPoint& t = ev->touches[i];
            // The event also lists fingers that are merely resting on the screen; only those that
            // changed concern this event.
            if (!t.isChanged) continue;
            auto x = static_cast<float>(t.targetX), y = static_cast<float>(t.targetY);
            if (type == EMSCRIPTEN_EVENT_TOUCHSTART) {
                // One finger plays; another one while it is down is ignored.
                if (s.fingerDown) continue;
                s.fingerDown = true;
                s.finger = t.identifier;
                s.Press(x, y);
            } else if (s.fingerDown && t.identifier == s.finger) {
                if (type == EMSCRIPTEN_EVENT_TOUCHMOVE) {
                    s.Move(x, y);
                } else {
                    // Both the end and the cancelling of a touch come here, so a touch the system
                    // takes away frees the finger too and the next one can play.
                    s.fingerDown = false;
                    s.pointer.down = false;
                }
            }
        }
        // Handled: the browser neither scrolls, zooms nor sends the copied mouse events.
        return EM_TRUE;
    }

    static EM_BOOL OnMouse(int type, const EmscriptenMouseEvent* ev, void* user) {
        State& s = *static_cast<State*>(user);
        auto x = static_cast<float>(ev->targetX), y = static_cast<float>(ev->targetY);
        if (type == EMSCRIPTEN_EVENT_MOUSEMOVE) {
            // Moves are followed with no button down as well, so the pointer hovers.
            s.Move(x, y);
        } else if (ev->button == 0) {
            // Button 0 is the main one; presses of the others do nothing.
            if (type == EMSCRIPTEN_EVENT_MOUSEDOWN) s.Press(x, y);
            else s.pointer.down = false;
        }
        return EM_TRUE;
    }

    static EM_BOOL OnKey(int, const EmscriptenKeyboardEvent* ev, void* user) {
        State& s = *static_cast<State*>(user);
        // Key repeat is left out, or holding C would flip the setting back and forth. EM_FALSE
        // leaves other keys to the browser.
        if (ev->repeat || (std::string(ev->key) != "c" && std::string(ev->key) != "C")) return EM_FALSE;
        Prefs& prefs = s.engine().prefs();
        prefs.SetInt(kColorAidKey, prefs.GetInt(kColorAidKey, 1) != 0 ? 0 : 1);
        return EM_TRUE;
    }

    // Hidden (another tab, the home screen, a locked phone) or put away in
    // the back-forward cache, the app is in the background, as a minimised
    // window is; back in front of the player, in the foreground again.
    void PageChanged() {
        // Both flags must hold. A page that is hidden and then put away comes through here twice
        // with front false, so the background hook can run twice in a row and must bear that.
        bool front = visible && shown;
        // Back from hiding, the clock goes on from where it stood.
        lastFrameMs = -1;
        audio.SetPageVisible(front);
        JsPageState(front ? 1 : 0);
        appState.Raise(front ? AppState::Foreground : AppState::Background);
        // Runs last, after the sound and the app state have been switched.
        if (!front && onBackground) onBackground();
    }

    static EM_BOOL OnVisibility(int, const EmscriptenVisibilityChangeEvent* ev, void* user) {
        State& s = *static_cast<State*>(user);
        s.visible = !ev->hidden;
        s.PageChanged();
        return EM_FALSE;
    }
};

WebFrontEnd::WebFrontEnd(std::unique_ptr<State> state) : s_(std::move(state)) {}
// Defined here because destroying the unique_ptr needs the complete State, which only this file
// has.
WebFrontEnd::~WebFrontEnd() = default;

std::unique_ptr<WebFrontEnd> WebFrontEnd::Open(const std::string& canvasSelector, const std::string& assetDir,
                                               std::string* error) {
    // Leaving through this also destroys the half-built State, and its destructor gives the
    // context back. The caller may pass no error string.
    auto fail = [&](const std::string& line) {
        if (error) *error = line;
        return nullptr;
    };
    auto s = std::make_unique<State>();
    s->canvas = canvasSelector;
    s->assetDir = assetDir;
    EmscriptenWebGLContextAttributes attrs;
    emscripten_webgl_init_context_attributes(&attrs);
    attrs.majorVersion = 2;
    attrs.minorVersion = 0;
    attrs.alpha = EM_FALSE;
    attrs.depth = EM_TRUE;
    // Smoothing edges multiplies the samples per pixel, too much work where the processor does the
    // drawing.
    attrs.antialias = JsSoftwareGl() ? EM_FALSE : EM_TRUE;
    attrs.powerPreference = EM_WEBGL_POWER_PREFERENCE_HIGH_PERFORMANCE;
    s->context = emscripten_webgl_create_context(canvasSelector.c_str(), &attrs);
    // Emscripten reports failure as zero or a negative code, so testing for zero alone would miss
    // some.
    if (s->context <= 0) return fail("this browser has no WebGL2: the game cannot draw");
    // GL calls act on the current context, so this comes before LoadGl and before either
    // renderer's Init.
    emscripten_webgl_make_context_current(s->context);
    std::string line;
    if (!render::LoadGl(emscripten_webgl_get_proc_address, &line)) return fail(line);

    auto paletteBytes = ReadBytes(assetDir + "/palette.json");
    if (!s->palette.LoadText(std::string(paletteBytes.begin(), paletteBytes.end()), "palette.json", &line))
        return fail(line);
    return std::unique_ptr<WebFrontEnd>(new WebFrontEnd(std::move(s)));
}

bool WebFrontEnd::LoadWorld(std::string* error) {
    std::string line;
    // Needs the current context and the palette, both of which Open has set up.
    if (s_->world->Init(true, s_->palette, &line)) return true;
    if (error) *error = line;
    return false;
}

bool WebFrontEnd::LoadUi(const std::vector<std::uint8_t>* bakedAtlas, std::string* error) {
    State& s = *s_;
    auto regular = ReadBytes(s.assetDir + "/fonts/DejaVuSans.ttf");
    auto bold = ReadBytes(s.assetDir + "/fonts/DejaVuSans-Bold.ttf");
    std::string line;
    if (!s.ui->Init(true, s.palette, regular, bold, &line, bakedAtlas)) {
        if (error) *error = "fonts: " + line;
        return false;
    }
    using Face = std::pair<const char*, const std::vector<unsigned char>*>;
    // Missing characters are only reported on the console; the game still starts, since the rest
    // of the text can be drawn.
    for (const auto& [name, ttf] : {Face{"DejaVuSans.ttf", &regular}, Face{"DejaVuSans-Bold.ttf", &bold}})
        if (std::string missing = MissingGlyphs(*ttf); !missing.empty())
            JsConsoleError(("clearlot: fonts/" + std::string(name) + " lacks" + missing).c_str());
    return true;
}

void WebFrontEnd::Attach(FixedStepRunner& runner, IEventSink* events) {
    s_->runner = &runner;
    Engine& e = runner.engine();
    // The services point into State, so it has to outlive the engine's use of them.
    e.services().audio = &s_->audio;
    e.services().haptics = &s_->haptics;
    e.services().device = &s_->device;
    e.services().appState = &s_->appState;
    // Every tap is recorded, so that a game played by touch replays headless.
    s_->recorder = std::make_unique<TapRecorder>(e, events);
    // The recorder takes the engine's sink, and the caller's own sink was handed to the recorder
    // above.
    e.events().SetSink(s_->recorder.get());
    // Gives the engine its real screen size before the first frame, so that nothing is laid out
    // for another one.
    s_->SyncSize();
}

void WebFrontEnd::Start(const CommandLine& options) {
    State& s = *s_;
    std::string error;
    // Without a recording the game can still be played, so a failure is only a warning.
    if (!s.recorder->Open(kRecordPath, options.seed, options.scene, &error)) s.engine().log().Warning(error);
    // Rounds up to whole steps. The small subtraction absorbs division error: with a step of 0.02
    // s, 1 s may come out as 50.0000000001 steps, which must stay 50 and not become 51.
    if (options.untilGiven)
        s.stopAtStep = static_cast<std::int64_t>(std::ceil(options.untilSeconds / Engine::kFixedStep - 1e-6));
    const char* c = s.canvas.c_str();
    emscripten_set_touchstart_callback(c, &s, EM_FALSE, &State::OnTouch);
    emscripten_set_touchmove_callback(c, &s, EM_FALSE, &State::OnTouch);
    emscripten_set_touchend_callback(c, &s, EM_FALSE, &State::OnTouch);
    emscripten_set_touchcancel_callback(c, &s, EM_FALSE, &State::OnTouch);
    emscripten_set_mousedown_callback(c, &s, EM_FALSE, &State::OnMouse);
    emscripten_set_mousemove_callback(c, &s, EM_FALSE, &State::OnMouse);
    emscripten_set_mouseup_callback(c, &s, EM_FALSE, &State::OnMouse);
    // Listens on the window because a canvas does not receive keys unless it has the focus.
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, &s, EM_FALSE, &State::OnKey);
    emscripten_set_visibilitychange_callback(&s, EM_FALSE, &State::OnVisibility);
    EmscriptenVisibilityChangeEvent now;
    // A page can be opened in a background tab, and no event tells of a state it already had, so
    // it is asked for once. If hidden, PageChanged calls the background hook at once, so that hook
    // has to be set before Start.
    if (emscripten_get_visibility_status(&now) == EMSCRIPTEN_RESULT_SUCCESS) s.visible = !now.hidden;
    if (!s.visible) s.PageChanged();
    emscripten_request_animation_frame_loop(&State::OnFrame, &s);
}

void WebFrontEnd::Hold(bool hold) {
    s_->held = hold;
    // The first frame after a change counts as zero seconds, so the time around the switch is not
    // simulated.
    s_->lastFrameMs = -1;
}

void WebFrontEnd::SetPageShown(bool shown) {
    // Browsers also send pageshow on the first load, when nothing has changed; the game must not
    // be told of a return then.
    if (shown == s_->shown) return;
    s_->shown = shown;
    s_->PageChanged();
}

void WebFrontEnd::SetAfterFrame(std::function<void()> afterFrame) { s_->afterFrame = std::move(afterFrame); }

void WebFrontEnd::SetOnBackground(std::function<void()> onBackground) { s_->onBackground = std::move(onBackground); }

AppState WebFrontEnd::appState() const { return s_->appState.state(); }

// A negative number counts as 0, which means real time.
void WebFrontEnd::SetStepsPerFrame(int steps) { s_->stepsPerFrame = std::max(0, steps); }

double WebFrontEnd::drawnFrames() const { return static_cast<double>(s_->frames); }

bool WebFrontEnd::ScreenPoint(const std::string& path, float* x, float* y) {
    Engine& e = s_->engine();
    SceneObject* o = e.FindObject(path);
    Camera* cam = Camera::Main(e);
    if (!o || !cam) return false;
    Vec3 p = cam->WorldToScreenPoint(o->position());
    // A point at or behind the camera would still project to some x and y, but a meaningless one.
    // On false, the outputs are left untouched.
    if (p.z <= 0) return false;
    *x = p.x;
    *y = p.y;
    return true;
}

bool WebFrontEnd::UiRect(const std::string& path, float* rect, bool* shown) {
    // Hidden objects are found too, so true means only that the rectangle exists; shown says
    // whether it is active. The rectangle is x, y, width, height.
    SceneObject* o = s_->engine().FindObjectIncludingHidden(path);
    UIRect* r = o ? o->GetComponent<UIRect>() : nullptr;
    if (!r) return false;
    PixelRect p = r->ScreenRect();
    rect[0] = p.x, rect[1] = p.y, rect[2] = p.w, rect[3] = p.h;
    *shown = o->activeInHierarchy();
    return true;
}

// The object's own centre may be covered by the UI or by something nearer, so this searches for a
// point where a tap would really land on it.
bool WebFrontEnd::TouchPoint(const std::string& path, float* x, float* y) {
    Engine& e = s_->engine();
    SceneObject* o = e.FindObject(path);
    Camera* cam = Camera::Main(e);
    if (!o || !cam) return false;
    auto reaches = [&](Vec2 p) {
        if (p.x < 0 || p.y < 0 || p.x >= e.screenWidth() || p.y >= e.screenHeight()) return false;
        // Any UI rectangle at the point rules it out, before the world is looked at.
        if (FindTopmostUIRect(e, p)) return false;
        ScreenRay ray = cam->ScreenPointToRay(p);
        RaycastHit hit;
        if (!e.physics().Raycast(ray.origin, ray.direction, hit, cam->RayLengthToFarPlane(p))) return false;
        // The ray may hit a child's collider, so the hit's parents are climbed until the object is
        // found or the root is passed.
        for (SceneObject* h = hit.object(); h; h = h->parent())
            if (h == o) return true;
        return false;
    };
    // Points of the ground around the object, a vehicle's length each way, nearest first.
    Vec3 centre = o->position();
    std::vector<std::pair<float, Vec2>> candidates;
    // A grid of 25 by 25 points, 0.2 units apart, reaches 2.4 units to each side along x and z.
    for (int i = -12; i <= 12; ++i)
        for (int j = -12; j <= 12; ++j) {
            Vec3 s = cam->WorldToScreenPoint(centre + Vec3{i * 0.2f, 0, j * 0.2f});
            if (s.z > 0) candidates.push_back({static_cast<float>(i * i + j * j), Vec2{s.x, s.y}});
        }
    // Sorted by squared grid distance: the centre has 0, a direct neighbour 1, a diagonal one 2, a
    // corner 288. The stable sort keeps grid order among equals, so the same scene gives the same
    // point.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    // Rays are cast only from here on, nearest point first, so the search ends at the first that
    // reaches the object.
    for (const auto& [distance, p] : candidates)
        if (reaches(p)) {
            *x = p.x;
            *y = p.y;
            return true;
        }
    // The object is off the screen or covered at each point tried.
    return false;
}

}  // namespace clearlot::web
