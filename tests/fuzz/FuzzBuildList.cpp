// The build list: read, then the game started from its scene 0 as the program does.
#include "FuzzSupport.h"
#include "game/FixedStepRunner.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace clearlot;
    fuzz_support::Assets assets;
    assets.files["build.json"] = fuzz_support::Text(data, size);
    FixedStepRunner runner(1);
    fuzz_support::QuietLog quiet;
    runner.engine().log().SetSink(&quiet);
    std::string error;
    if (!runner.Start(assets, nullptr, 0, &error)) {
        FUZZ_CHECK(!error.empty());
        return 0;
    }
    for (int i = 0; i < 3; ++i) runner.StepOnce();
    return 0;
}
