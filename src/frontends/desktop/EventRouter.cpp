/*
 * Sorts one SDL event at a time into what the engine takes directly and what the window loop must
 * act on. Pointer moves and taps go into the engine's input at once and are mirrored in `pointer_`
 * for drawing the UI; quitting, the colour aid and app state changes are only reported in the
 * returned RouterActions. The tracked finger carries over between calls, so one router has to see
 * the events in the order they came.
 */
#include "frontends/desktop/EventRouter.h"

#include "game/screens/PauseMenu.h"

#include "engine/Engine.h"
#include "engine/Input.h"

namespace clearlot::desktop {

RouterActions EventRouter::Handle(const SDL_Event& e, Engine& engine, int windowWidth, int windowHeight) {
    RouterActions a;
    // Shared by mouse and finger, so both move the pointer to the spot before the tap is queued
    // there.
    auto press = [&](float x, float y) {
        pointer_ = {x, y, true};
        engine.input().SetPointer(x, y);
        engine.input().QueueScreenTap(x, y);
        a.taps = 1;
    };
    switch (e.type) {
        case SDL_QUIT: a.quit = true; break;
        case SDL_APP_DIDENTERBACKGROUND: a.appState = 1; break;
        case SDL_APP_DIDENTERFOREGROUND: a.appState = 2; break;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_MINIMIZED) a.appState = 1;
            if (e.window.event == SDL_WINDOWEVENT_RESTORED) a.appState = 2;
            break;
        case SDL_KEYDOWN:
            // A held key sends repeats; without this, holding c would keep flipping the colour
            // aid.
            if (e.key.repeat) break;
            // The back key belongs to the game where it has a pause menu, which
            // asks before quitting; elsewhere it quits.
            if (e.key.keysym.sym == SDLK_ESCAPE && !PauseMenu::HandleBack(engine)) a.quit = true;
            if (e.key.keysym.sym == SDLK_c) a.toggleColorAid = true;
            break;
        case SDL_MOUSEMOTION:
            if (e.motion.which == SDL_TOUCH_MOUSEID) break;
            pointer_.x = static_cast<float>(e.motion.x);
            pointer_.y = static_cast<float>(e.motion.y);
            engine.input().SetPointer(pointer_.x, pointer_.y);
            break;
        case SDL_MOUSEBUTTONDOWN:
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
            press(static_cast<float>(e.button.x), static_cast<float>(e.button.y));
            break;
        case SDL_MOUSEBUTTONUP:
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
            // Only the pressed state ends; the pointer stays where it was.
            pointer_.down = false;
            break;
        case SDL_FINGERDOWN:
            // One finger plays; a second one while the first is down is ignored.
            if (fingerDown_) break;
            fingerDown_ = true;
            finger_ = e.tfinger.fingerId;
            // Finger positions run from 0 to 1 across the window: 0.5 in a 720 point wide window
            // is x = 360.
            press(e.tfinger.x * static_cast<float>(windowWidth), e.tfinger.y * static_cast<float>(windowHeight));
            break;
        case SDL_FINGERMOTION:
            if (!fingerDown_ || e.tfinger.fingerId != finger_) break;
            pointer_.x = e.tfinger.x * static_cast<float>(windowWidth);
            pointer_.y = e.tfinger.y * static_cast<float>(windowHeight);
            engine.input().SetPointer(pointer_.x, pointer_.y);
            break;
        case SDL_FINGERUP:
            if (!fingerDown_ || e.tfinger.fingerId != finger_) break;
            // The next finger to go down is tracked from here; one already resting on the screen
            // does not take over.
            fingerDown_ = false;
            pointer_.down = false;
            break;
        default: break;
    }
    return a;
}

}  // namespace clearlot::desktop
