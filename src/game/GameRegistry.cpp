#include "game/GameRegistry.h"

#include "engine/ComponentRegistry.h"

namespace clearlot {

void RegisterGameComponents(ComponentRegistry& /*registry*/) {}

}  // namespace clearlot
