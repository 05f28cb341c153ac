#include "presentation/Helper.h"

namespace clearlot {

void Helper::MoveHand() {
    // The hand's walk from vehicle to vehicle comes with the tutorial work.
}

}  // namespace clearlot
