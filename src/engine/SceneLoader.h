#pragma once
// Scene files, template copies and state dumps. The file format, paths,
// prefab rules and error lines are described for designers in
// docs/scene-format.md. In short:
//  - building is two passes: objects and plain values first, then references
//    by path, so a reference may name an object later in the file; a prefab's
//    own references are resolved when its instance is built, before the
//    placing file's entry and overrides apply;
//  - a reference to a component is carried as its object and lands on that
//    object's first component of the kind (in files and in copies alike);
//  - component entries reserve the keys "type" and "enabled";
//  - dumps sort keys and round placement to 1e-4, so equal states dump equal.
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/SceneObject.h"

namespace clearlot {

class Engine;

// Builds the objects of a scene document under `container` without running
// any hook (the engine creates them afterwards). Returns false with a one-line
// error naming `label` (the file), the object and the field when the document
// is wrong; `container` may then hold a partial tree, which the caller drops.
// `prefabsRead`, when given, receives every prefab file the build read.
bool BuildSceneObjects(Engine& engine, const nlohmann::json& document, const std::string& label, SceneObject& container,
                       std::string* error, std::vector<std::string>* prefabsRead = nullptr);

// A deep copy of `source`'s subtree under `parent` (the top of the scene when
// null), with its components and their designer-set values; references into
// the copied subtree are remapped to the copy. No hook runs.
SceneObject& CopyHierarchy(Engine& engine, const SceneObject& source, SceneObject* parent);

// Every object's placement, activity and designer-set fields, references as paths.
nlohmann::json DumpObject(const SceneObject& object);
nlohmann::json DumpWorld(const Engine& engine);

}  // namespace clearlot
