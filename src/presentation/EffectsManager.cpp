/*
 * Copies an effect into the scene, places it and switches it on if needed, so an inactive template
 * can serve as the source.
 */
#include "presentation/EffectsManager.h"

#include "engine/Engine.h"

namespace clearlot {

SceneObject* EffectsManager::PlayEffect(SceneObject* effect, Vec3 pos, Quat rot) {
    if (!effect) return nullptr;
    SceneObject& copy = engine().Instantiate(*effect, nullptr);
    copy.SetPosition(pos);
    copy.SetRotation(rot);
    if (!copy.activeSelf()) copy.SetActive(true);
    return &copy;
}

}  // namespace clearlot
