/*
 * Turns the text of a taps file into a list of timed targets, or into one error naming the first
 * bad line. Each line loses its comment and outer blanks, is split at the first gap and is then
 * checked. An error empties the list, so a caller never gets half a script.
 */
#include "frontends/common/TapScript.h"

#include "core/Numbers.h"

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

// A "#" inside a word belongs to the target: "1 Lot/Car#2 # note" keeps "1 Lot/Car#2 ".
std::string StripComment(const std::string& line) {
    for (std::size_t i = 0; i < line.size(); ++i)
        if (line[i] == '#' && (i == 0 || IsSpace(line[i - 1]))) return line.substr(0, i);
    return line;
}

// Counting '\r' as a blank lets files with Windows line ends parse too.
std::string Trim(const std::string& s) {
    std::size_t b = 0, e = s.size();
    while (b < e && IsSpace(s[b])) ++b;
    while (e > b && IsSpace(s[e - 1])) --e;
    return s.substr(b, e - b);
}

// Stream output drops trailing zeros, so an error shows 2 rather than the 2.000000 of
// std::to_string.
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
    auto fail = [&](const std::string& what) {
        result.taps.clear();
        result.error = label + ":" + std::to_string(lineNo) + ": " + what;
        return result;
    };
    while (std::getline(in, raw)) {
        ++lineNo;
        std::string line = Trim(StripComment(raw));
        if (line.empty()) continue;
        // For "0.5  Lot/A" the gap is 3, giving "0.5" and, once trimmed, "Lot/A". Only the first
        // gap splits, so a target may contain spaces.
        std::size_t gap = 0;
        while (gap < line.size() && !IsSpace(line[gap])) ++gap;
        std::string secondsText = line.substr(0, gap);
        std::string target = Trim(line.substr(gap));

        double seconds = 0;
        if (!ParseDecimalReal(secondsText, seconds))
            return fail("expected \"SECONDS TARGET\", but \"" + secondsText + "\" is not a number of seconds");
        if (seconds < 0) return fail("time " + secondsText + " is before the start of the run");
        if (target.empty()) return fail("tap at " + secondsText + " s names no target");
        if (target == "ui:") return fail("target \"ui:\" names no button");
        // Strictly earlier is refused; an equal time passes and keeps file order.
        if (!result.taps.empty() && seconds < result.taps.back().seconds)
            return fail("time " + secondsText + " is earlier than the tap before it (" +
                        FormatSeconds(result.taps.back().seconds) + ")");
        result.taps.push_back({seconds, target, lineNo});
    }
    return result;
}

TapScriptResult ReadTapScript(const std::string& path) {
    std::error_code ec;
    std::ifstream in;
    // Some standard libraries open a folder as a stream without complaint, so a folder is left
    // unopened and gets the same error as a missing file.
    if (!std::filesystem::is_directory(path, ec)) in.open(path, std::ios::binary);
    if (!in.is_open()) {
        TapScriptResult r;
        r.error = path + ": cannot open the taps file";
        return r;
    }
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) {
        TapScriptResult r;
        r.error = path + ": cannot read the taps file";
        return r;
    }
    return ParseTapScript(text, path);
}

}  // namespace clearlot
