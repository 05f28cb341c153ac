#include "powerups/HelicopterController.h"

namespace clearlot {

void HelicopterController::PickUP(Vehicle* /*veh*/) {
    // The flight to the VIP slot comes with the power-ups work.
}

}  // namespace clearlot
