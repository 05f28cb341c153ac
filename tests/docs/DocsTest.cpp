// The documents a newcomer reads against the code they describe: the README's
// option table against the one list --help is made from (and that list
// against the options the parser takes), and docs/events.md against the
// event kinds the code writes and the fields a played game is seen to write.
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "frontends/common/CommandLine.h"
#include "support/RunClearlot.h"

namespace clearlot {
namespace {

namespace fs = std::filesystem;
using test_support::ReadAll;

const fs::path kSource = CLEARLOT_SOURCE_DIR;

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// The rows of the Markdown table whose header line is `header`, up to the first line that is not a row.
std::vector<std::string> TableRows(const std::string& text, const std::string& header) {
    std::vector<std::string> lines = Lines(text), rows;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i] != header) continue;
        for (std::size_t j = i + 2; j < lines.size() && lines[j].rfind("|", 0) == 0; ++j) rows.push_back(lines[j]);
        break;
    }
    return rows;
}

std::string OptionRow(const OptionHelp& o) {
    std::string name = std::string(o.name) + (o.value[0] ? " " + std::string(o.value) : "");
    return "| `" + name + "` | " + (o.windowOnly ? "window only: " : "") + o.text + " |";
}

TEST(Docs, TheReadmeOptionTableIsTheHelpList) {
    std::vector<std::string> rows = TableRows(ReadAll(kSource / "README.md"), "| option | meaning |");
    ASSERT_FALSE(rows.empty()) << "README.md has no table headed \"| option | meaning |\"";
    std::string expected, actual;
    for (const OptionHelp& o : Options()) expected += OptionRow(o) + "\n";
    for (const std::string& row : rows) actual += row + "\n";
    EXPECT_EQ(actual, expected) << "README.md's option table differs from Options() in "
                                   "src/frontends/common/CommandLine.cpp; the table that list makes is above";
}

TEST(Docs, TheHelpListNamesExactlyTheOptionsTheParserTakes) {
    // The parser compares each option's name in one place: `name == "--seed"`.
    std::string parser = ReadAll(kSource / "src/frontends/common/CommandLine.cpp");
    std::set<std::string> parsed, listed;
    std::regex compared(R"re(name == "(--[a-z-]+)")re");
    for (auto it = std::sregex_iterator(parser.begin(), parser.end(), compared); it != std::sregex_iterator(); ++it)
        parsed.insert((*it)[1]);
    for (const OptionHelp& o : Options()) listed.insert(o.name);
    ASSERT_GT(parsed.size(), 5u) << "the parser's comparisons were not found";
    EXPECT_EQ(parsed, listed);

    // And each listed option is taken as the list writes it, with a value of the kind it names.
    const std::map<std::string, std::string> sample = {
        {"INDEX", "3"},  {"N", "7"},           {"FILE", "/tmp/f"}, {"SECONDS", "2.5"},
        {"DIR", "/tmp"}, {"PROFILE", "flaky"}, {"WxH", "640x480"}, {"URL", "https://collector.example"}};
    for (const OptionHelp& o : Options()) {
        std::vector<std::string> args{o.name};
        if (o.value[0]) {
            ASSERT_TRUE(sample.count(o.value)) << o.name << ": no sample value for " << o.value;
            args.push_back(sample.at(o.value));
        }
        if (std::string(o.name) == "--at") args.insert(args.end(), {"--screenshot", "/tmp/shot.png"});
        ParseResult r = ParseArgs(args);
        EXPECT_TRUE(r.ok()) << o.name << ": " << r.error;
    }
    // Each one's text appears in --help (as the terminal shows it: quotes for code marks).
    std::string help = HelpText("clearlot");
    for (const OptionHelp& o : Options())
        EXPECT_NE(help.find("  " + std::string(o.name)), std::string::npos) << o.name << " is not in --help";
}

// docs/events.md's table: each kind with the fields it lists.
std::map<std::string, std::set<std::string>> DocumentedEvents() {
    std::map<std::string, std::set<std::string>> out;
    std::regex code("`([a-z_0-9]+)`");
    for (const std::string& row : TableRows(ReadAll(kSource / "docs/events.md"), "| event | fields | when |")) {
        // "| `kind` | `a`, `b` | when |"
        std::vector<std::string> cells;
        std::stringstream in(row.substr(1));
        for (std::string cell; std::getline(in, cell, '|');) cells.push_back(cell);
        if (cells.size() < 2) continue;
        std::smatch kind;
        if (!std::regex_search(cells[0], kind, code)) continue;
        std::set<std::string>& fields = out[kind[1]];
        for (auto it = std::sregex_iterator(cells[1].begin(), cells[1].end(), code); it != std::sregex_iterator(); ++it)
            fields.insert((*it)[1]);
    }
    return out;
}

// Every kind the code writes: the literal first argument of each Emit( call
// under src/ (both kinds of a `cond ? "a" : "b"`). An Emit whose kind is not
// written out where it is called has to be a forwarding one, whose callers
// write it out; anything else fails, so no kind can go unseen.
std::set<std::string> KindsInTheCode(std::vector<std::string>* unreadable) {
    std::set<std::string> kinds;
    std::regex literal(R"re("([a-z_0-9]+)")re");
    for (const auto& entry : fs::recursive_directory_iterator(kSource / "src")) {
        const std::string ext = entry.path().extension().string();
        if (ext != ".cpp" && ext != ".h") continue;
        const std::string text = ReadAll(entry.path());
        for (std::size_t at = text.find("Emit("); at != std::string::npos; at = text.find("Emit(", at + 1)) {
            // The first argument: up to the first comma or closing bracket at this depth.
            std::size_t end = at + 5;
            int depth = 0;
            for (; end < text.size(); ++end) {
                char c = text[end];
                if (c == '(' || c == '{') ++depth;
                if ((c == ')' || c == '}') && depth-- == 0) break;
                if (c == ',' && depth == 0) break;
            }
            const std::string first = text.substr(at + 5, end - at - 5);
            bool found = false;
            for (auto it = std::sregex_iterator(first.begin(), first.end(), literal); it != std::sregex_iterator();
                 ++it) {
                kinds.insert((*it)[1]);
                found = true;
            }
            // A declaration ("std::string_view event") or a forwarding call's parameter ("event").
            const bool forwards =
                first.find("std::string_view") != std::string::npos || first == "event" || first.empty();
            if (!found && !forwards)
                unreadable->push_back(entry.path().lexically_relative(kSource).string() + ": Emit(" + first);
        }
    }
    return kinds;
}

TEST(Docs, EventsDocListsExactlyTheKindsTheCodeWrites) {
    std::vector<std::string> unreadable;
    std::set<std::string> code = KindsInTheCode(&unreadable);
    EXPECT_TRUE(unreadable.empty()) << "an Emit whose kind this test cannot read: " << unreadable.front();
    ASSERT_GT(code.size(), 20u) << "the scan of src/ found too few Emit calls to be working";
    std::set<std::string> documented;
    for (const auto& [kind, fields] : DocumentedEvents()) documented.insert(kind);
    for (const std::string& kind : code)
        EXPECT_TRUE(documented.count(kind)) << kind << " is written by the code but not in docs/events.md";
    for (const std::string& kind : documented)
        EXPECT_TRUE(code.count(kind)) << kind << " is in docs/events.md but the code never writes it";
}

// Played games (the README's example, autoplayed levels with flaky ads, the
// launch with its map and ads): every line's fields are the ones its kind lists.
TEST(Docs, EventsDocNamesTheFieldsPlayedGamesWrite) {
    const auto documented = DocumentedEvents();
    fs::path scratch = fs::temp_directory_path() / ("clearlot-docs-" + std::to_string(::getpid()));
    fs::remove_all(scratch);
    const std::string taps = (kSource / "docs/examples/level-1.taps").string();
    const std::vector<std::vector<std::string>> runs = {
        {"--scene", "2", "--taps", taps, "--until", "30"},
        {"--scene", "4", "--autoplay", "--ads", "flaky"},
        {"--scene", "30", "--autoplay", "--ads", "nofill"},
        {"--scene", "0", "--until", "60"},
    };
    std::set<std::string> seen;
    int k = 0;
    for (std::vector<std::string> args : runs) {
        args.insert(args.begin(), {"--headless", "--events", "--prefs",
                                   (scratch / ("prefs-" + std::to_string(k++)) / "prefs.json").string()});
        auto r = test_support::RunClearlot(args, {"CLEARLOT_"}, {}, scratch);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        for (const std::string& line : Lines(r.out)) {
            auto event = nlohmann::json::parse(line);
            const std::string kind = event.at("event");
            seen.insert(kind);
            auto it = documented.find(kind);
            if (it == documented.end()) {
                ADD_FAILURE() << kind << " is not in docs/events.md: " << line;
                continue;
            }
            for (const auto& [field, value] : event.items()) {
                if (field == "t" || field == "event") continue;
                EXPECT_TRUE(it->second.count(field)) << kind << "'s field " << field << " is not in docs/events.md";
            }
        }
    }
    fs::remove_all(scratch);
    EXPECT_GT(seen.size(), 10u) << "the runs wrote too few kinds of event to check the fields by";
}

}  // namespace
}  // namespace clearlot
