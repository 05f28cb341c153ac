#pragma once
// The browser front end: a WebGL2 context on the page's canvas, drawn by the
// same renderer as the window, and the game stepped by the same fixed-step
// runner from the browser's frame callback (requestAnimationFrame), never a
// loop of its own. The canvas holds CSS pixels times the device pixel ratio;
// the engine's screen is in CSS pixels, as the window's is in points.
//
// A touch makes one tap (the browser's copied mouse events are refused), a
// mouse button another. The page going hidden stops the game's clock until
// it shows again, without catching up on the time it was away, and puts the
// app in the background for the engine's app-state notifier (the ads listen).
// The screen's safe area comes from the page's env(safe-area-inset-*).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "frontends/common/CommandLine.h"
#include "platform/AppState.h"
#include "platform/Backends.h"

namespace clearlot {
class FixedStepRunner;
}

namespace clearlot::web {

class WebFrontEnd {
public:
    // Makes the WebGL2 context on `canvasSelector` and reads the palette;
    // then LoadWorld and LoadUi make the renderers, each a step the page
    // may run as a task of its own. Null or false with one line when the
    // browser has no WebGL2, a file is bad or a shader fails.
    static std::unique_ptr<WebFrontEnd> Open(const std::string& canvasSelector, const std::string& assetDir,
                                             std::string* error);
    bool LoadWorld(std::string* error);
    // `bakedAtlas`, when given, is the text atlas already made from the
    // folder's fonts (render::FontAtlas::Serialize), so that it need not be.
    bool LoadUi(const std::vector<std::uint8_t>* bakedAtlas, std::string* error);
    ~WebFrontEnd();
    WebFrontEnd(const WebFrontEnd&) = delete;
    WebFrontEnd& operator=(const WebFrontEnd&) = delete;

    // Installs sound, haptics and device facts into the runner's engine and
    // records its taps (passing events on to `events` when not null). Call
    // before the runner starts.
    void Attach(FixedStepRunner& runner, IEventSink* events);
    // Starts the frame callback; the game plays from the next frame on.
    // With --until it stops stepping there (the page stays drawn).
    void Start(const CommandLine& options);

    // For the page's scripts (tests, tools): stop or resume the game's clock.
    void Hold(bool hold);
    // pagehide (false) and pageshow (true): a page in the back-forward cache
    // is in the background like a hidden one.
    void SetPageShown(bool shown);
    AppState appState() const;
    // Called after each drawn frame.
    void SetAfterFrame(std::function<void()> afterFrame);
    // Called when the page goes to the background.
    void SetOnBackground(std::function<void()> onBackground);
    // A virtual clock for tests on slow machines: every drawn frame runs
    // exactly `steps` fixed steps, whatever the wall clock says; 0 goes back
    // to wall-clock time. The game is the same either way, only its pace differs.
    void SetStepsPerFrame(int steps);
    // The CSS-pixel point of a scene object's position on screen; false when
    // there is no such object or it is behind the camera.
    bool ScreenPoint(const std::string& path, float* x, float* y);
    // A CSS-pixel point where a touch would reach that object: no UI over it
    // and the object first under it. Its own position when that will do,
    // else the nearest such point of its footprint; false when none is.
    bool TouchPoint(const std::string& path, float* x, float* y);
    // A UI object's rect on screen in CSS pixels (x, y, width, height) and
    // whether it is shown; false when there is no such object or it has no rect.
    bool UiRect(const std::string& path, float* rect, bool* shown);
    // Frames drawn since the start.
    double drawnFrames() const;

private:
    struct State;
    explicit WebFrontEnd(std::unique_ptr<State> state);
    std::unique_ptr<State> s_;
};

}  // namespace clearlot::web
