// Content and start-up faults the program must survive with one clear line:
// numbers out of range in files, preference paths that are not files, edge
// values in a valid preference file, control characters in names, hex
// numbers, and the reasons behind failed writes.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <map>
#include <optional>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "game/board/MaterialHolder.h"
#include "engine/Log.h"
#include "engine/Prefs.h"
#include "frontends/common/CommandLine.h"
#include "frontends/common/FilePrefsBackend.h"
#include "frontends/common/StdSinks.h"
#include "frontends/common/TapScript.h"
#include "levels/LevelFile.h"
#include "platform/testing/Recording.h"
#include "support/FolderAssets.h"
#include "support/RunClearlot.h"

namespace clearlot {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;
using test_support::ReadAll;
using test_support::RunResult;

// Feeds the headless program bad or extreme input and checks its exit code, its output and the
// files it leaves behind, with finer cases calling the parsers, the log sink and the preference
// store directly. The Hardening fixture gives each test a temporary folder: a test writes input
// there with WriteAll or StorePrefs, starts the program through Run, then looks at the error line,
// the events picked out by EventsOf, or the preference file read back. Tests outside the fixture
// start no program; the PrefsReasons ones pair FailingBackend with a recording log to see what
// Prefs reports.
void WriteAll(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

// Sorted because a directory iterator promises no order, so callers can compare the result with a
// fixed list. Subfolders are named but not entered.
std::vector<std::string> Names(const fs::path& dir) {
    std::vector<std::string> out;
    for (auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

std::vector<Json> EventsOf(const std::string& out, const std::string& name) {
    std::vector<Json> found;
    std::size_t start = 0;
    while (start < out.size()) {
        std::size_t end = out.find('\n', start);
        // A last line without a newline still counts: for "a\nb" the second search finds nothing,
        // end becomes 3, start becomes 4 and the loop ends.
        if (end == std::string::npos) end = out.size();
        // With exceptions switched off, text that is not JSON comes back as a discarded value.
        // That has to be tested before value(), which throws on anything but an object.
        Json j = Json::parse(out.substr(start, end - start), nullptr, false);
        if (!j.is_discarded() && j.value("event", "") == name) found.push_back(j);
        start = end + 1;
    }
    return found;
}

class Hardening : public ::testing::Test {
protected:
    void SetUp() override {
        // Process id and test name together keep tests running side by side out of each other's
        // files.
        dir_ = fs::temp_directory_path() / ("clearlot-hardening-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "home");
    }
    void TearDown() override {
        // The error_code overload keeps a failed clean-up from throwing out of TearDown.
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    // Points HOME into the test's own folder and hands each call a new run folder, run0, run1 and
    // so on, so several runs in one test stay apart.
    RunResult Run(const std::vector<std::string>& args) {
        return test_support::RunClearlot(args, {"HOME=", "XDG_DATA_HOME=", "CLEARLOT_ASSETS="},
                                         {"HOME=" + (dir_ / "home").string()},
                                         dir_ / ("run" + std::to_string(runs_++)));
    }
    // A preference file as the game writes it, holding `ints`.
    void StorePrefs(const fs::path& file, const std::map<std::string, int>& ints) {
        FilePrefsBackend backend(file);
        Prefs prefs;
        prefs.Attach(&backend, nullptr);
        for (auto& [k, v] : ints) prefs.SetInt(k, v);
        prefs.Save();
        // A fatal assertion leaves only this helper; the calling test carries on after it.
        ASSERT_TRUE(fs::is_regular_file(file));
    }
    static void ExpectOneLine(const RunResult& r) {
        // The empty case must stop here: size() - 1 would wrap round to npos, which is also what
        // find returns, and the check below would pass with no line at all.
        ASSERT_FALSE(r.err.empty());
        // The first newline must be the last character. This fails both for a missing newline and
        // for a second line: in "a\nb\n" the first one is at 1, not 3.
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "expected exactly one line, got:\n" << r.err;
    }

    fs::path dir_;
    int runs_ = 0;
};

// --- files and paths that must end the run with one line and touch nothing ------

TEST_F(Hardening, BadStartsExitTwoWithOneLineAndLeaveTheUsersFilesAlone) {
    // An asset folder whose only scene holds a number beyond a double, and one
    // whose scene names a field with control characters in it.
    WriteAll(dir_ / "huge/build.json", R"({"scenes": ["scenes/huge.json"]})");
    WriteAll(dir_ / "huge/scenes/huge.json", R"({"objects":[],"x":1e400})");
    WriteAll(dir_ / "forged/build.json", R"({"scenes": ["scenes/forged.json"]})");
    // The doubled backslashes put JSON escapes in the file, so the key gains its real newline and
    // escape character only once parsed. Printed raw, it would fake a second program line and
    // clear the terminal.
    WriteAll(dir_ / "forged/scenes/forged.json",
             "{\"objects\":[{\"name\":\"A\",\"components\":[{\"type\":\"Vehicle\",\"a\\nclearlot: all is "
             "well\\u001b[2J\":1}]}]}");
    WriteAll(dir_ / "garbage.json", "this is no preference file");
    WriteAll(dir_ / "folder/keep.txt", "the user's own file");
    WriteAll(dir_ / "plainfile", "a file where a folder should be");

    struct Case {
        const char* label;
        std::vector<std::string> args;
        // Pieces of text that must all appear in the error line.
        std::vector<std::string> mentions;
    };
    const std::string d = dir_.string();
    const std::vector<Case> cases = {
        {"scene number out of range",
         {"--assets", d + "/huge", "--prefs", d + "/p1.json"},
         {"scenes/huge.json", "out of range"}},
        {"prefs naming a folder", {"--prefs", d + "/folder"}, {"--prefs", d + "/folder", "folder"}},
        {"prefs below a file", {"--prefs", d + "/plainfile/prefs.json"}, {"plainfile", "is a file, not a folder"}},
        {"garbage prefs and a bad scene",
         {"--assets", d + "/huge", "--prefs", d + "/garbage.json"},
         {"scenes/huge.json"}},
        {"control characters in a scene key", {"--assets", d + "/forged", "--prefs", d + "/p2.json"}, {"forged.json"}},
        {"control characters in an option", {"--fo\x1b[2Jo\nclearlot: fine"}, {"--fo\\x1b[2Jo\\nclearlot: fine"}},
        {"hex until", {"--until", "0x10"}, {"--until", "0x10"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::vector<std::string> args = {"--headless", "--events"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        RunResult r = Run(args);
        EXPECT_EQ(r.exitCode, 2) << r.err;
        ExpectOneLine(r);
        for (const std::string& m : c.mentions) EXPECT_NE(r.err.find(m), std::string::npos) << m << " in " << r.err;
        // Leaves out the closing newline. The cast matters where char is signed, since UTF-8 bytes
        // would otherwise be negative and fail the comparison.
        for (char ch : r.err.substr(0, r.err.size() - 1))
            EXPECT_TRUE(static_cast<unsigned char>(ch) >= 0x20) << "a raw control character in: " << r.err;
        // Even with --events on, a refused start prints no event.
        EXPECT_EQ(r.out, "");
    }
    // Nothing of the user's was moved, renamed or written.
    EXPECT_EQ(Names(dir_ / "folder"), std::vector<std::string>{"keep.txt"});
    EXPECT_EQ(ReadAll(dir_ / "folder/keep.txt"), "the user's own file");
    EXPECT_EQ(ReadAll(dir_ / "garbage.json"), "this is no preference file");
    EXPECT_EQ(ReadAll(dir_ / "plainfile"), "a file where a folder should be");
    // rfind(..., 0) != 0 means "does not start with", so this also catches a longer name built on
    // p1.json or p2.json, not just the preference files themselves.
    for (const std::string& name : Names(dir_))
        EXPECT_TRUE(name.find(".corrupt") == std::string::npos && name.rfind("p1.json", 0) != 0 &&
                    name.rfind("p2.json", 0) != 0)
            << name;
}

TEST(MaterialsFile, ANumberBeyondADoubleIsAOneLineError) {
    // The cache is reached through the class and not through an object, so it is cleared before
    // and after to keep this test and others in the process from seeing each other's materials.
    MaterialHolder::ClearCache();
    test_support::FolderAssets assets({});
    assets.files["materials/huge.json"] = R"({"materialsList": ["a", 1e400]})";
    std::string error;
    EXPECT_EQ(MaterialHolder::Load(&assets, "materials/huge.json", &error), nullptr);
    EXPECT_NE(error.find("materials/huge.json"), std::string::npos) << error;
    EXPECT_NE(error.find("out of range"), std::string::npos) << error;
    MaterialHolder::ClearCache();
}

// --- numbers: decimal only, in every option and in taps files ---------------------

TEST(DecimalNumbers, HexAndOtherSpellingsAreRefusedEverywhere) {
    // Several of these, such as hex, a leading blank, a plus sign and nan, are spellings strtod
    // would take, so a parser resting on it alone would let them through.
    for (const char* until : {"0x10", "0x1p-1", "1e400", "+1", " 1", "1 ", "e5", ".", "1e", "nan", "-inf"}) {
        SCOPED_TRACE(until);
        EXPECT_FALSE(ParseArgs({"--until", until}).ok());
        EXPECT_FALSE(ParseArgs({"--screenshot", "x.png", "--at", until}).ok());
    }
    for (const char* time : {"0x1p-1", "0x10", "1e400", "infinity"}) {
        TapScriptResult r = ParseTapScript(std::string(time) + " Lot/A\n", "t.txt");
        EXPECT_FALSE(r.ok()) << time;
        EXPECT_NE(r.error.find(time), std::string::npos) << r.error;
    }
    // What stays accepted: plain decimals, with a fraction or an exponent.
    for (const char* good : {"16", "0.5", ".5", "2.", "1e3", "2.5E-1"}) {
        SCOPED_TRACE(good);
        EXPECT_TRUE(ParseArgs({"--until", good}).ok());
        EXPECT_TRUE(ParseTapScript(std::string(good) + " Lot/A\n", "t.txt").ok());
    }
    EXPECT_DOUBLE_EQ(ParseArgs({"--until", "2.5E-1"}).options.untilSeconds, 0.25);
    // And in level files.
    for (const char* shuffle : {"0x1p-1", "+0.5", "nan"}) {
        // Only the shuffle value varies; the same text with 0.25 is accepted below, which pins the
        // refusal on the number.
        auto level =
            levels::ParseLevel(std::string("lot 6 4\nslots 4\nshuffle ") + shuffle + "\ncar A 0 0 up\n", "l.txt");
        EXPECT_FALSE(level.level) << shuffle;
    }
    EXPECT_TRUE(levels::ParseLevel("lot 6 4\nslots 4\nshuffle 0.25\ncar A 0 0 up\n", "l.txt").level);
}

TEST(ControlCharacters, LogLinesAndErrorLinesNeverCarryThemRaw) {
    // Newline and tab get their short escapes, other control characters a two-digit hex form, and
    // 0x7f counts as one of them.
    EXPECT_EQ(EscapeControlCharacters("a\nb\tc\x1b[0m\x7f"), "a\\nb\\tc\\x1b[0m\\x7f");
    EXPECT_EQ(EscapeControlCharacters("plain \xc3\xa9"), "plain \xc3\xa9");  // UTF-8 stays as it is
    std::FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    StdLogSink sink(f);
    sink.Write(LogLevel::Error, "tap ui:\x1b]0;x\x07 failed\nsecond");
    // The stream was just written to, and C requires a reposition before reading from it.
    std::rewind(f);
    char buf[256] = {};
    std::size_t n = std::fread(buf, 1, sizeof buf - 1, f);
    std::fclose(f);
    // The sink turns the message's newline into a blank instead of the \n escape
    // EscapeControlCharacters gives, while the other control characters come out as hex escapes.
    EXPECT_EQ(std::string(buf, n), "[error] tap ui:\\x1b]0;x\\x07 failed second\n");
}

// --- reasons ----------------------------------------------------------------------

class FailingBackend final : public IPrefsBackend {
public:
    // Hands back text that is present but no valid store, which leads Prefs into SetAside.
    std::optional<std::string> Load() override { return std::string("not a store"); }
    bool Store(const std::string&) override {
        reason_ = "cannot write prefs.json: No space left on device";
        return false;
    }
    std::string SetAside() override {
        reason_ = "cannot set aside prefs.json: Read-only file system";
        // The empty name reports the failure; the reason is left for lastError.
        return "";
    }
    const std::string& lastError() const override { return reason_; }

private:
    // Holds the latest reason only: a failed Store replaces the one left by SetAside.
    std::string reason_;
};

TEST(PrefsReasons, FailedWritesAndSetAsidesSayWhy) {
    FailingBackend backend;
    testing::RecordingLog lines;
    Log log;
    log.SetSink(&lines);
    Prefs prefs;
    EXPECT_FALSE(prefs.Attach(&backend, &log));
    EXPECT_TRUE(lines.Contains("could not be set aside (cannot set aside prefs.json: Read-only file system)"))
        << (lines.lines.empty() ? "" : lines.lines.back().second);
    // Changes a value first so that Save has something to write. The failed Store then supplies a
    // reason different from the one logged by Attach.
    prefs.SetInt("LVLPRGRS", 3);
    prefs.Save();
    EXPECT_TRUE(lines.Contains("could not be written (cannot write prefs.json: No space left on device)"))
        << lines.lines.back().second;
}

TEST(PrefsReasons, AnUnreadableStoreFoundWhileSuspendedIsSetAsideOnlyWhenWritesResume) {
    FailingBackend backend;
    testing::RecordingLog lines;
    Log log;
    log.SetSink(&lines);
    Prefs prefs;
    // Must come before Attach, which would otherwise try to set the store aside and log at once,
    // as in the test above.
    prefs.SetWritesSuspended(true);
    EXPECT_FALSE(prefs.Attach(&backend, &log));
    // The streamed text is evaluated only when the check fails, and then lines[0] exists.
    EXPECT_TRUE(lines.lines.empty()) << lines.lines[0].second;
    prefs.SetWritesSuspended(false);
    EXPECT_EQ(lines.lines.size(), 1u);
    EXPECT_TRUE(lines.Contains("unreadable"));
}

// --- edge values of a valid preference file ---------------------------------------

TEST_F(Hardening, StoredLevelNumbersOutOfRangeAreClampedAndPlayable) {
    struct Case {
        int stored;
        int firstScene;  // what the launch scene loads
        int kept;        // the level number written back
    };
    // Values too high are cut to 1000000000 and the launch scene goes on to the map, scene 1.
    // Values below 1 are raised to 1 and it goes straight to scene 2: a stored -5 loads scene 2
    // and is written back as 1.
    const std::vector<Case> cases = {
        {INT_MAX, 1, 1000000000}, {INT_MAX - 1, 1, 1000000000}, {0, 2, 1}, {-5, 2, 1}, {INT_MIN, 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("LVLPRGRS " + std::to_string(c.stored));
        // One file per value, so no case starts from what an earlier run wrote back.
        fs::path file = dir_ / ("level" + std::to_string(c.stored) + ".json");
        StorePrefs(file, {{"LVLPRGRS", c.stored}});
        WriteAll(dir_ / "play.taps", "3 ui:PlayButton\n");
        RunResult r = Run({"--headless", "--events", "--scene", "0", "--prefs", file.string(), "--taps",
                           (dir_ / "play.taps").string(), "--until", "5"});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        auto loads = EventsOf(r.out, "scene_loaded");
        ASSERT_GE(loads.size(), 2u) << r.out;
        // loads[0] is the launch scene itself, so loads[1] is the one it chose. The default of -1
        // makes a missing index fail.
        EXPECT_EQ(loads[1].value("index", -1), c.firstScene);
        EXPECT_NE(r.err.find("out of range"), std::string::npos) << r.err;
        if (c.firstScene == 1) {
            // From the map, Play starts a level scene.
            ASSERT_GE(loads.size(), 3u) << "Play on the map loaded nothing:\n" << r.err;
            EXPECT_GE(loads[2].value("index", -1), 2);
        }
        // Reads the file through a new backend after the program has ended, so the number checked
        // is the one that reached the disk.
        FilePrefsBackend backend(file);
        Prefs prefs;
        ASSERT_TRUE(prefs.Attach(&backend, nullptr));
        EXPECT_EQ(prefs.GetInt("LVLPRGRS"), c.kept);
    }
}

// The README's headless example plays the taps file it names to a win.
TEST_F(Hardening, TheReadmesExampleTapsFileWinsLevelOne) {
    const std::string taps = std::string(CLEARLOT_ASSET_DIR) + "/../docs/examples/level-1.taps";
    RunResult r = Run({"--headless", "--scene", "2", "--events", "--taps", taps, "--until", "30", "--prefs",
                       (dir_ / "p.json").string()});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(EventsOf(r.out, "level_won").size(), 1u) << r.err;
    // A tap on a name the scene lacks would show up here, even if the level were still won.
    EXPECT_EQ(r.err.find("is not a tap target"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace clearlot
