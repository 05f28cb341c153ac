#include "game/screens/TutorialSetup.h"

#include "game/board/Vehicle.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Physics.h"
#include "game/feedback/Helper.h"
#include "game/progression/LevelManager.h"

namespace clearlot {

void TutorialSetup::OnCreate() {
    if (LevelManager::GetCurrentLeveLNumber(engine()) != level || !tutorial) return;
    Helper* helper = tutorial->GetComponentInChildren<Helper>(true);
    if (!helper) {
        engine().log().Error("tutorial \"" + tutorial->Path() + "\": has no Helper");
        return;
    }
    // Designer-set targets win; names only fill a hand that has none.
    if (helper->points.empty() && helper->vehicleColliders.empty()) {
        for (const std::string& name : vehicleNames) {
            SceneObject* o = engine().FindObjectIncludingHidden(name);
            Vehicle* v = o ? o->GetComponent<Vehicle>() : nullptr;
            BoxCollider* c = o ? o->GetComponent<BoxCollider>() : nullptr;
            if (!v || !c) {
                engine().log().Error("tutorial: no vehicle with a collider named \"" + name + "\"");
                continue;
            }
            helper->points.emplace_back(v->pickUPPoint ? v->pickUPPoint.get() : o);
            helper->vehicleColliders.emplace_back(c);
        }
    }
    for (auto& c : helper->vehicleColliders)
        if (c) c->SetEnabled(false);
    tutorial->SetActive(true);
}

}  // namespace clearlot
