#pragma once
// Owns the level counter. Its operations are static; the object in the launch
// scene only starts the game (that comes with the progression work).
#include "engine/Component.h"

namespace clearlot {

class LevelManager final : public Component {
    CLEARLOT_COMPONENT(LevelManager)
public:
    // The stored level number ("LVLPRGRS", 1 when never stored).
    static int GetCurrentLeveLNumber();
    // One level up, and the gift box of the map may be offered again.
    static void LevelProgressed();
};

}  // namespace clearlot
