#pragma once
// Where the game's own data lies: the asset folder, the synthesized sounds,
// the baked text atlas and the baked scene images, and the programs it hands
// over to. A program that `cmake --install` (or the .deb) put under a prefix
// finds them in PREFIX/share/clearlot/ from its own folder (PREFIX/bin/, or
// PREFIX/lib/clearlot/ for the window program); a program run from its build
// folder uses the build's and the source tree's, as configured.
#include <filesystem>
#include <string>

namespace clearlot {

struct DataPaths {
    std::string assets;       // assets/: build.json, scenes, prefabs, palette, fonts
    std::string sounds;       // the synthesized clips (WAV)
    std::string fontAtlas;    // the baked text atlas
    std::string sceneImages;  // the baked scene images
};

// The folder of the running program (/proc/self/exe), "." when it cannot be read.
std::filesystem::path ProgramFolder();

// The data of an installed program when the folders around `programFolder`
// hold it, else the build's.
DataPaths FindDataPaths(const std::filesystem::path& programFolder);
// For the running program; worked out once.
const DataPaths& InstalledOrBuildData();

// `name` beside the running program, else in the prefix's lib/clearlot/,
// where an installed program's private helpers live.
std::filesystem::path HelperProgram(const std::string& name);

}  // namespace clearlot
