#pragma once
// The VIP helicopter. The board hands it a tapped vehicle while it is armed;
// the flight itself comes with the power-ups work.
#include "engine/Singleton.h"

namespace clearlot {

class Vehicle;

class HelicopterController final : public Singleton<HelicopterController> {
    CLEARLOT_COMPONENT(HelicopterController)
public:
    void PickUP(Vehicle* veh);
};

}  // namespace clearlot
