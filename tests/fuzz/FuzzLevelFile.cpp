// The hand-written level file, and the scene built from it when it parses:
// a level that parses must build a scene the engine loads.
#include <cstdio>
#include <cstdlib>

#include "FuzzSupport.h"
#include "levels/LevelFile.h"
#include "levels/SceneBuilder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace clearlot;
    auto parsed = levels::ParseLevel(fuzz_support::Text(data, size), "fuzz.txt");
    if (!parsed.level) return 0;
    std::string scene = levels::BuildSceneText(*parsed.level);
    Engine engine(1);
    RegisterGameComponents(engine.registry());
    fuzz_support::QuietLog quiet;
    engine.log().SetSink(&quiet);
    fuzz_support::Assets assets;
    engine.SetAssetSource(&assets);
    std::string error;
    bool loaded = engine.LoadSceneFromText(scene, "built.json", &error);
    if (!loaded) std::fprintf(stderr, "%s\n", error.c_str());
    FUZZ_CHECK(loaded);
    for (int i = 0; i < 3; ++i) engine.Step();
    return 0;
}
