#include "frontends/common/CommandLine.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>

namespace clearlot {

namespace {

// Whole decimal numbers only: "+3", " 3", "3.0" and "0x3" are refused so that
// a typo never silently becomes some other value.
bool ParseUnsigned(const std::string& text, std::uint64_t max, std::uint64_t& out) {
    if (text.empty() || text.size() > 20) return false;
    std::uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        std::uint64_t digit = static_cast<std::uint64_t>(c - '0');
        if (value > (max - digit) / 10) return false;
        value = value * 10 + digit;
    }
    out = value;
    return true;
}

// About 31 years of simulated time: far past any run, and its step count still fits a frame counter.
constexpr double kMaxSeconds = 1e9;

bool ParseSeconds(const std::string& text, double& out) {
    if (text.empty() || text.front() == ' ' || text.front() == '\t' || text.front() == '+') return false;
    const char* begin = text.c_str();
    char* end = nullptr;
    errno = 0;
    double value = std::strtod(begin, &end);
    if (end != begin + text.size() || errno == ERANGE || !std::isfinite(value) || value < 0 || value > kMaxSeconds)
        return false;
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
            return true;
        }
        if (name == "--until") {
            if (!Value(name, inlineValue, v)) return false;
            if (!ParseSeconds(v, o.untilSeconds)) return Fail("--until " + v + ": expected a number of seconds from 0 to 1e9");
            return true;
        }
        auto path = [&](std::optional<std::string>& target) {
            if (!Value(name, inlineValue, v)) return false;
            if (v.empty()) return Fail(name + ": empty file name");
            target = v;
            return true;
        };
        if (name == "--prefs") return path(o.prefsPath);
        if (name == "--taps") return path(o.tapsPath);
        if (name == "--assets") return path(o.assetDir);
        return Fail("unknown option " + name + " (see --help)");
    }
};

}  // namespace

ParseResult ParseArgs(const std::vector<std::string>& args) {
    Parser p{args, 0, {}};
    for (; p.i < args.size(); ++p.i)
        if (!p.One()) break;
    if (!p.result.ok()) p.result.options = CommandLine{};
    return p.result;
}

ParseResult ParseArgs(int argc, const char* const* argv) {
    std::vector<std::string> args;
    for (int k = 1; k < argc; ++k) args.emplace_back(argv[k]);
    return ParseArgs(args);
}

std::string HelpText(const std::string& program) {
    return "Usage: " + program + " [--headless] [options]\n"
           "\n"
           "Runs clearlot on a virtual clock with a fixed step of 1/120 s, without a\n"
           "window. (The window front end is not built yet: without --headless the\n"
           "game runs headless too.)\n"
           "\n"
           "Options:\n"
           "  --headless         run without a window\n"
           "  --scene INDEX      build index of the scene to start in (default 0)\n"
           "  --seed N           master random seed (default 1)\n"
           "  --prefs FILE       preference file (default $XDG_DATA_HOME/clearlot/prefs.json,\n"
           "                     else ~/.local/share/clearlot/prefs.json)\n"
           "  --taps FILE        scripted taps, one \"SECONDS TARGET\" per line\n"
           "  --until SECONDS    simulated seconds to run (default 30)\n"
           "  --events           write game events to stdout as JSON lines\n"
           "  --check-invariants check the board's invariants after every step; a broken one\n"
           "                     is named on stderr with its frame, and the run exits with 3\n"
           "  --autoplay         play the level with the solver's taps for this seed\n"
           "  --assets DIR       asset folder (default $CLEARLOT_ASSETS, else the built-in one)\n"
           "  --help             show this text\n"
           "\n"
           "Taps file: SECONDS are seconds of real time since the start of the run, so\n"
           "taps still arrive while game time is paused; TARGET is an object path\n"
           "(\"Lot/Car_3\") or \"ui:NAME\" for a button. A tap is handled in the step in\n"
           "which real time reaches its SECONDS. \"#\" at the start of a line or after a\n"
           "space starts a comment; blank lines are ignored.\n"
           "\n"
           "Exit status: 0 after a run, 2 for a bad argument, taps file, build list or scene.\n";
}

}  // namespace clearlot
