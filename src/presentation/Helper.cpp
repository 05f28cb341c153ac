/*
 * Steps the tutorial hand along its points, enabling one vehicle collider per step. The first
 * frame handles index 0, and each later call of MoveHand raises the shared count and handles that
 * index.
 */
#include "presentation/Helper.h"

#include "engine/Engine.h"
#include "engine/EventLog.h"
#include "engine/Tween.h"

namespace clearlot {

void Helper::OnFirstFrame() {
    if (!points.empty()) MoveHandTo(0);
    if (!vehicleColliders.empty() && vehicleColliders[0]) vehicleColliders[0]->SetEnabled(true);
}

void Helper::MoveHandTo(std::size_t index) {
    SceneObject* target = points[index].get();
    if (!handIcon || !target) return;
    tween::MoveTo(*handIcon, target->position(), kHandMoveSeconds);
}

void Helper::MoveHand() {
    ++count;
    const auto n = static_cast<std::size_t>(count);
    // The shorter list ends the tour: with three points and three colliders, calls one and two
    // move the hand and the third hides it.
    if (n < points.size() && n < vehicleColliders.size()) {
        MoveHandTo(n);
        if (vehicleColliders[n]) vehicleColliders[n]->SetEnabled(true);
    } else if (handIcon) {
        handIcon->SetActive(false);
    }
    if (info) {
        if (count == 1) info->text = carTXT;
        else if (count == 2) info->text = busTXT;
        else if (count == 3) info->text = vanTXT;
    }
    engine().events().Emit("tutorial_step", {{"count", count}});
}

}  // namespace clearlot
