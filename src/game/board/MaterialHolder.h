#pragma once
// A data asset shared by every level that names it: a list of material names,
// each bound to the colour its name contains. Levels refer to a holder by its
// asset path; the file is read once per process and the colour map is rebuilt
// at every level start, because the asset outlives the level.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/ColorEnum.h"
#include "engine/Fields.h"

namespace clearlot {

class Engine;
class IAssetSource;

class MaterialHolder {
public:
    // Later entries win for a colour that several names contain.
    std::vector<std::string> materialsList;

    void InitializeMaterialDictionary();
    // Null (and one line naming the colour in the log of `engine`, if given)
    // when no material has that colour.
    const std::string* FindMaterialByName(ColorEnum type, Engine* engine) const;
    // Nothing (and a log line) for an empty list. The draw is the engine's
    // own stream; without an engine, a fixed one.
    std::optional<std::vector<std::string>> GetRandomMaterials(int count, Engine* engine) const;

    bool hasDictionary() const { return materialDictionary.has_value(); }

    // The holder stored at `path` ({"materialsList": ["Red_Car", ...]}), read
    // through `assets` the first time it is asked for and kept for the rest of
    // the process. Null with `error` set when the file is missing or malformed.
    // `missing` tells a file that is not there (the level keeps its look)
    // from one that is there but broken.
    static MaterialHolder* Load(IAssetSource* assets, const std::string& path, std::string* error,
                                bool* missing = nullptr);
    // Forgets every loaded holder (tests that serve their own files).
    static void ClearCache();

private:
    std::optional<std::map<ColorEnum, std::string>> materialDictionary;
};

// A designer-set reference to a holder asset: written as its path in scene
// files, resolved on the owner's creation.
struct MaterialHolderRef {
    std::string path;
    MaterialHolder* holder = nullptr;

    MaterialHolder* operator->() const { return holder; }
    explicit operator bool() const { return holder != nullptr; }
};

template <>
struct FieldCodec<MaterialHolderRef> {
    static Json Write(const MaterialHolderRef& r, RefCodec&) { return r.path.empty() ? Json(nullptr) : Json(r.path); }
    static bool Read(const Json& j, MaterialHolderRef& r, RefCodec&, std::string& err) {
        if (j.is_null()) {
            r = {};
            return true;
        }
        if (!j.is_string()) return err = "expected the path of a material holder asset", false;
        r.path = j.get<std::string>();
        r.holder = nullptr;
        return true;
    }
};

// Baked as its path alone: the holder is found on the owner's creation, as from a file.
template <>
struct ImageCodec<MaterialHolderRef> {
    static void Pack(const MaterialHolderRef& r, ImageWriter& w) { w.Str(r.path); }
    static bool Unpack(ImageReader& r, MaterialHolderRef& v) {
        v.holder = nullptr;
        return r.Str(v.path);
    }
};

}  // namespace clearlot
