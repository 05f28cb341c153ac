#include "engine/ComponentRegistry.h"
#include "engine/Physics.h"
namespace clearlot {
void RegisterEngineComponents(ComponentRegistry& r) { r.Register<BoxCollider>(); }
}  // namespace clearlot
