/*
 * Locates the game's data and helper programs from the folder of the running executable. An
 * installed layout is recognised by its assets/build.json; otherwise the paths compiled in by the
 * build are used.
 */
#include "frontends/common/DataPaths.h"

#include <system_error>

namespace clearlot {

namespace fs = std::filesystem;

fs::path ProgramFolder() {
    std::error_code ec;
    fs::path self = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::path(".") : self.parent_path();
}

DataPaths FindDataPaths(const fs::path& programFolder) {
    // bin/ and lib/clearlot/ lie one and two levels below the prefix.
    for (const char* up : {"..", "../.."}) {
        fs::path share = programFolder / up / "share" / "clearlot";
        std::error_code ec;
        // One file vouches for the whole folder; the other three paths are returned unchecked. The
        // error_code form turns a failed lookup into false instead of an exception.
        if (fs::is_regular_file(share / "assets" / "build.json", ec)) {
            share = share.lexically_normal();
            return {(share / "assets").string(), (share / "sounds").string(), (share / "fonts" / "atlas.bin").string(),
                    (share / "scene-images").string()};
        }
    }
    return {CLEARLOT_ASSET_DIR, CLEARLOT_SOUND_DIR, CLEARLOT_FONT_ATLAS, CLEARLOT_SCENE_IMAGE_DIR};
}

const DataPaths& InstalledOrBuildData() {
    static const DataPaths paths = FindDataPaths(ProgramFolder());
    return paths;
}

fs::path HelperProgram(const std::string& name) {
    const fs::path folder = ProgramFolder();
    std::error_code ec;
    if (fs::exists(folder / name, ec)) return folder / name;
    fs::path installed = folder / ".." / "lib" / "clearlot" / name;
    if (fs::exists(installed, ec)) return installed.lexically_normal();
    // Found in neither place: the path beside the program is returned anyway, so callers can get a
    // path that does not exist.
    return folder / name;
}

}  // namespace clearlot
