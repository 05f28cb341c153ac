// A materials list: read as the vehicles' material holder, then a whole
// shipped level is loaded over it and played for a few steps.
#include "FuzzSupport.h"
#include "game/board/MaterialHolder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace clearlot;
    MaterialHolder::ClearCache();
    fuzz_support::Assets assets;
    assets.files["materials/vehicles.json"] = fuzz_support::Text(data, size);
    std::string error;
    MaterialHolder* holder = MaterialHolder::Load(&assets, "materials/vehicles.json", &error);
    if (!holder) {
        FUZZ_CHECK(!error.empty());
        MaterialHolder::ClearCache();
        return 0;
    }
    for (int c = 0; c <= 8; ++c) (void)holder->FindMaterialByName(static_cast<ColorEnum>(c), nullptr);
    Engine engine(1);
    RegisterGameComponents(engine.registry());
    fuzz_support::QuietLog quiet;
    engine.log().SetSink(&quiet);
    engine.SetAssetSource(&assets);
    auto scene = assets.ReadText("scenes/levels/level_01.json");
    FUZZ_CHECK(scene.has_value());
    if (engine.LoadSceneFromText(*scene, "level_01.json", &error))
        for (int i = 0; i < 3; ++i) engine.Step();
    MaterialHolder::ClearCache();
    return 0;
}
