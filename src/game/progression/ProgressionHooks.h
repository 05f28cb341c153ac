#pragma once
// What progression asks of the in-level screens above it: the shop panel the
// coins rise from, and closing it once coins are granted. The screens install
// both when the game's kinds are registered.
#include "core/Hook.h"

namespace clearlot {

class SceneObject;

struct ProgressionHooks {
    static inline Hook<SceneObject*()> shopPanel;
    // Closes the shop panel if it is open.
    static inline Hook<void()> closeShop;
};

}  // namespace clearlot
