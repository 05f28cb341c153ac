// STUB: replaced by the scene loader implementation.
#include "engine/SceneLoader.h"
#include "engine/Engine.h"
namespace clearlot {
bool BuildSceneObjects(Engine&, const nlohmann::json&, const std::string&, SceneObject&, std::string*) { return true; }
SceneObject& CopyHierarchy(Engine& e, const SceneObject& s, SceneObject* p) { return e.CreateObjectDeferred(s.name, p); }
}  // namespace clearlot
