#pragma once
// The command line every front end understands. Parsing is pure (no files
// are opened and no environment is read), so the defaults that depend on the
// machine are filled in afterwards by the front end.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace clearlot {

struct CommandLine {
    bool help = false;
    bool headless = false;
    int scene = 0;
    std::uint64_t seed = 1;
    bool seedGiven = false;                // --seed was on the command line
    std::optional<std::string> prefsPath;  // default: DefaultPrefsPath()
    std::optional<std::string> tapsPath;
    double untilSeconds = 30;  // simulated real time
    bool events = false;
    bool checkInvariants = false;         // check the board's invariants after every step
    bool autoplay = false;                // the level played by the solver's taps
    std::optional<std::string> assetDir;  // default: $CLEARLOT_ASSETS, then the installed or the build's folder
    std::string adsProfile = "normal";    // how the house-ad networks behave (HouseAds.h)
    bool offline = false;                 // the device reports no network

    // The window's own options; a headless run refuses them.
    bool untilGiven = false;                    // a window runs until it is closed unless --until is given
    std::optional<std::string> recordPath;      // the taps a person makes, written as a taps file
    std::optional<std::string> screenshotPath;  // a PNG of the window at screenshotAt, then exit
    std::optional<double> screenshotAt;         // simulated seconds
    bool fps = false;                           // a frame-rate label in the corner
    bool stats = false;                         // one JSON line of frame figures at exit
    int width = 0, height = 0;                  // --size WxH; 0 picks the default
    std::optional<std::string> analyticsUrl;    // the collector the window uploads analytics to

    // The first window-only option given ("--record"), empty when there is none.
    std::string FirstWindowOption() const;
};

struct ParseResult {
    CommandLine options;
    // One line naming the option and what is wrong with it; empty on success.
    std::string error;
    bool ok() const { return error.empty(); }
};

// `args` excludes the program name. Options take "--name VALUE" or
// "--name=VALUE"; a repeated option keeps its last value.
ParseResult ParseArgs(const std::vector<std::string>& args);
ParseResult ParseArgs(int argc, const char* const* argv);

// One option as --help and the README's option table describe it; both are
// made from this one list, and a test holds the parser to it.
struct OptionHelp {
    const char* name;   // "--seed"
    const char* value;  // "N", or "" for a switch
    const char* text;   // one sentence or a few; `code` marks are kept for the README
    bool windowOnly;
};
const std::vector<OptionHelp>& Options();

// The --help text, ending in a line break.
std::string HelpText(const std::string& program);

}  // namespace clearlot
