#include "powerups/PowerUps.h"

namespace clearlot {

void PowerUps::PlayerSort_CallBack() {
    // The stored-count bookkeeping and the passenger sort come with the power-ups work.
}

}  // namespace clearlot
