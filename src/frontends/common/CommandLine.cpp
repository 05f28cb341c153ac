/*
 * Turns the argument list into a CommandLine, or into one line of error text, and prints the
 * matching --help text. ParseArgs walks a Parser over the arguments: each call of One handles one
 * option and moves the shared index past a separate value, and the first failure ends the walk.
 * Checks that need two options together wait until the walk is over. HelpText is laid out from the
 * table in Options, which the parser does not read, so a new option has to be added in both
 * places.
 */
#include "frontends/common/CommandLine.h"

#include "core/Numbers.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>

#include "frontends/common/HouseAds.h"
#include "frontends/common/OtlpLogs.h"

namespace clearlot {

namespace {

bool ParseUnsigned(const std::string& text, std::uint64_t max, std::uint64_t& out) {
    return ParseDecimalUnsigned(text, max, out);
}

// About 31 years of simulated time: far past any run, and its step count still fits a frame counter.
constexpr double kMaxSeconds = 1e9;
// Both bounds apply to each side separately and are inclusive; the upper one also keeps the later
// casts to int in range.
constexpr std::uint64_t kMinWindowSide = 64;
constexpr std::uint64_t kMaxWindowSide = 16384;

// Accepts both ends of the range, 0 and 1e9. `out` is written only on success.
bool ParseSeconds(const std::string& text, double& out) {
    double value = 0;
    if (!ParseDecimalReal(text, value) || value < 0 || value > kMaxSeconds) return false;
    out = value;
    return true;
}

// Holds the arguments by reference, so the list must outlive the parser. `i` is the argument being
// read; both Value and the loop in ParseArgs move it.
struct Parser {
    const std::vector<std::string>& args;
    std::size_t i = 0;
    ParseResult result;

    // Returns false so that a caller can record the message and stop in one statement, `return
    // Fail(...)`.
    bool Fail(std::string message) {
        result.error = std::move(message);
        return false;
    }

    // The value of an option that takes one, from "--name=VALUE" or the next argument.
    bool Value(const std::string& name, const std::optional<std::string>& inlineValue, std::string& out) {
        // An inline value is taken as it is, even when empty or starting with "--", and `i` stays
        // put because nothing more was consumed.
        if (inlineValue) {
            out = *inlineValue;
            return true;
        }
        // A following argument that looks like an option is not swallowed: "--taps --events"
        // reports a missing value for --taps. Such a value can still be given as
        // "--taps=--events". A bare "--" is only two characters long and does count as a value.
        if (i + 1 >= args.size() || (args[i + 1].size() > 2 && args[i + 1].compare(0, 2, "--") == 0))
            return Fail(name + ": missing value");
        out = args[++i];
        return true;
    }

    // Handles the option at args[i], and its value if that is a separate argument. On false,
    // result.error is set and the walk must stop.
    bool One() {
        const std::string& arg = args[i];
        if (arg.size() < 3 || arg.compare(0, 2, "--") != 0)
            return Fail("unexpected argument \"" + arg + "\" (see --help)");
        std::string name = arg;
        std::optional<std::string> inlineValue;
        // Splits at the first '=' only, so "--taps=a=b" gives the name "--taps" and the value
        // "a=b".
        if (std::size_t eq = arg.find('='); eq != std::string::npos) {
            name = arg.substr(0, eq);
            inlineValue = arg.substr(eq + 1);
        }
        CommandLine& o = result.options;
        auto flag = [&](bool& target) {
            // Tests for the presence of a value, not its content, so "--fps=" is refused just like
            // "--fps=1".
            if (inlineValue) return Fail(name + ": takes no value");
            target = true;
            return true;
        };
        std::string v;
        if (name == "--help") return flag(o.help);
        if (name == "--headless") return flag(o.headless);
        if (name == "--events") return flag(o.events);
        if (name == "--check-invariants") return flag(o.checkInvariants);
        if (name == "--autoplay") return flag(o.autoplay);
        if (name == "--offline") return flag(o.offline);
        if (name == "--ads") {
            if (!Value(name, inlineValue, v)) return false;
            // The profile name is checked here, so a misspelt one fails with the list of choices
            // before anything runs; only the name is stored.
            if (!AdProfileNamed(v)) return Fail("--ads " + v + ": expected one of " + AdProfileList());
            o.adsProfile = v;
            return true;
        }
        if (name == "--scene") {
            if (!Value(name, inlineValue, v)) return false;
            std::uint64_t n = 0;
            // The INT_MAX limit is what makes the cast to int below lossless.
            if (!ParseUnsigned(v, INT_MAX, n)) return Fail("--scene " + v + ": expected a build index (0, 1, ...)");
            o.scene = static_cast<int>(n);
            return true;
        }
        if (name == "--seed") {
            if (!Value(name, inlineValue, v)) return false;
            if (!ParseUnsigned(v, UINT64_MAX, o.seed))
                return Fail("--seed " + v + ": expected a whole number from 0 to 18446744073709551615");
            // The seed field already defaults to 1, so only this flag tells "--seed 1" apart from
            // no --seed at all.
            o.seedGiven = true;
            return true;
        }
        if (name == "--until") {
            if (!Value(name, inlineValue, v)) return false;
            if (!ParseSeconds(v, o.untilSeconds))
                return Fail("--until " + v + ": expected a number of seconds from 0 to 1e9");
            // Needed because untilSeconds has a default of 30: "--until 30" and no --until leave
            // the same number behind.
            o.untilGiven = true;
            return true;
        }
        if (name == "--fps") return flag(o.fps);
        if (name == "--stats") return flag(o.stats);
        if (name == "--at") {
            if (!Value(name, inlineValue, v)) return false;
            // Parsed into a local first, because screenshotAt is an optional that must stay empty
            // unless a valid time was given; ParseArgs tests that afterwards.
            double at = 0;
            if (!ParseSeconds(v, at)) return Fail("--at " + v + ": expected a number of seconds from 0 to 1e9");
            o.screenshotAt = at;
            return true;
        }
        if (name == "--size") {
            if (!Value(name, inlineValue, v)) return false;
            std::size_t x = v.find('x');
            std::uint64_t w = 0, h = 0;
            // The test for a missing 'x' has to come first. Without it "1280" would pass as
            // 1280x1280: substr(0, npos) is the whole text, and x + 1 wraps round to 0, so the
            // second substr is the whole text too.
            if (x == std::string::npos || !ParseUnsigned(v.substr(0, x), kMaxWindowSide, w) ||
                !ParseUnsigned(v.substr(x + 1), kMaxWindowSide, h) || w < kMinWindowSide || h < kMinWindowSide)
                return Fail("--size " + v + ": expected WIDTHxHEIGHT in pixels, each from 64 to 16384 (e.g. 1280x720)");
            o.width = static_cast<int>(w);
            o.height = static_cast<int>(h);
            return true;
        }
        // Shared by the options that name a file or folder. Nothing is opened here; only an empty
        // name, as in "--prefs=", is refused.
        auto path = [&](std::optional<std::string>& target) {
            if (!Value(name, inlineValue, v)) return false;
            if (v.empty()) return Fail(name + ": empty file name");
            target = v;
            return true;
        };
        if (name == "--analytics-url") {
            if (!Value(name, inlineValue, v)) return false;
            // The check answers with a reason, and an empty reason means the URL is accepted; any
            // other goes into the error line after the URL.
            if (std::string why = CheckAnalyticsEndpoint(v); !why.empty())
                return Fail("--analytics-url " + v + ": " + why);
            o.analyticsUrl = v;
            return true;
        }
        if (name == "--prefs") return path(o.prefsPath);
        if (name == "--taps") return path(o.tapsPath);
        if (name == "--assets") return path(o.assetDir);
        if (name == "--record") return path(o.recordPath);
        if (name == "--screenshot") return path(o.screenshotPath);
        return Fail("unknown option " + name + " (see --help)");
    }
};

}  // namespace

ParseResult ParseArgs(const std::vector<std::string>& args) {
    Parser p{args, 0, {}};
    // `i` stands on the last argument consumed when One returns, so the increment works for both
    // forms: "--seed 7" moves it by two in all, "--seed=7" by one.
    for (; p.i < args.size(); ++p.i)
        if (!p.One()) break;
    // Checked after the loop so that --at may come before or after --screenshot.
    if (p.result.ok() && p.result.options.screenshotAt && !p.result.options.screenshotPath)
        p.result.error = "--at: only with --screenshot FILE";
    // A failed parse hands back plain defaults, never the options read before the error; even a
    // --help given earlier is dropped.
    if (!p.result.ok()) p.result.options = CommandLine{};
    return p.result;
}

// Tests in a fixed order, not the order typed: "--fps --record FILE" gives "--record". --at needs
// no test of its own, since ParseArgs refuses it without --screenshot, and --until is left out
// because headless runs take it too.
std::string CommandLine::FirstWindowOption() const {
    if (recordPath) return "--record";
    if (screenshotPath) return "--screenshot";
    if (fps) return "--fps";
    if (stats) return "--stats";
    // Width and height are set together and are at least 64 when given, so a width of 0 means
    // there was no --size.
    if (width > 0) return "--size";
    if (analyticsUrl) return "--analytics-url";
    return "";
}

// Skips argv[0], the program name; with no further arguments the result is the defaults.
ParseResult ParseArgs(int argc, const char* const* argv) {
    std::vector<std::string> args;
    for (int k = 1; k < argc; ++k) args.emplace_back(argv[k]);
    return ParseArgs(args);
}

// Built on the first call and kept until the program ends, so the returned reference stays valid.
// The order here is the order within each group of the help text.
const std::vector<OptionHelp>& Options() {
    static const std::vector<OptionHelp> options = {
        {"--headless", "", "run without a window, on a virtual clock", false},
        {"--scene", "INDEX", "build index of the scene to start in (default 0)", false},
        {"--seed", "N",
         "master random seed; the same seed, scene, taps and preferences give the same event log. Headless "
         "default 1; the window draws a fresh one each launch, which --record writes into its taps file (a taps "
         "file's `seed N` line comes before the default)",
         false},
        {"--prefs", "FILE",
         "preference file, with its write log FILE.log beside it (default $XDG_DATA_HOME/clearlot/prefs.json, "
         "else ~/.local/share/clearlot/prefs.json); progress is kept there, so a second run goes on from the "
         "first",
         false},
        {"--taps", "FILE", "scripted taps, one `SECONDS TARGET` a line", false},
        {"--until", "SECONDS", "simulated seconds to run (headless default 30; a window runs until it is closed)",
         false},
        {"--events", "", "write game events to stdout as JSON lines", false},
        {"--check-invariants", "",
         "check the board's invariants after every step; a broken one is named on stderr with its frame, and "
         "the run exits with status 3",
         false},
        {"--autoplay", "",
         "play the level with the solver's taps for this seed (without --until, until 3 s after it is won or "
         "lost)",
         false},
        {"--assets", "DIR",
         "asset folder (default $CLEARLOT_ASSETS, else the installed one, else the source tree's assets/)", false},
        {"--ads", "PROFILE",
         "how the house ads behave: normal (default; every load fills in 0.3-1.5 s), nofill, flaky (a third of "
         "loads fail, a tenth of shows fail to open, a fifth of secondary rewarded shows are skipped), offline, "
         "off (no networks)",
         false},
        {"--offline", "", "the device reports no network", false},
        {"--help", "", "show this text", false},
        {"--size", "WxH", "window size in pixels (default 720x1280, scaled down to fit the screen)", true},
        {"--record", "FILE", "write every tap of the run as a taps file, so a game played by hand replays headless",
         true},
        {"--screenshot", "FILE",
         "write a PNG of the window at --at SECONDS of simulated time, then exit (needs no display: it draws "
         "off-screen)",
         true},
        {"--at", "SECONDS", "when to take the screenshot (default 0)", true},
        {"--fps", "", "show the frame rate", true},
        {"--stats", "",
         "at exit, one JSON line of frame figures on stderr (frames, draw_calls_max, draw_cpu_ms_median, "
         "fps_median, ...)",
         true},
        {"--analytics-url", "URL",
         "send the analytics queue to the OpenTelemetry collector at URL (OTLP/HTTP JSON, POST URL/v1/logs); "
         "default $CLEARLOT_ANALYTICS_URL, else nothing is ever sent",
         true},
    };
    return options;
}

namespace {

// One option of the --help text: its name and value on the left, its text
// wrapped to 80 columns beside them (or below them, when the name is long).
void AppendOption(std::string& out, const OptionHelp& option) {
    constexpr std::size_t kIndent = 21, kWidth = 80;
    std::string left = "  " + std::string(option.name) + (option.value[0] ? " " + std::string(option.value) : "");
    std::string line = left;
    // The left part needs at least one space before column 21. "  --check-invariants" has 20
    // characters and just fits; "  --analytics-url URL" has 21 and gets a line of its own.
    if (line.size() + 1 > kIndent) {
        out += line + "\n";
        line.clear();
    }
    std::string text = option.text;
    // The README's code marks are for the page; the terminal shows quotes.
    for (char& c : text)
        if (c == '`') c = '"';
    std::size_t at = 0;
    while (at < text.size()) {
        // On the first line this pads after the option's name; on later lines, which start empty,
        // it makes the whole indent.
        line.resize(kIndent, ' ');
        std::size_t room = kWidth - kIndent;
        // There is room for 59 characters. The search starts at at + 59 itself, because a space
        // there is dropped at the break and still leaves a full line of 59.
        std::size_t end = text.size() - at <= room ? text.size() : text.rfind(' ', at + room);
        // No space after `at` within the room means a single word is too long for it; the word is
        // kept whole and overruns the 80 columns up to the next space, or to the end of the text.
        if (end == std::string::npos || end <= at) end = text.find(' ', at + room);
        if (end == std::string::npos) end = text.size();
        line += text.substr(at, end - at);
        out += line + "\n";
        line.clear();
        // Steps over the space the line was broken at, so the next line does not begin with it.
        // `end` is past `at` here, which is why the loop finishes.
        at = end < text.size() ? end + 1 : end;
    }
}

}  // namespace

// Goes through the table twice, once for each value of windowOnly, so options of both kinds may be
// mixed in the table.
std::string HelpText(const std::string& program) {
    std::string out = "Usage: " + program +
                      " [--headless] [options]\n"
                      "\n"
                      "Plays clearlot in a window, with the mouse or a finger. With --headless it\n"
                      "runs without a window on a virtual clock; either way the game advances in\n"
                      "fixed steps of 1/120 s, so the same seed, scene and taps give the same game.\n"
                      "\n"
                      "Options:\n";
    for (const OptionHelp& option : Options())
        if (!option.windowOnly) AppendOption(out, option);
    out += "\nWindow only:\n";
    for (const OptionHelp& option : Options())
        if (option.windowOnly) AppendOption(out, option);
    out +=
        "\n"
        "Keys: C switches the colour symbols on and off. Esc opens the pause panel in\n"
        "a level, a second Esc asks whether to quit; elsewhere Esc quits.\n"
        "\n"
        "Taps file: SECONDS are seconds of real time since the start of the run, so\n"
        "taps still arrive while game time is paused; TARGET is an object path\n"
        "(\"Level/Lot/A\") or \"ui:NAME\" for a button. A tap is handled in the step in\n"
        "which real time reaches its SECONDS. It lands where a finger would press its\n"
        "target: a panel, an ad or another object lying over it takes it instead (a\n"
        "\"tap_blocked\" event says what). \"#\" at the start of a line or after a\n"
        "space starts a comment; blank lines are ignored.\n"
        "\n"
        "Exit status: 0 after a run, 2 for a bad argument, taps file, build list or scene,\n"
        "3 for a broken invariant (--check-invariants), 4 when no window can be opened.\n";
    return out;
}

}  // namespace clearlot
