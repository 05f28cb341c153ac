// The taps file: parsed taps are in time order, never before the start, and
// each names a target.
#include <cmath>

#include "FuzzSupport.h"
#include "frontends/common/TapScript.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace clearlot;
    TapScriptResult r = ParseTapScript(fuzz_support::Text(data, size), "fuzz.taps");
    if (!r.ok()) {
        FUZZ_CHECK(r.taps.empty());
        FUZZ_CHECK(r.error.find('\n') == std::string::npos);
        return 0;
    }
    double last = 0;
    for (const auto& t : r.taps) {
        FUZZ_CHECK(std::isfinite(t.seconds) && t.seconds >= last);
        FUZZ_CHECK(!t.target.empty());
        last = t.seconds;
    }
    return 0;
}
