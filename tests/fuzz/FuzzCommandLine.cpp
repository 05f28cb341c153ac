// The command line: the bytes split at NUL into arguments. Parsing either
// fails with one line or gives options within their documented ranges.
#include <vector>

#include "FuzzSupport.h"
#include "frontends/common/CommandLine.h"
#include "frontends/common/StdSinks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace clearlot;
    std::vector<std::string> args;
    std::string current;
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            args.push_back(current);
            current.clear();
        } else {
            current += static_cast<char>(data[i]);
        }
    }
    if (!current.empty()) args.push_back(current);
    ParseResult r = ParseArgs(args);
    if (!r.ok()) {
        // What the program prints: one line, whatever the arguments held.
        std::string line = EscapeControlCharacters(r.error);
        for (char c : line) FUZZ_CHECK(static_cast<unsigned char>(c) >= 0x20 && c != 0x7f);
        return 0;
    }
    const CommandLine& o = r.options;
    FUZZ_CHECK(o.scene >= 0);
    FUZZ_CHECK(o.untilSeconds >= 0 && o.untilSeconds <= 1e9);
    FUZZ_CHECK(!o.screenshotAt || (*o.screenshotAt >= 0 && *o.screenshotAt <= 1e9));
    FUZZ_CHECK(o.width == 0 || (o.width >= 64 && o.width <= 16384 && o.height >= 64 && o.height <= 16384));
    return 0;
}
