/*
 * Loads lists of material names from JSON and answers which material belongs to a colour. Load
 * parses and checks a file once per path and keeps the holder in a process-wide cache.
 * InitializeMaterialDictionary must run on a holder before FindMaterialByName can succeed, since
 * loading fills only the list.
 */
#include "game/board/MaterialHolder.h"

#include <memory>

#include "engine/Engine.h"
#include "engine/JsonText.h"
#include "engine/Log.h"
#include "engine/Random.h"
#include "platform/Backends.h"

namespace clearlot {

namespace {
std::map<std::string, std::unique_ptr<MaterialHolder>>& Cache() {
    static std::map<std::string, std::unique_ptr<MaterialHolder>> cache;
    return cache;
}
void WriteLog(Engine* engine, std::string_view line) {
    if (engine) engine->log().Info(line);
}
}  // namespace

// Starts from an empty map on each call, so a rerun leaves no stale entries. A name containing two
// colour names is bound only to the one that comes first in kAllColors.
void MaterialHolder::InitializeMaterialDictionary() {
    materialDictionary.emplace();
    auto& map = *materialDictionary;
    for (const std::string& material : materialsList) {
        for (ColorEnum c : kAllColors) {
            if (material.find(ColorName(c)) != std::string::npos) {
                map[c] = material;
                break;
            }
        }
    }
}

const std::string* MaterialHolder::FindMaterialByName(ColorEnum type, Engine* engine) const {
    if (materialDictionary) {
        auto it = materialDictionary->find(type);
        if (it != materialDictionary->end()) return &it->second;
    }
    WriteLog(engine, "Material Not Found With the color " + std::string(ColorName(type)));
    return nullptr;
}

std::optional<std::vector<std::string>> MaterialHolder::GetRandomMaterials(int count, Engine* engine) const {
    if (materialsList.empty()) {
        WriteLog(engine, "Material list is empty!");
        return std::nullopt;
    }
    std::vector<std::string> copy = materialsList;
    Rng rng = engine ? engine->random().Stream("MaterialHolder.GetRandomMaterials") : Rng(1);
    // Shuffles a copy from the back, leaving the shared list in order: with four names, i runs 4,
    // 3, 2 and fixes places 3, 2 and 1. Range excludes its upper bound, so j stays below i.
    for (int i = static_cast<int>(copy.size()); i >= 2; --i) {
        int j = rng.Range(0, i);
        std::swap(copy[j], copy[i - 1]);
    }
    std::vector<std::string> out;
    // A count above the list's size returns every name once; zero or less returns an empty vector,
    // not nullopt.
    for (int i = 0; i < count && i < static_cast<int>(copy.size()); ++i) out.push_back(copy[i]);
    return out;
}

// Only success is cached, so a path that failed is read again on the next call. `error` is written
// on failure alone and keeps its old text otherwise.
MaterialHolder* MaterialHolder::Load(IAssetSource* assets, const std::string& path, std::string* error, bool* missing) {
    if (missing) *missing = false;
    auto& cache = Cache();
    if (auto it = cache.find(path); it != cache.end()) return it->second.get();
    auto fail = [&](const std::string& why) -> MaterialHolder* {
        if (error) *error = path + ": " + why;
        return nullptr;
    };
    if (!assets) return fail("no asset source to read the material holder from");
    auto text = assets->ReadText(path);
    if (!text) {
        // A reported read problem means the file could not be read, which must not be passed off
        // as missing.
        std::string problem = assets->ReadProblem();
        if (!problem.empty()) return fail(problem);
        if (missing) *missing = true;
        return fail("not found");
    }
    Json doc;
    try {
        doc = ParseJsonTextGeneral(*text);
    } catch (const Json::exception& ex) {
        return fail(JsonErrorReason(ex));
    }
    auto list = doc.is_object() ? doc.find("materialsList") : doc.end();
    if (!doc.is_object() || list == doc.end() || !list->is_array())
        return fail("expected {\"materialsList\": [\"material name\", ...]}");
    auto holder = std::make_unique<MaterialHolder>();
    for (std::size_t i = 0; i < list->size(); ++i) {
        if (!(*list)[i].is_string())
            return fail("field \"materialsList\": item " + std::to_string(i) + ": expected a material name");
        holder->materialsList.push_back((*list)[i].get<std::string>());
    }
    // The cache owns the holder, so callers must not delete it; the pointer stays valid as other
    // paths are added, until ClearCache.
    return cache.emplace(path, std::move(holder)).first->second.get();
}

void MaterialHolder::ClearCache() { Cache().clear(); }

}  // namespace clearlot
