// STUB: replaced by the input implementation.
#include "engine/Input.h"
namespace clearlot {
void Input::ProcessQueuedTaps() {}
}  // namespace clearlot
