#pragma once
// Carries the game's one static event: a parked vehicle may now match the
// head passenger (a vehicle came to rest, or the queue was sorted).
#include "core/StaticEvent.h"
#include "engine/Component.h"

namespace clearlot {

class EventManager final : public Component {
    CLEARLOT_COMPONENT(EventManager)
public:
    // Lives for the whole process; scene changes do not clear it.
    static inline StaticEvent OnNewVehArrived;
};

}  // namespace clearlot
