#include "game/screens/TutorialSetup.h"

#include "game/board/Vehicle.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Physics.h"
#include "game/feedback/Helper.h"
#include "game/progression/LevelManager.h"
#include "game/screens/ScreenLayout.h"

#include <algorithm>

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
    // A level that names no tutorial vehicles has nothing to point at.
    if (helper->points.empty()) return;
    for (auto& c : helper->vehicleColliders)
        if (c) c->SetEnabled(false);
    tutorial->SetActive(true);
    ShowHint();
}

void TutorialSetup::ShowHint() {
    if (!hint) return;
    hint->SetActive(true);
    UIRect* rect = hint->GetComponent<UIRect>();
    BoardLayout* layout = BoardLayout::Find(engine());
    if (!rect || !layout) return;
    // The board ends above the hint, so the camera fits the lot and slots
    // above it; the bottom band grows by the hint and its gap.
    float top = rect->anchoredPosition.y + rect->size.y * (1 - rect->pivot.y) + hintGap;
    layout->bottomBand = std::max(layout->bottomBand, top);
}

}  // namespace clearlot
