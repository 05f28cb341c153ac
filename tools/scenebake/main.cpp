// clearlot_scenebake ASSETS OUT
// Bakes every scene of ASSETS/build.json into OUT, one image per scene
// (engine/SceneImage.h), so that a start builds its scene without reading
// JSON. A scene that cannot be baked is named and left out: it loads from
// its file as before.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "engine/Engine.h"
#include "engine/SceneImage.h"
#include "frontends/common/FileAssetSource.h"
#include "game/GameRegistry.h"

namespace {

bool WriteFile(const std::filesystem::path& path, const std::string& bytes) {
    std::filesystem::path tmp = path.string() + ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!out) return false;
    }
    std::error_code ec;
    std::filesystem::rename(tmp, path, ec);
    return !ec;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace clearlot;
    if (argc != 3) {
        std::fprintf(stderr, "usage: clearlot_scenebake ASSETS OUT\n");
        return 2;
    }
    const std::filesystem::path out = argv[2];
    std::error_code ec;
    std::filesystem::create_directories(out, ec);
    // Images of scenes no longer listed would only be read to be refused.
    for (const auto& entry : std::filesystem::directory_iterator(out, ec))
        if (entry.path().extension() == ".img") std::filesystem::remove(entry.path(), ec);

    FileAssetSource assets(argv[1]);
    Engine engine(1);
    RegisterGameComponents(engine.registry());
    engine.SetAssetSource(&assets);
    std::string error;
    if (!engine.LoadBuildList(&error)) return std::fprintf(stderr, "clearlot_scenebake: %s\n", error.c_str()), 1;
    int baked = 0;
    for (const std::string& path : engine.buildList()) {
        std::optional<std::string> text = assets.ReadText(path);
        std::string image;
        if (!text) {
            std::fprintf(stderr, "clearlot_scenebake: %s: left out, %s\n", path.c_str(), assets.lastError().c_str());
            continue;
        }
        if (!engine.BakeSceneImage(*text, path, image, &error)) {
            std::fprintf(stderr, "clearlot_scenebake: left out: %s\n", error.c_str());
            continue;
        }
        if (!WriteFile(out / SceneImage::FileName(path), image))
            return std::fprintf(stderr, "clearlot_scenebake: cannot write into %s\n", out.c_str()), 1;
        ++baked;
    }
    if (!WriteFile(out / "baked", std::to_string(baked) + " scenes\n"))
        return std::fprintf(stderr, "clearlot_scenebake: cannot write into %s\n", out.c_str()), 1;
    return 0;
}
