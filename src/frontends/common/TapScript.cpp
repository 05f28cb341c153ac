/*
 * Turns the text of a taps file into an ordered list of taps and an optional seed, stopping at the
 * first bad line. ReadTapScript loads the file under a size cap and hands its text to
 * ParseTapScript, which strips comments and splits off the first word of each line. That word
 * decides between a seed line and a tap. A failed parse returns no taps, so a caller can't run
 * half a script.
 */
#include "frontends/common/TapScript.h"

#include "core/MessageText.h"
#include "core/Numbers.h"
#include "frontends/common/CappedFile.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <system_error>

namespace clearlot {

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// A "#" inside a word is kept: "Lot/Car#2" stays whole, while "Lot/Car #2" loses its end.
std::string StripComment(const std::string& line) {
    for (std::size_t i = 0; i < line.size(); ++i)
        if (line[i] == '#' && (i == 0 || IsSpace(line[i - 1]))) return line.substr(0, i);
    return line;
}

std::string Trim(const std::string& s) {
    std::size_t b = 0, e = s.size();
    while (b < e && IsSpace(s[b])) ++b;
    while (e > b && IsSpace(s[e - 1])) --e;
    return s.substr(b, e - b);
}

// Default stream precision gives six significant digits, so 12.3456789 reads 12.3457; this is for
// messages only.
std::string FormatSeconds(double s) {
    std::ostringstream out;
    out << s;
    return out.str();
}

}  // namespace

TapScriptResult ParseTapScript(const std::string& text, const std::string& label) {
    TapScriptResult result;
    std::istringstream in(text);
    std::string raw;
    int lineNo = 0;
    // Captures lineNo by reference, so the message names the line being read at the time of the
    // call.
    auto fail = [&](const std::string& what) {
        result.taps.clear();
        result.error = label + ":" + std::to_string(lineNo) + ": " + what;
        return result;
    };
    while (std::getline(in, raw)) {
        ++lineNo;
        std::string line = Trim(StripComment(raw));
        if (line.empty()) continue;
        // Only the first gap splits the line: "0.5  Lot/Car A" gives "0.5" and "Lot/Car A", spaces
        // in the target included.
        std::size_t gap = 0;
        while (gap < line.size() && !IsSpace(line[gap])) ++gap;
        std::string secondsText = line.substr(0, gap);
        std::string target = Trim(line.substr(gap));
        if (secondsText == "seed") {
            // The seed the recorded game was played with; one line, before any tap.
            if (result.seed) return fail("a second \"seed\" line");
            if (!result.taps.empty()) return fail("\"seed\" comes after the first tap");
            std::uint64_t seed = 0;
            // strtoull would also take a sign or leading spaces, so only digits get through. The
            // largest seed has 20 digits; a 20-digit number above it is caught by ERANGE.
            bool digits =
                !target.empty() && target.size() <= 20 && target.find_first_not_of("0123456789") == std::string::npos;
            // strtoull leaves errno alone on success, so an old ERANGE would reject a good seed.
            errno = 0;
            if (digits) seed = std::strtoull(target.c_str(), nullptr, 10);
            if (!digits || errno == ERANGE)
                return fail("seed \"" + Echo(target) + "\": expected a whole number from 0 to 18446744073709551615");
            result.seed = seed;
            continue;
        }

        double seconds = 0;
        if (!ParseDecimalReal(secondsText, seconds))
            return fail("expected \"SECONDS TARGET\", but \"" + Echo(secondsText) + "\" is not a number of seconds");
        if (seconds < 0) return fail("time " + Echo(secondsText) + " is before the start of the run");
        if (target.empty()) return fail("tap at " + Echo(secondsText) + " s names no target");
        if (target == "ui:") return fail("target \"ui:\" names no button");
        // Equal times pass: 2 after 2 is accepted, 1.5 after 2 is not.
        if (!result.taps.empty() && seconds < result.taps.back().seconds)
            return fail("time " + Echo(secondsText) + " is earlier than the tap before it (" +
                        FormatSeconds(result.taps.back().seconds) + ")");
        result.taps.push_back({seconds, target, lineNo});
    }
    return result;
}

TapScriptResult ReadTapScript(const std::string& path) {
    CappedRead file = ReadCappedFile(path, file_caps::kTaps);
    if (!file.bytes) {
        TapScriptResult r;
        r.error = "taps file " + file.error;
        return r;
    }
    return ParseTapScript(*file.bytes, path);
}

}  // namespace clearlot
