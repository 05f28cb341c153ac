#pragma once
// A scene baked at build time: the object tree a scene file and its prefabs
// expand to, as it stands before any hook runs, in a form that loads without
// reading JSON. Objects and components come in the order they were made (so
// they get their tracking ids in the same order), each object with its
// parent, name, tag, activity and exact local placement, each component with
// its fields in Describe() order, references as object indices.
//
// An image names every text it was built from (the scene and each prefab)
// with its length and hash, and each component kind with the names of its
// fields. It is used only while all of them read exactly so now (a prefab
// whose asset source still gives the stamp it gave at baking is not read
// again: the stamp says its bytes are the same); an edited
// asset, another --assets folder, a kind whose fields changed or a damaged
// image makes the engine read the scene file instead, which gives the same
// world.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace clearlot {

class Engine;
class SceneObject;

class SceneImage {
public:
    // 64-bit hash of a text; an image's key for what it was built from.
    static std::uint64_t Hash(std::string_view text);
    // The file an image of the scene `label` is kept in inside an image folder:
    // named from the hash of the label, so no asset name ever becomes a path.
    static std::string FileName(std::string_view label);

    // A prefab file a scene was built from, with the asset source's stamp of
    // it, taken before its text was read.
    struct Prefab {
        std::string path;
        std::string text;
        std::uint64_t stamp = 0;
    };
    // The image of `container`'s subtree (built from `sceneText` and the
    // prefab files `prefabs`). False with `error` set when the tree cannot be
    // baked (a reference out of the scene).
    static bool Write(const SceneObject& container, std::string_view label, std::string_view sceneText,
                      const std::vector<Prefab>& prefabs, std::string& out, std::string& error);

    // Builds the image's objects under `container` (deferred, no hooks), after
    // checking that `sceneText` and every prefab the engine's asset source
    // holds are what the image was built from. False when the image does not
    // fit or is damaged; `container` may then hold a partial tree to drop.
    static bool Build(Engine& engine, std::string_view image, std::string_view label, std::string_view sceneText,
                      SceneObject& container);
};

}  // namespace clearlot
