// A prefab file: the fuzzer's bytes stand in for the car prefab, placed twice
// by a small scene (once with overrides), then a few steps are played.
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace clearlot;
    Engine engine(1);
    RegisterGameComponents(engine.registry());
    fuzz_support::QuietLog quiet;
    engine.log().SetSink(&quiet);
    fuzz_support::Assets assets;
    assets.files["prefabs/fuzz.json"] = fuzz_support::Text(data, size);
    engine.SetAssetSource(&assets);
    static const char* kScene = R"({"objects": [
        {"prefab": "prefabs/fuzz.json", "name": "A", "position": [0, 1, 0]},
        {"prefab": "prefabs/fuzz.json", "name": "B", "position": [3, 1, 0], "overrides": {"": {"active": true}}}
    ]})";
    std::string error;
    if (!engine.LoadSceneFromText(kScene, "fuzz-scene.json", &error)) {
        FUZZ_CHECK(!error.empty());
        return 0;
    }
    for (int i = 0; i < 3; ++i) engine.Step();
    return 0;
}
