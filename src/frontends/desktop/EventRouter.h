#pragma once
// Turns SDL's window events into the engine's input: the mouse and fingers
// move the pointer and tap, keys switch the window's own settings.
//
// A finger also arrives as a synthesized mouse event; those are ignored, so
// one touch is one tap. Taps happen on press: the engine queues them for the
// next step, and the press shows on the button while the finger stays down.
#include <SDL.h>

#include "render/UiRenderer.h"

namespace clearlot {
class Engine;
}

namespace clearlot::desktop {

struct RouterActions {
    bool quit = false;
    bool toggleColorAid = false;
    int taps = 0;      // screen taps queued by this event
    int appState = 0;  // 1: the app went to the background, 2: it came back
};

class EventRouter {
public:
    // `windowWidth`/`windowHeight` in screen points, the space of mouse events
    // and of the engine's screen; fingers come normalised and are scaled to it.
    RouterActions Handle(const SDL_Event& event, Engine& engine, int windowWidth, int windowHeight);

    const render::PointerState& pointer() const { return pointer_; }

private:
    render::PointerState pointer_;
    SDL_FingerID finger_ = 0;
    bool fingerDown_ = false;
};

}  // namespace clearlot::desktop
