#include "game/feedback/Helper.h"

#include "engine/Engine.h"
#include "engine/EventLog.h"
#include "engine/Input.h"
#include "engine/Services.h"
#include "engine/Tween.h"
#include "game/feedback/Feedback.h"
#include "game/feedback/FeelEffects.h"

namespace clearlot {

void Helper::OnCreate() {
    instance = Handle<Helper>(this);
    // A vehicle that is not its turn has its collider off, so a tap on it
    // would fall through: it is handed to that vehicle anyway, which then
    // refuses it (as a scripted tap on it does), so the player gets an answer.
    engine().input().claimTap = [self = Handle<Helper>(this)](Vec3 origin, Vec3 direction, SceneObject* hit,
                                                              float hitDistance) -> SceneObject* {
        Helper* h = self.get();
        if (!h || !h->isActiveAndEnabled()) return nullptr;
        (void)hit;
        SceneObject* nearest = nullptr;
        float best = hitDistance;
        for (const auto& c : h->vehicleColliders) {
            BoxCollider* box = c.get();
            if (!box || box->enabled() || !box->object().activeInHierarchy()) continue;
            float d = 0;
            if (RayEntersBox(box->WorldBox(), origin, direction, d) && d < best) best = d, nearest = &box->object();
        }
        return nearest;
    };
}

bool Helper::Wants(const SceneObject& vehicle) const {
    for (const auto& c : vehicleColliders)
        if (c && &c->object() == &vehicle) return c->enabled();
    return true;
}

void Helper::Refuse(SceneObject& vehicle) {
    feedback::Denied(engine(), vehicle);
    engine().services().stores.Get<FeelEffects>().HandNudged(engine().clock().gameTime);
}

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
    if (n < points.size() && n < vehicleColliders.size()) {
        MoveHandTo(n);
        if (vehicleColliders[n]) vehicleColliders[n]->SetEnabled(true);
    } else {
        if (handIcon) handIcon->SetActive(false);
        // With nothing left to point at, a text naming a vehicle would name
        // one that has gone.
        if (info) info->object().SetActive(false);
    }
    if (info) {
        if (count == 1) info->text = carTXT;
        else if (count == 2) info->text = busTXT;
        else if (count == 3) info->text = vanTXT;
    }
    engine().events().Emit("tutorial_step", {{"count", count}});
}

}  // namespace clearlot
