#pragma once
namespace clearlot {
class ComponentRegistry;
// Every gameplay component kind, so that scene files can name them.
void RegisterGameComponents(ComponentRegistry& registry);
}  // namespace clearlot
