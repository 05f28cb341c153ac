// STUB: replaced by the preference store implementation.
#include "engine/Prefs.h"
namespace clearlot {
void Prefs::Save() { dirty_ = false; }
}  // namespace clearlot
