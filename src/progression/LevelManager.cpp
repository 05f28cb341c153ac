/*
 * Keeps the level number in the engine's preferences; without a current engine it reads as 1 and
 * raising it does nothing.
 */
#include "progression/LevelManager.h"

#include "engine/Engine.h"
#include "engine/Prefs.h"

namespace clearlot {

int LevelManager::GetCurrentLeveLNumber() {
    Engine* e = Engine::Current();
    return e ? e->prefs().GetInt("LVLPRGRS", 1) : 1;
}

void LevelManager::LevelProgressed() {
    Engine* e = Engine::Current();
    if (!e) return;
    e->prefs().SetInt("LVLPRGRS", e->prefs().GetInt("LVLPRGRS", 1) + 1);
    e->prefs().SetInt("claim", 0);
}

}  // namespace clearlot
