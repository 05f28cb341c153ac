/*
 * Logs a warning for each level manager that is absent after a scene load; scenes without a
 * VehicleController are not treated as levels and are skipped.
 */
#include "game/SceneAudit.h"

#include "engine/Engine.h"
#include "engine/Log.h"
#include "game/Managers.h"
#include "game/board/VehicleController.h"

namespace clearlot {

void ReportMissingManagers(Engine& engine) {
    if (!VehicleController::instance) return;
    for (const ManagerEntry& m : Managers())
        if (m.home == ManagerHome::Level && !m.current())
            engine.log().Warning("no " + std::string(m.name) + " in the scene: " + std::string(m.disables));
}

}  // namespace clearlot
