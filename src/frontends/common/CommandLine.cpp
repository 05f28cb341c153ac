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
constexpr std::uint64_t kMinWindowSide = 64;
constexpr std::uint64_t kMaxWindowSide = 16384;

bool ParseSeconds(const std::string& text, double& out) {
    double value = 0;
    if (!ParseDecimalReal(text, value) || value < 0 || value > kMaxSeconds) return false;
    out = value;
    return true;
}

struct Parser {
    const std::vector<std::string>& args;
    std::size_t i = 0;
    ParseResult result;

    bool Fail(std::string message) {
        result.error = std::move(message);
        return false;
    }

    // The value of an option that takes one, from "--name=VALUE" or the next argument.
    bool Value(const std::string& name, const std::optional<std::string>& inlineValue, std::string& out) {
        if (inlineValue) {
            out = *inlineValue;
            return true;
        }
        if (i + 1 >= args.size() || (args[i + 1].size() > 2 && args[i + 1].compare(0, 2, "--") == 0))
            return Fail(name + ": missing value");
        out = args[++i];
        return true;
    }

    bool One() {
        const std::string& arg = args[i];
        if (arg.size() < 3 || arg.compare(0, 2, "--") != 0)
            return Fail("unexpected argument \"" + arg + "\" (see --help)");
        std::string name = arg;
        std::optional<std::string> inlineValue;
        if (std::size_t eq = arg.find('='); eq != std::string::npos) {
            name = arg.substr(0, eq);
            inlineValue = arg.substr(eq + 1);
        }
        CommandLine& o = result.options;
        auto flag = [&](bool& target) {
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
            if (!AdProfileNamed(v)) return Fail("--ads " + v + ": expected one of " + AdProfileList());
            o.adsProfile = v;
            return true;
        }
        if (name == "--scene") {
            if (!Value(name, inlineValue, v)) return false;
            std::uint64_t n = 0;
            if (!ParseUnsigned(v, INT_MAX, n)) return Fail("--scene " + v + ": expected a build index (0, 1, ...)");
            o.scene = static_cast<int>(n);
            return true;
        }
        if (name == "--seed") {
            if (!Value(name, inlineValue, v)) return false;
            if (!ParseUnsigned(v, UINT64_MAX, o.seed))
                return Fail("--seed " + v + ": expected a whole number from 0 to 18446744073709551615");
            o.seedGiven = true;
            return true;
        }
        if (name == "--until") {
            if (!Value(name, inlineValue, v)) return false;
            if (!ParseSeconds(v, o.untilSeconds)) return Fail("--until " + v + ": expected a number of seconds from 0 to 1e9");
            o.untilGiven = true;
            return true;
        }
        if (name == "--fps") return flag(o.fps);
        if (name == "--stats") return flag(o.stats);
        if (name == "--at") {
            if (!Value(name, inlineValue, v)) return false;
            double at = 0;
            if (!ParseSeconds(v, at)) return Fail("--at " + v + ": expected a number of seconds from 0 to 1e9");
            o.screenshotAt = at;
            return true;
        }
        if (name == "--size") {
            if (!Value(name, inlineValue, v)) return false;
            std::size_t x = v.find('x');
            std::uint64_t w = 0, h = 0;
            if (x == std::string::npos || !ParseUnsigned(v.substr(0, x), kMaxWindowSide, w) ||
                !ParseUnsigned(v.substr(x + 1), kMaxWindowSide, h) || w < kMinWindowSide || h < kMinWindowSide)
                return Fail("--size " + v + ": expected WIDTHxHEIGHT in pixels, each from 64 to 16384 (e.g. 1280x720)");
            o.width = static_cast<int>(w);
            o.height = static_cast<int>(h);
            return true;
        }
        auto path = [&](std::optional<std::string>& target) {
            if (!Value(name, inlineValue, v)) return false;
            if (v.empty()) return Fail(name + ": empty file name");
            target = v;
            return true;
        };
        if (name == "--analytics-url") {
            if (!Value(name, inlineValue, v)) return false;
            if (std::string why = CheckAnalyticsEndpoint(v); !why.empty()) return Fail("--analytics-url " + v + ": " + why);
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
    for (; p.i < args.size(); ++p.i)
        if (!p.One()) break;
    if (p.result.ok() && p.result.options.screenshotAt && !p.result.options.screenshotPath)
        p.result.error = "--at: only with --screenshot FILE";
    if (!p.result.ok()) p.result.options = CommandLine{};
    return p.result;
}

std::string CommandLine::FirstWindowOption() const {
    if (recordPath) return "--record";
    if (screenshotPath) return "--screenshot";
    if (fps) return "--fps";
    if (stats) return "--stats";
    if (width > 0) return "--size";
    if (analyticsUrl) return "--analytics-url";
    return "";
}

ParseResult ParseArgs(int argc, const char* const* argv) {
    std::vector<std::string> args;
    for (int k = 1; k < argc; ++k) args.emplace_back(argv[k]);
    return ParseArgs(args);
}

std::string HelpText(const std::string& program) {
    return "Usage: " + program + " [--headless] [options]\n"
           "\n"
           "Plays clearlot in a window, with the mouse or a finger. With --headless it\n"
           "runs without a window on a virtual clock; either way the game advances in\n"
           "fixed steps of 1/120 s, so the same seed, scene and taps give the same game.\n"
           "\n"
           "Options:\n"
           "  --headless         run without a window\n"
           "  --scene INDEX      build index of the scene to start in (default 0)\n"
           "  --seed N           master random seed (headless default 1; the window draws a fresh one,\n"
           "                     which --record writes into its taps file)\n"
           "  --prefs FILE       preference file (default $XDG_DATA_HOME/clearlot/prefs.json,\n"
           "                     else ~/.local/share/clearlot/prefs.json)\n"
           "  --taps FILE        scripted taps, one \"SECONDS TARGET\" per line\n"
           "  --until SECONDS    simulated seconds to run (headless default 30; a window\n"
           "                     runs until it is closed)\n"
           "  --events           write game events to stdout as JSON lines\n"
           "  --check-invariants check the board's invariants after every step; a broken one\n"
           "                     is named on stderr with its frame, and the run exits with 3\n"
           "  --autoplay         play the level with the solver's taps for this seed (without\n"
           "                     --until, until 3 s after it is won or lost)\n"
           "  --assets DIR       asset folder (default $CLEARLOT_ASSETS, else the built-in one)\n"
           "  --ads PROFILE      how the house ads behave: normal (default; always fills,\n"
           "                     0.3-1.5 s to load), nofill, flaky (a third of loads fail,\n"
           "                     a tenth of shows fail to open, a fifth of secondary\n"
           "                     rewarded shows are skipped), offline, off (no networks)\n"
           "  --offline          the device reports no network\n"
           "  --help             show this text\n"
           "\n"
           "Window only:\n"
           "  --size WxH         window size in pixels (default 720x1280 scaled to the screen)\n"
           "  --record FILE      write the taps you make as a taps file, to replay headless\n"
           "  --screenshot FILE  write a PNG of the window at --at SECONDS of simulated time,\n"
           "                     then exit (works without a display: SDL_VIDEODRIVER=offscreen)\n"
           "  --at SECONDS       when to take the screenshot (default 0)\n"
           "  --fps              show the frame rate\n"
           "  --stats            at exit, one JSON line of frame figures on stderr\n"
           "  --analytics-url URL\n"
           "                     send the analytics queue to the OpenTelemetry collector at\n"
           "                     URL (OTLP/HTTP JSON, POST URL/v1/logs); default\n"
           "                     $CLEARLOT_ANALYTICS_URL, else nothing is ever sent\n"
           "  Keys: C switches the colour symbols on and off, Esc quits.\n"
           "\n"
           "Taps file: SECONDS are seconds of real time since the start of the run, so\n"
           "taps still arrive while game time is paused; TARGET is an object path\n"
           "(\"Lot/Car_3\") or \"ui:NAME\" for a button. A tap is handled in the step in\n"
           "which real time reaches its SECONDS. It lands where a finger would press its\n"
           "target: a panel, an ad or another object lying over it takes it instead (a\n"
           "\"tap_blocked\" event says what). \"#\" at the start of a line or after a\n"
           "space starts a comment; blank lines are ignored.\n"
           "\n"
           "Exit status: 0 after a run, 2 for a bad argument, taps file, build list or scene,\n"
           "4 when no window can be opened.\n";
}

}  // namespace clearlot
