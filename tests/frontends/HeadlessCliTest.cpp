// The headless front end from the outside (the real binary, its exit status,
// stdout, stderr and the preference folder) and its parts from the inside
// (command line, taps file, asset folder, the fixed-step runner).
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/Engine.h"
#include "support/RunClearlot.h"
#include "engine/EventLog.h"
#include "engine/Log.h"
#include "engine/Prefs.h"
#include "frontends/common/CommandLine.h"
#include "frontends/common/FileAssetSource.h"
#include "game/FixedStepRunner.h"
#include "frontends/common/TapScript.h"
#include "frontends/common/UserPaths.h"
#include "platform/testing/Recording.h"

// Drives the clearlot binary as a child process, then calls the parts behind it directly in this
// process. HeadlessCliTest gives each test its own temporary folder with a home inside; Run starts
// the binary there and hands back exit status, stdout and stderr for the checks. The preference
// path lies under that home while captured output goes beside it, so an empty home shows that a
// run wrote no file there. The later tests need no child process: they feed arguments, script
// text, files on disk or in-memory assets to one part at a time and look at its result or its
// recorded events.
extern char** environ;

namespace clearlot {
namespace {

namespace fs = std::filesystem;

const std::string kFixtures = std::string(CLEARLOT_FIXTURE_DIR) + "/cli";

using test_support::ReadAll;

// Creates the parent folders first, because opening an ofstream does not. The stream is a
// temporary that closes at the end of its statement, so the bytes are on file before the next line
// can read them back.
void WriteAll(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

// Lists anything that is not a folder, so empty folders do not count as something written. The
// iterator throws when `root` does not exist, which is why SetUp creates the home folder before a
// test can ask.
std::vector<std::string> FilesUnder(const fs::path& root) {
    std::vector<std::string> out;
    for (auto& e : fs::recursive_directory_iterator(root))
        if (!e.is_directory()) out.push_back(e.path().string());
    return out;
}

// A folder that lives as long as the object. Construction does not throw when mkdtemp fails but
// leaves the path empty, so users must check path() before building on it.
class TempDir {
public:
    TempDir() {
        const char* base = std::getenv("TMPDIR");
        // An unset and an empty TMPDIR both fall back to /tmp. mkdtemp replaces the six X's in
        // place, so it needs a writable buffer ending in a NUL rather than the string itself.
        std::string pattern = std::string(base && base[0] ? base : "/tmp") + "/clearlot-cli-XXXXXX";
        std::vector<char> buf(pattern.begin(), pattern.end());
        buf.push_back('\0');
        if (mkdtemp(buf.data())) path_ = buf.data();
    }
    ~TempDir() {
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ec;
        if (!path_.empty()) fs::remove_all(path_, ec);
    }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

using test_support::RunResult;

// Runs the clearlot binary with HOME and XDG_DATA_HOME inside `home`, so that
// even a default preference path stays in the test's folder.
RunResult RunClearlot(const std::vector<std::string>& args, const fs::path& home, const fs::path& outputDir) {
    // CLEARLOT_ASSETS gets no new value here, unlike the other two; runs that need assets name
    // their folder with --assets.
    return test_support::RunClearlot(args, {"HOME=", "XDG_DATA_HOME=", "CLEARLOT_ASSETS="},
                                     {"HOME=" + home.string(), "XDG_DATA_HOME=" + (home / "data").string()}, outputDir);
}

// googletest builds a new fixture object for each test, so the folder and the run counter start
// afresh and no test sees another's files.
class HeadlessCliTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure here keeps the test body from running. With an empty temp path, home_
        // would become the relative path "home" under the working directory.
        ASSERT_FALSE(temp_.path().empty()) << "could not make a temporary folder";
        home_ = temp_.path() / "home";
        fs::create_directories(home_);
        // Only the name is made; neither the file nor its "prefs" folder exists yet. A run that
        // saves has to create both.
        prefsFile_ = (home_ / "prefs" / "prefs.json").string();
    }
    RunResult Run(std::vector<std::string> args) {
        // Each run gets its own output folder (run0, run1, ...), so two runs in one test do not
        // share captured output.
        return RunClearlot(args, home_, temp_.path() / ("run" + std::to_string(runs_++)));
    }
    std::string Fixture(const std::string& rel) const { return kFixtures + "/" + rel; }

    TempDir temp_;
    fs::path home_;
    std::string prefsFile_;
    int runs_ = 0;
};

TEST_F(HeadlessCliTest, HelpExitsZeroAndNamesEveryOption) {
    RunResult r = Run({"--help"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    for (const char* option :
         {"--headless", "--scene", "--seed", "--prefs", "--taps", "--until", "--events", "--assets"})
        EXPECT_NE(r.out.find(option), std::string::npos) << option;
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(FilesUnder(home_).empty());
}

// One failing command line: the label names it in a test report, and each string in `mentions`
// must occur in the single error line.
struct BadRun {
    const char* label;
    std::vector<std::string> args;  // FIXTURE/ is replaced by the fixture folder
    std::vector<std::string> mentions;
};

TEST_F(HeadlessCliTest, BadInputExitsTwoWithOneLineAndWritesNoPreferences) {
    const std::vector<BadRun> cases = {
        {"unknown option", {"--frobnicate"}, {"--frobnicate"}},
        {"seed not a number", {"--seed", "abc"}, {"--seed", "abc"}},
        {"seed without value", {"--seed"}, {"--seed", "missing"}},
        {"scene past the build list", {"--assets", "FIXTURE/good", "--scene", "99"}, {"--scene", "99"}},
        {"negative until", {"--until", "-1"}, {"--until", "-1"}},
        {"malformed taps file", {"--assets", "FIXTURE/good", "--taps", "FIXTURE/bad_taps.txt"}, {"bad_taps.txt:3:"}},
        {"missing taps file", {"--taps", "FIXTURE/no-such-taps.txt"}, {"no-such-taps.txt"}},
        {"broken scene file", {"--assets", "FIXTURE/broken"}, {"scenes/broken.json", "\"Lot/Car_1\"", "\"size\""}},
        {"build list of the wrong shape", {"--assets", "FIXTURE/badbuild"}, {"badbuild/build.json"}},
        {"scene path climbing out of the assets", {"--assets", "FIXTURE/climb"}, {"../good/scenes/lot.json", ".."}},
        {"asset folder missing", {"--assets", "FIXTURE/no-such-folder"}, {"no-such-folder"}},
    };
    for (const BadRun& c : cases) {
        SCOPED_TRACE(c.label);
        std::vector<std::string> args;
        // rfind with position 0 matches at the start only, which makes it a prefix test.
        // "FIXTURE/" is 8 characters long, so "FIXTURE/good" becomes Fixture("good").
        for (const std::string& a : c.args) args.push_back(a.rfind("FIXTURE/", 0) == 0 ? Fixture(a.substr(8)) : a);
        // These come after the case's own arguments, and that matters for "seed without value":
        // --seed is then followed by --headless, which must be reported as a missing value and not
        // taken as the seed.
        args.insert(args.end(), {"--headless", "--events", "--prefs", prefsFile_});
        RunResult r = Run(args);
        EXPECT_EQ(r.exitCode, 2);
        // Must come before the line count: for an empty string find gives npos and size() - 1
        // wraps round to the same number, so the next check would pass on no message at all.
        ASSERT_FALSE(r.err.empty());
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "expected exactly one line, got:\n" << r.err;
        for (const std::string& m : c.mentions) EXPECT_NE(r.err.find(m), std::string::npos) << m << " in " << r.err;
        EXPECT_EQ(r.out, "") << "no event may be written for a run that did not start";
        EXPECT_TRUE(FilesUnder(home_).empty()) << "a failed start must not create a preference file";
    }
}

TEST_F(HeadlessCliTest, SameSeedSceneAndTapsGiveTheSameEventLog) {
    std::vector<std::string> args = {"--headless", "--events", "--assets", Fixture("good"),
                                     "--seed",     "7",        "--taps",   Fixture("good/taps.txt"),
                                     "--until",    "2",        "--prefs",  prefsFile_};
    // Both runs name the same preference file, so the second starts with whatever the first left
    // there and must still print the same log.
    RunResult first = Run(args);
    RunResult second = Run(args);
    ASSERT_EQ(first.exitCode, 0) << first.err;
    ASSERT_EQ(second.exitCode, 0) << second.err;
    EXPECT_EQ(first.out, second.out);
    // Taps arrive in the step in which real time reaches them: 0.5 s ends step
    // 60 exactly, 0.501 s falls inside step 61, which ends at 0.50833 s.
    EXPECT_EQ(first.out,
              "{\"t\":0.000,\"event\":\"scene_loaded\",\"index\":0}\n"
              "{\"t\":0.500,\"event\":\"tap\",\"target\":\"Lot/Car 1\"}\n"
              "{\"t\":0.508,\"event\":\"tap\",\"target\":\"Lot/Car_2\"}\n"
              "{\"t\":1.250,\"event\":\"tap\",\"target\":\"Lot/Car 1\"}\n");
    // The last tap, at 1.25 s, comes before the end at 2 s, so no leftover taps are reported here
    // as they are in the next test.
    EXPECT_EQ(first.err, "");
}

// The end at 0.5 s is the end of step 60, so the tap due at exactly 0.5 s is still delivered.
// Those at 0.501 s and 1.25 s are not, which makes the two that stderr must count.
TEST_F(HeadlessCliTest, TapsAfterTheEndAreReportedNotDelivered) {
    RunResult r = Run({"--headless", "--events", "--assets", Fixture("good"), "--taps", Fixture("good/taps.txt"),
                       "--until", "0.5", "--prefs", prefsFile_});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("\"target\":\"Lot/Car 1\""), std::string::npos);
    EXPECT_EQ(r.out.find("Car_2"), std::string::npos) << r.out;
    EXPECT_NE(r.err.find("2 scripted taps"), std::string::npos) << r.err;
}

TEST_F(HeadlessCliTest, SceneOptionPicksTheBuildIndexAndEventsAreOptIn) {
    RunResult quiet =
        Run({"--headless", "--assets", Fixture("good"), "--scene", "1", "--until", "0.1", "--prefs", prefsFile_});
    ASSERT_EQ(quiet.exitCode, 0) << quiet.err;
    // The scene loads here just as in the run below, but without --events nothing may reach
    // stdout.
    EXPECT_EQ(quiet.out, "");
    RunResult loud = Run({"--headless", "--assets", Fixture("good"), "--scene", "1", "--until", "0.1", "--events",
                          "--prefs", prefsFile_});
    ASSERT_EQ(loud.exitCode, 0) << loud.err;
    EXPECT_EQ(loud.out, "{\"t\":0.000,\"event\":\"scene_loaded\",\"index\":1}\n");
}

// What a program's ELF headers say of loading: whether it names a dynamic
// loader, and how many shared libraries it needs.
struct Linking {
    bool hasLoader = false;
    int needed = 0;
};
// Walks the program headers of a 64-bit ELF file with fixed offsets: the table's place, entry size
// and count come from the file header, then each entry's type decides what to do. It does not
// check the file's magic number or class, so it must be given a 64-bit program.
Linking LinkingOf(const std::string& program) {
    std::ifstream in(program, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Copies n bytes into the low end of a zeroed 64-bit value, which gives the right number on a
    // little-endian machine reading a little-endian file. A field beyond the end of the file reads
    // as 0, so an empty file has no headers and yields the default Linking.
    auto read = [&](std::size_t at, std::size_t n) {
        std::uint64_t v = 0;
        if (at + n <= bytes.size()) std::memcpy(&v, bytes.data() + at, n);
        return v;
    };
    Linking out;
    const std::uint64_t phoff = read(32, 8), phentsize = read(54, 2), phnum = read(56, 2);
    for (std::uint64_t i = 0; i < phnum; ++i) {
        const std::size_t ph = phoff + i * phentsize;
        const std::uint64_t type = read(ph, 4);
        if (type == 3) out.hasLoader = true;  // PT_INTERP
        if (type != 2) continue;              // PT_DYNAMIC
        // Starts at the segment's file offset and stops at its size in the file. Entries are 16
        // bytes, a tag and then a value, and the bound admits whole entries only. Zero entries at
        // the tail have tag 0 and add nothing.
        for (std::uint64_t at = read(ph + 8, 8), end = at + read(ph + 32, 8); at + 16 <= end; at += 16)
            out.needed += read(at, 8) == 1;  // DT_NEEDED
    }
    return out;
}

TEST_F(HeadlessCliTest, HeadlessRunsAndHelpLoadNoWindowSoundOrGlLibrary) {
    // A program linked statically has no loader and needs no shared library:
    // it maps none, and hands a window run to the window program. Otherwise
    // the dynamic loader names every library it maps, and the window's
    // libraries must not be among them when no window is asked for.
    const Linking linking = LinkingOf(CLEARLOT_BINARY);
    // With no loader named there is nothing to map shared libraries at start, so a needed library
    // would be a contradiction.
    if (!linking.hasLoader) {
        EXPECT_EQ(linking.needed, 0);
    }
    const std::vector<std::vector<std::string>> runs = {
        {"--help"},
        {"--headless", "--events", "--assets", Fixture("good"), "--until", "0.1", "--prefs", prefsFile_},
    };
    for (const auto& args : runs) {
        SCOPED_TRACE(args.front());
        // Calls the shared helper directly because Run cannot add variables. LD_DEBUG=libs makes
        // the dynamic loader write its library search to stderr, so this test cannot expect stderr
        // to be empty. The run counter is shared with Run, which keeps folder numbers unique.
        RunResult r = test_support::RunClearlot(args, {"HOME=", "XDG_DATA_HOME=", "CLEARLOT_ASSETS=", "LD_DEBUG="},
                                                {"HOME=" + home_.string(), "LD_DEBUG=libs"},
                                                temp_.path() / ("libs" + std::to_string(runs_++)));
        ASSERT_EQ(r.exitCode, 0) << r.err;
        // A program without a loader prints no report, and the libc.so check below would fail on
        // it.
        if (!linking.hasLoader) continue;
        // Guards the checks that follow: they look for names that are absent, and without a report
        // they would all pass while showing nothing.
        ASSERT_NE(r.err.find("libc.so"), std::string::npos) << "the loader's report is missing:\n" << r.err;
        for (const char* library : {"libSDL2", "libGL", "libEGL", "libGLX", "libepoxy", "libasound", "libpulse",
                                    "libX11", "libwayland", "libclearlot_window"})
            EXPECT_EQ(r.err.find(library), std::string::npos) << library << " was loaded";
    }
}

// --- command line ----------------------------------------------------------------

TEST(CommandLineTest, ReadsEveryOptionInBothSpellings) {
    ParseResult r =
        ParseArgs(std::vector<std::string>{"--headless", "--scene=3", "--seed", "18446744073709551615", "--prefs",
                                           "p.json", "--taps=t.txt", "--until", "2.5", "--events", "--assets", "dir"});
    ASSERT_TRUE(r.ok()) << r.error;
    const CommandLine& o = r.options;
    EXPECT_TRUE(o.headless);
    EXPECT_TRUE(o.events);
    EXPECT_FALSE(o.help);
    EXPECT_EQ(o.scene, 3);
    // This is 2^64 - 1. A parser going through a signed 64-bit type would overflow on it, and one
    // going through double would round it to 2^64.
    EXPECT_EQ(o.seed, 18446744073709551615ull);
    // value_or turns an option that was not stored into an ordinary mismatch instead of reading an
    // empty optional.
    EXPECT_EQ(o.prefsPath.value_or(""), "p.json");
    EXPECT_EQ(o.tapsPath.value_or(""), "t.txt");
    EXPECT_DOUBLE_EQ(o.untilSeconds, 2.5);
    EXPECT_EQ(o.assetDir.value_or(""), "dir");
}

TEST(CommandLineTest, DefaultsWhenNothingIsGiven) {
    ParseResult r = ParseArgs(std::vector<std::string>{});
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.options.scene, 0);
    EXPECT_EQ(r.options.seed, 1u);
    EXPECT_DOUBLE_EQ(r.options.untilSeconds, 30);
    EXPECT_FALSE(r.options.events);
    // The two paths stay unset instead of holding a default, so a caller can tell "not given" from
    // a given value.
    EXPECT_FALSE(r.options.prefsPath);
    EXPECT_FALSE(r.options.assetDir);
}

TEST(CommandLineTest, RejectsWithALineNamingTheOption) {
    struct Case {
        std::vector<std::string> args;
        const char* mentions;
    };
    // Besides bad numbers, the list fixes the shape of the command line. 2147483648 is one past
    // the largest 32-bit int. In "--prefs --events" the second option must not be swallowed as a
    // path, "--taps=" has an empty value, --events accepts no value, and neither a bare word nor
    // the short -h is known.
    const std::vector<Case> cases = {
        {{"--seed", "18446744073709551616"}, "--seed"},  // one past the largest seed
        {{"--seed", "-1"}, "--seed"},
        {{"--seed", "0x10"}, "--seed"},
        {{"--seed", ""}, "--seed"},
        {{"--scene", "1.5"}, "--scene"},
        {{"--scene", "-1"}, "--scene"},
        {{"--scene", "2147483648"}, "--scene"},
        {{"--until", "nan"}, "--until"},
        {{"--until", "inf"}, "--until"},
        {{"--until", "2s"}, "--until"},
        {{"--until", "1e300"}, "--until"},  // would overflow the step count
        {{"--until"}, "--until"},
        {{"--prefs", "--events"}, "--prefs"},
        {{"--taps="}, "--taps"},
        {{"--events=yes"}, "--events"},
        {{"level3"}, "level3"},
        {{"-h"}, "-h"},
    };
    for (const Case& c : cases) {
        ParseResult r = ParseArgs(c.args);
        EXPECT_FALSE(r.ok()) << c.args[0];
        EXPECT_NE(r.error.find(c.mentions), std::string::npos) << r.error;
        // The parser's text carries no line break of its own; the binary's error output, checked
        // above, ends in exactly one.
        EXPECT_EQ(r.error.find('\n'), std::string::npos) << r.error;
    }
}

// A relative XDG_DATA_HOME counts as not set, the same as an empty or null one, and the path then
// comes from HOME. With neither variable the result is an empty string, not a path relative to the
// working directory.
TEST(UserPathsTest, PrefersAnAbsoluteXdgDataHome) {
    EXPECT_EQ(DefaultPrefsPathFrom("/x/data", "/home/u"), "/x/data/clearlot/prefs.json");
    EXPECT_EQ(DefaultPrefsPathFrom("relative/data", "/home/u"), "/home/u/.local/share/clearlot/prefs.json");
    EXPECT_EQ(DefaultPrefsPathFrom("", "/home/u"), "/home/u/.local/share/clearlot/prefs.json");
    EXPECT_EQ(DefaultPrefsPathFrom(nullptr, "/home/u"), "/home/u/.local/share/clearlot/prefs.json");
    EXPECT_EQ(DefaultPrefsPathFrom(nullptr, nullptr), "");
}

// --- taps file -------------------------------------------------------------------

TEST(TapScriptTest, ReadsTimesTargetsAndComments) {
    TapScriptResult r = ParseTapScript(
        "# header\n"
        "\n"
        "0.5 Lot/Car 1   # names may hold spaces\n"
        "  1\tui:Play\r\n"
        "1 Lot/Car#3\n"
        "2.25e0 Main Camera\n",
        "taps.txt");
    ASSERT_TRUE(r.ok()) << r.error;
    ASSERT_EQ(r.taps.size(), 4u);
    EXPECT_DOUBLE_EQ(r.taps[0].seconds, 0.5);
    EXPECT_EQ(r.taps[0].target, "Lot/Car 1");
    EXPECT_EQ(r.taps[0].line, 3);
    // This line has leading spaces, a tab as separator and a carriage return at its end; none of
    // them may end up in the name.
    EXPECT_EQ(r.taps[1].target, "ui:Play");
    EXPECT_EQ(r.taps[2].target, "Lot/Car#3");  // a "#" inside a name is not a comment
    EXPECT_DOUBLE_EQ(r.taps[3].seconds, 2.25);
    EXPECT_EQ(r.taps[3].target, "Main Camera");
    EXPECT_EQ(r.taps[3].line, 6);
}

TEST(TapScriptTest, RejectsMalformedLinesByFileAndLine) {
    struct Case {
        const char* text;
        const char* prefix;
    };
    // In the last case time runs backwards, and the error names the line that steps back, not the
    // one before it. Equal times are allowed, as the two taps at 1 s in the test above show.
    const std::vector<Case> cases = {
        {"Lot/Car_1\n", "t.txt:1: "}, {"0.5\n", "t.txt:1: "},      {"# ok\n0.5 A\nhalf A\n", "t.txt:3: "},
        {"-1 A\n", "t.txt:1: "},      {"nan A\n", "t.txt:1: "},    {"+1 A\n", "t.txt:1: "},
        {"1 ui:\n", "t.txt:1: "},     {"2 A\n1 B\n", "t.txt:2: "},
    };
    for (const Case& c : cases) {
        TapScriptResult r = ParseTapScript(c.text, "t.txt");
        // A prefix test: the message must begin with file and line. An empty error gives npos and
        // fails here too, so no separate ok() check is needed.
        EXPECT_EQ(r.error.rfind(c.prefix, 0), 0u) << c.text << " -> " << r.error;
        EXPECT_TRUE(r.taps.empty());
    }
}

// --- asset folder ----------------------------------------------------------------

TEST(FileAssetSourceTest, ReadsInsideTheRootAndRefusesEverythingThatLeavesIt) {
    TempDir temp;
    ASSERT_FALSE(temp.path().empty());
    fs::path root = temp.path() / "assets";
    WriteAll(root / "scenes" / "a.json", "inside");
    // The name starts with two dots but is not the parent folder, so a check that looked only at
    // the first characters would wrongly refuse it.
    WriteAll(root / "..x", "dots in a name");
    WriteAll(temp.path() / "outside.json", "outside");
    FileAssetSource assets(root.string());

    EXPECT_EQ(assets.ReadText("scenes/a.json").value_or("<none>"), "inside");
    EXPECT_EQ(assets.ReadText("..x").value_or("<none>"), "dots in a name");
    // Has to stand before the refused reads, which set the error.
    EXPECT_EQ(assets.lastError(), "");

    // Each of these names a file that exists; only the rule stops it.
    for (const std::string& refused :
         std::vector<std::string>{"../outside.json", "scenes/../../outside.json", "scenes/../a.json",
                                  (temp.path() / "outside.json").string(), "scenes\\a.json", std::string()}) {
        EXPECT_FALSE(assets.ReadText(refused)) << refused;
        EXPECT_NE(assets.lastError(), "") << refused;
    }
    EXPECT_FALSE(assets.ReadText("scenes/missing.json"));
    EXPECT_NE(assets.lastError().find("missing.json"), std::string::npos);
    EXPECT_FALSE(assets.ReadText("scenes")) << "a folder is not an asset";
}

// --- runner ------------------------------------------------------------------------

class HeadlessRunnerTest : public ::testing::Test {
protected:
    // The sinks are attached before a test calls Start, so the scene_loaded event of the start is
    // recorded as the first line. A test can still replace an entry in assets_.files until then.
    HeadlessRunnerTest() {
        assets_.files["build.json"] = R"({"scenes": ["s.json"]})";
        assets_.files["s.json"] = R"({"objects": [{"name": "A"}, {"name": "B"}]})";
        runner_.engine().events().SetSink(&events_);
        runner_.engine().log().SetSink(&log_);
    }
    testing::MemoryAssets assets_;
    testing::MemoryPrefsBackend prefs_;
    testing::RecordingEvents events_;
    testing::RecordingLog log_;
    // Declared last so that it is destroyed first: the engine inside holds pointers to the sinks
    // above, which must outlive it.
    FixedStepRunner runner_{1};
};

TEST_F(HeadlessRunnerTest, TapsFollowRealTimeWhileGameTimeIsStopped) {
    std::string error;
    ASSERT_TRUE(runner_.Start(assets_, &prefs_, 0, &error)) << error;
    runner_.SetTaps({{0.25, "A", 1}, {0.25, "B", 2}});
    runner_.engine().SetTimeScale(0);
    // A step is 1/120 s, so 0.25 s is 30 steps and this stops after 29. The single step that
    // follows is the one in which both taps fall due.
    runner_.RunUntil(0.25 - Engine::kFixedStep);
    ASSERT_EQ(events_.lines.size(), 1u) << "only scene_loaded before the taps' step";
    runner_.StepOnce();
    // Frames go on counting at time scale 0; only game time stands still, which is why the two tap
    // events carry t 0.000. Taps due at the same time arrive in the order given.
    EXPECT_EQ(runner_.engine().clock().frameCount, 30);
    ASSERT_EQ(events_.lines.size(), 3u);
    EXPECT_EQ(events_.lines[1], R"({"t":0.000,"event":"tap","target":"A"})");
    EXPECT_EQ(events_.lines[2], R"({"t":0.000,"event":"tap","target":"B"})");
    EXPECT_EQ(runner_.pendingTapCount(), 0u);
}

TEST_F(HeadlessRunnerTest, RunUntilTakesWholeFixedSteps) {
    std::string error;
    ASSERT_TRUE(runner_.Start(assets_, &prefs_, 0, &error)) << error;
    // 1/120 has no exact binary form, so the step count must not gain a 121st step from rounding
    // when the target is a whole second.
    runner_.RunUntil(1.0);
    EXPECT_EQ(runner_.engine().clock().frameCount, 120);
    runner_.RunUntil(1.001);  // reaching 1.001 s needs one more step
    EXPECT_EQ(runner_.engine().clock().frameCount, 121);
    runner_.RunUntil(0.5);  // never steps back
    EXPECT_EQ(runner_.engine().clock().frameCount, 121);
}

TEST_F(HeadlessRunnerTest, AdvanceCarriesPartialStepsAndCapsACatchUp) {
    std::string error;
    ASSERT_TRUE(runner_.Start(assets_, &prefs_, 0, &error)) << error;
    // Advance returns the number of steps it took and keeps the rest of the time. Two halves make
    // 0 and then 1 step; 2.5 steps give 2 and keep a half, which the next half completes.
    EXPECT_EQ(runner_.Advance(Engine::kFixedStep / 2), 0);
    EXPECT_EQ(runner_.Advance(Engine::kFixedStep / 2), 1);
    EXPECT_EQ(runner_.Advance(Engine::kFixedStep * 2.5), 2);
    EXPECT_EQ(runner_.Advance(Engine::kFixedStep / 2), 1) << "the half step left over must be kept";
    // Ten seconds would be 1200 steps; the second argument limits them to 12, and the other 1188
    // are dropped, not carried over.
    EXPECT_EQ(runner_.Advance(10.0, 12), 12);
    EXPECT_EQ(runner_.Advance(0), 0) << "a stall must not be paid back later";
    // The sum of the returned counts: 1 + 2 + 1 + 12 = 16.
    EXPECT_EQ(runner_.engine().clock().frameCount, 16);
}

TEST_F(HeadlessRunnerTest, FailedStartLeavesPreferencesUntouched) {
    // A number where the object's name should be a string makes the scene invalid. The build list
    // still loads, so the error has to name the scene file.
    assets_.files["s.json"] = R"({"objects": [{"name": 5}]})";
    std::string error;
    EXPECT_FALSE(runner_.Start(assets_, &prefs_, 0, &error));
    EXPECT_NE(error.find("s.json"), std::string::npos) << error;
    // Setting and saving after the failed start is the real check: if Start had already attached
    // the backend, this save would reach it and raise `stores` above 0.
    runner_.engine().prefs().SetInt("k", 1);
    runner_.engine().prefs().Save();
    EXPECT_EQ(prefs_.stores, 0);
}

}  // namespace
}  // namespace clearlot
