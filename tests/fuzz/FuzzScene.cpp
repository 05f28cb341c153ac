// A scene file, loaded with the shipped prefabs and materials and played for
// a few steps: a bad file gets its one-line error, a good one runs.
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace clearlot;
    Engine engine(1);
    RegisterGameComponents(engine.registry());
    fuzz_support::QuietLog quiet;
    engine.log().SetSink(&quiet);
    fuzz_support::Assets assets;
    engine.SetAssetSource(&assets);
    std::string error;
    if (!engine.LoadSceneFromText(fuzz_support::Text(data, size), "fuzz.json", &error)) {
        FUZZ_CHECK(!error.empty());
        return 0;
    }
    for (int i = 0; i < 3; ++i) engine.Step();
    return 0;
}
