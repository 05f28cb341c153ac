#pragma once
// The window front end: an SDL2 window with an OpenGL 3.3 core (or GLES 3)
// context, drawing the world and the UI every display frame while the game
// advances in fixed steps of 1/120 s on an accumulator of wall-clock time.
// The steps, taps and events are exactly those of a headless run with the
// same seed, scene and taps; only how often the picture is drawn differs.
//
// A screenshot run (--screenshot FILE --at SECONDS) does not wait for the
// clock: it steps straight to the time, draws one frame off-screen and exits.
#include <memory>
#include <string>

#include "frontends/common/CommandLine.h"
#include "platform/Backends.h"

namespace clearlot {
class FixedStepRunner;
}

namespace clearlot::desktop {

class DesktopFrontEnd {
public:
    // Opens the window and its GL context. Null with one line when there is no
    // display (and none was asked for off-screen), no GL 3.3 / GLES 3 context,
    // or the palette, fonts or shaders cannot be had.
    static std::unique_ptr<DesktopFrontEnd> Open(const CommandLine& options, const std::string& assetDir,
                                                 std::string* error);
    ~DesktopFrontEnd();
    DesktopFrontEnd(const DesktopFrontEnd&) = delete;
    DesktopFrontEnd& operator=(const DesktopFrontEnd&) = delete;

    // Installs sound, haptics and device facts into the runner's engine and
    // takes its events (passing them on to `events` when not null). Call
    // before the runner starts, so that the first scene hears the sound.
    void Attach(FixedStepRunner& runner, IEventSink* events);
    // Plays until the window closes, Esc, --until or the screenshot; returns
    // the exit status.
    int Run(const CommandLine& options);
    void Detach();

private:
    struct State;
    explicit DesktopFrontEnd(std::unique_ptr<State> state);
    std::unique_ptr<State> s_;
};

}  // namespace clearlot::desktop
