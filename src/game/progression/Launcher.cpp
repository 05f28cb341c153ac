/*
 * Keeps its object alive across scene loads and, when OnInitialized is called, lets LevelManager
 * choose and request the scene.
 */
#include "game/progression/Launcher.h"

#include "engine/Engine.h"
#include "engine/Log.h"
#include "game/progression/LevelManager.h"

namespace clearlot {

void Launcher::OnCreate() {
    if (!instance_) instance_ = Handle<Launcher>(this);
    object().MarkSurvivesSceneLoad();
}

void Launcher::OnInitialized() {
    engine().log().Info("Initialized ");
    LoadLevel();
}

void Launcher::LoadLevel() { LevelManager::LoadScene(engine()); }

}  // namespace clearlot
