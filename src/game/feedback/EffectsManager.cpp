/*
 * Effects are copied from a template to a given position and rotation, and a clock component
 * destroys its own object once its age in game time reaches the lifetime.
 */
#include "game/feedback/EffectsManager.h"

#include "engine/Engine.h"

namespace clearlot {

SceneObject* EffectsManager::PlayEffect(SceneObject* effect, Vec3 pos, Quat rot) {
    if (!effect) return nullptr;
    SceneObject& copy = engine().Instantiate(*effect, nullptr);
    copy.SetPositionAndRotation(pos, rot);
    // An inactive template yields an inactive copy, which is switched on here.
    if (!copy.activeSelf()) copy.SetActive(true);
    return &copy;
}

}  // namespace clearlot

namespace clearlot {

void EffectClock::OnCreate() { born_ = engine().clock().gameTime; }

double EffectClock::Age() const { return engine().clock().gameTime - born_; }

void EffectClock::OnFrame() {
    if (Age() >= lifetime) engine().Destroy(object());
}

}  // namespace clearlot
