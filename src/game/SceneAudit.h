#pragma once
namespace clearlot {
class Engine;

// Once a level scene is in (one with a VehicleController), names every
// manager it lacks and what that turns off: the game's components skip their
// work quietly when a shared manager is absent, which would otherwise leave a
// broken level file looking like a level that simply never ends.
void ReportMissingManagers(Engine& engine);

}  // namespace clearlot
