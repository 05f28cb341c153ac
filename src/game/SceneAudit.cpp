#include "game/SceneAudit.h"

#include "game/board/GameManager.h"
#include "game/board/ParkingManager.h"
#include "game/board/VehicleController.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "game/passengers/PlayerManager.h"

namespace clearlot {

void ReportMissingManagers(Engine& engine) {
    if (!VehicleController::instance) return;
    struct Need {
        bool present;
        const char* manager;
        const char* disables;
    };
    const Need needs[] = {
        {ParkingManager::Instance() != nullptr, "ParkingManager", "every tap on a vehicle answers no_slot"},
        {PlayerManager::instance.get() != nullptr, "PlayerManager", "no passenger queues or boards"},
        {GameManager::instance.get() != nullptr, "GameManager", "the level is never won or lost"},
    };
    for (const Need& n : needs)
        if (!n.present) engine.log().Warning(std::string("no ") + n.manager + " in the scene: " + n.disables);
}

}  // namespace clearlot
