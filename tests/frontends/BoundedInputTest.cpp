// Hostile input through the real programs: content nested 100,000 deep,
// zeros spelt with huge exponents, taps "files" that never end or never
// start, files past their caps, and error output that must stay readable.
// Every run is bounded: killed after a minute, its peak memory checked.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "frontends/common/CappedFile.h"
#include "support/RunClearlot.h"

extern char** environ;

namespace clearlot {
namespace {

namespace fs = std::filesystem;

struct BoundedRun {
    int exitCode = -1;  // 128 + signal when killed
    bool timedOut = false;
    long peakKiB = 0;
    std::string out;
    std::string err;
};

// CLEARLOT_BINARY_UNDER_TEST and CLEARLOT_LEVELS_UNDER_TEST point these tests at another build.
std::string Program(const char* variable, const char* builtIn) {
    const char* v = std::getenv(variable);
    return v && *v ? v : builtIn;
}

BoundedRun RunBounded(const std::string& program, const std::vector<std::string>& args, const fs::path& scratch) {
    fs::create_directories(scratch);
    const std::string outPath = (scratch / "stdout").string(), errPath = (scratch / "stderr").string();
    std::vector<std::string> store{program};
    store.insert(store.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : store) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    BoundedRun r;
    pid_t pid = -1;
    int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        r.err = "posix_spawn failed";
        return r;
    }
    // A bound, not a measurement: the runs below end in well under a second.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    int status = 0;
    rusage usage{};
    for (;;) {
        pid_t done = ::wait4(pid, &status, WNOHANG, &usage);
        if (done == pid) break;
        if (std::chrono::steady_clock::now() > deadline && !r.timedOut) {
            r.timedOut = true;
            ::kill(pid, SIGKILL);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    r.peakKiB = usage.ru_maxrss;
    r.out = test_support::ReadAll(outPath);
    r.err = test_support::ReadAll(errPath);
    return r;
}

void WriteAll(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

std::string Nested(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

class BoundedInput : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("clearlot-bounded-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    BoundedRun Game(std::vector<std::string> args) {
        args.insert(args.begin(),
                    {"--headless", "--prefs", (dir_ / ("prefs" + std::to_string(runs_) + ".json")).string()});
        return RunBounded(Program("CLEARLOT_BINARY_UNDER_TEST", CLEARLOT_BINARY), args,
                          dir_ / ("run" + std::to_string(runs_++)));
    }
    // A copy of the shipped asset folder, to break one file of.
    fs::path Assets(const std::string& name) {
        fs::path to = dir_ / name;
        fs::copy(CLEARLOT_ASSET_DIR, to, fs::copy_options::recursive);
        return to;
    }
    // Exit 2, one line naming `mentions`, nothing on stdout, in bounded time and memory.
    static void ExpectRefusedWithOneLine(const BoundedRun& r, const std::vector<std::string>& mentions) {
        EXPECT_FALSE(r.timedOut);
        EXPECT_EQ(r.exitCode, 2) << r.err.substr(0, 2000);
        EXPECT_LT(r.peakKiB, 512 * 1024) << "peak memory";
        ASSERT_FALSE(r.err.empty());
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "expected one line, got:\n" << r.err.substr(0, 2000);
        EXPECT_LT(r.err.size(), 2000u);
        for (const std::string& m : mentions) EXPECT_NE(r.err.find(m), std::string::npos) << m << " in " << r.err;
    }

    fs::path dir_;
    int runs_ = 0;
};

// --- nesting and numbers in content files -----------------------------------------

// 100,000 "[" killed the program in the JSON reader (SIGSEGV, nothing said); a
// broken materials file logged an error and the run went on with exit 0. Every
// content file now stops the start the same way.
TEST_F(BoundedInput, EveryContentFileNestedTooDeepOrOutOfRangeStopsTheStartWithOneLine) {
    struct Case {
        const char* file;
        std::string text;
        const char* reason;
    };
    const std::vector<Case> cases = {
        {"build.json", Nested(100000), "nested more than 512 deep"},
        {"scenes/levels/level_01.json", Nested(100000), "nested more than 512 deep"},
        {"scenes/levels/level_01.json", "{\"objects\": " + Nested(600) + "}", "nested more than 512 deep"},
        {"prefabs/level.json", Nested(100000), "nested more than 512 deep"},
        {"materials/vehicles.json", Nested(100000), "nested more than 512 deep"},
        {"materials/vehicles.json", R"({"materialsList": ["Red_Car", 1e400]})", "out of range"},
        {"materials/passengers.json", "{\"materialsList\": [", "not valid JSON"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + c.reason);
        fs::path assets = Assets("assets" + std::to_string(runs_));
        WriteAll(assets / c.file, c.text);
        // Level 1 (scene 2) holds the level prefab and both material lists.
        BoundedRun r = Game({"--assets", assets.string(), "--scene", "2", "--until", "1"});
        ExpectRefusedWithOneLine(r, {fs::path(c.file).filename().string(), c.reason});
    }
}

// "0e52" came back as 7.7e25 (car A drove off the lot, the level was never
// won); "0e100" was refused as out of range. Zeros in every spelling load as
// zero: the level plays event for event as it does with a plain 0.
TEST_F(BoundedInput, ZerosWrittenWithHugeExponentsOrLongTailsPlayAsZeros) {
    const fs::path level = "scenes/levels/level_01.json";
    const std::string shipped = test_support::ReadAll(fs::path(CLEARLOT_ASSET_DIR) / level);
    // Car A moved to z = `zero`, and with `respell` every other zero of the level written as `zero` too.
    auto variant = [&](const std::string& zero, bool respell) {
        std::string text = shipped;
        std::size_t car = text.find("\"name\": \"A\"");
        std::size_t pos = text.find("\"position\"", car);
        std::size_t z = text.find("-2.5", pos);
        EXPECT_TRUE(car != std::string::npos && pos != std::string::npos && z < text.find(']', pos)) << "car A moved";
        text.replace(z, 4, zero);
        if (respell)
            text = std::regex_replace(text, std::regex(R"(([\[,:]\s*)(0|0\.0)(?=\s*[,\]}]))"),
                                      "$01" + zero);  // two digits: "$1" + "0e52" would read as group 10
        fs::path assets = Assets("assets" + std::to_string(runs_));
        WriteAll(assets / level, text);
        BoundedRun r = Game(
            {"--assets", assets.string(), "--scene", "2", "--autoplay", "--seed", "3", "--until", "120", "--events"});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.err.find("[error]"), std::string::npos) << r.err;
        return r.out;
    };
    const std::string plain = variant("0", false);
    ASSERT_NE(plain.find("\"event\":\"level_won\""), std::string::npos);
    for (const char* zero : {"0e52", "0e43", "0e100", "0E+308", "0.0000000000000000000000000", "0.0e99999",
                             "0.00000000000000000000000000000000000000000000000000e-400"}) {
        SCOPED_TRACE(zero);
        EXPECT_EQ(variant(zero, false), plain);
        EXPECT_EQ(variant(zero, true), plain);
    }
}

// --- files that are not files, or too large ----------------------------------------

// --taps /dev/zero grew to 15 GB and died of bad_alloc after a minute;
// /dev/urandom was killed at 11 GB; a FIFO with no writer blocked for ever.
TEST_F(BoundedInput, TapsThatAreNotARegularFileOrTooLargeAreRefusedAtOnce) {
    const fs::path fifo = dir_ / "taps.fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const fs::path big = dir_ / "big.taps";
    { std::ofstream(big) << "0.5 Lot/A\n"; }
    fs::resize_file(big, file_caps::kTaps + 1);  // sparse: no disk, no time
    fs::create_directories(dir_ / "folder.taps");
    struct Case {
        std::string path;
        const char* reason;
    };
    const std::vector<Case> cases = {
        {"/dev/zero", "not a regular file"},
        {"/dev/urandom", "not a regular file"},
        {fifo.string(), "not a regular file"},
        {(dir_ / "folder.taps").string(), "is a folder"},
        {big.string(), "larger than its limit of 8 MiB"},
        {(dir_ / "missing.taps").string(), "no such file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        ExpectRefusedWithOneLine(Game({"--taps", c.path}), {c.path, c.reason});
    }
}

TEST_F(BoundedInput, ContentFilesThatAreNotRegularOrTooLargeAreRefusedAtOnce) {
    struct Case {
        const char* file;
        const char* reason;
    };
    for (const Case& c : {Case{"scenes/levels/level_01.json", "larger than its limit of 16 MiB"},
                          Case{"build.json", "larger than its limit of 16 MiB"},
                          Case{"materials/vehicles.json", "larger than its limit of 16 MiB"},
                          Case{"scenes/levels/level_01.json", "not a file"}, Case{"build.json", "not a file"}}) {
        SCOPED_TRACE(std::string(c.file) + " " + c.reason);
        fs::path assets = Assets("assets" + std::to_string(runs_));
        fs::path file = assets / c.file;
        fs::remove(file);
        if (std::string(c.reason).find("limit") != std::string::npos) {
            { std::ofstream(file) << "{}"; }
            fs::resize_file(file, file_caps::kAsset + 1);
        } else {
            ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
        }
        ExpectRefusedWithOneLine(Game({"--assets", assets.string(), "--scene", "2", "--until", "1"}),
                                 {fs::path(c.file).filename().string(), c.reason});
    }
}

// --- what is echoed -----------------------------------------------------------------

// A 50 MB tap target came back whole in one log line.
TEST_F(BoundedInput, AHugeTapTargetIsEchoedCutShort) {
    const fs::path taps = dir_ / "long.taps";
    WriteAll(taps, "0.5 ui:" + std::string(5'000'000, 'x') + "\n");
    BoundedRun r = Game({"--taps", taps.string(), "--until", "1"});
    EXPECT_EQ(r.exitCode, 0) << r.err.substr(0, 500);
    EXPECT_NE(r.err.find("no active object named"), std::string::npos) << r.err.substr(0, 500);
    EXPECT_NE(r.err.find("(5000003 bytes in all)"), std::string::npos) << r.err.substr(0, 500);
    EXPECT_LT(r.err.size(), 2000u);
}

class LevelTool : public BoundedInput {
protected:
    BoundedRun Levels(const std::vector<std::string>& args) {
        return RunBounded(Program("CLEARLOT_LEVELS_UNDER_TEST", CLEARLOT_LEVELS_BINARY), args,
                          dir_ / ("levels" + std::to_string(runs_++)));
    }
};

// 10,000 broken vehicles printed 9,961 error lines.
TEST_F(LevelTool, ValidateStopsAfterAScreenfulAndCountsTheRest) {
    std::string level = "lot 6 4\nslots 4\n";
    for (int i = 0; i < 10000; ++i) level += "car V" + std::to_string(i) + " 0 0 up\n";
    WriteAll(dir_ / "many.txt", level);
    BoundedRun r = Levels({"validate", (dir_ / "many.txt").string()});
    EXPECT_EQ(r.exitCode, 1);
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = r.err.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(r.err.substr(start, end - start));
    ASSERT_EQ(lines.size(), 41u) << r.err.substr(0, 3000);
    std::smatch m;
    ASSERT_TRUE(std::regex_match(
        lines.back(), m, std::regex(R"(clearlot-levels: (\d+) more error lines not shown \(the first 40 are above\))")))
        << lines.back();
    EXPECT_GT(std::stoi(m[1]), 9000);
    for (std::size_t i = 0; i < 40; ++i) EXPECT_NE(lines[i].find("many.txt"), std::string::npos) << lines[i];
}

// A NUL in an id cut the line short ("car \"B" and nothing more); bytes that
// are not UTF-8 and the characters that steer a terminal were printed raw.
TEST_F(LevelTool, IdsWithNulsAndInvisibleControlsPrintWholeAndEscaped) {
    struct Case {
        std::string id;
        const char* shown;
    };
    const std::vector<Case> cases = {
        {std::string("B\0x", 3), "B\\x00x"},
        {"B\xff\xfe", "B\\xff\\xfe"},
        {"B\xc2\x9b"
         "2J",
         "B\\u009b2J"},
        {"B\xe2\x80\xa8tail", "B\\u2028tail"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        WriteAll(dir_ / "one.txt", "lot 6 4\nslots 4\ncar A 0 0 up\ncar " + c.id + " 0 0 up\n");
        BoundedRun r = Levels({"validate", (dir_ / "one.txt").string()});
        EXPECT_EQ(r.exitCode, 1);
        std::size_t at = r.err.find(c.shown);
        ASSERT_NE(at, std::string::npos) << r.err;
        // The reason follows the id on the same line.
        std::size_t eol = r.err.find('\n', at);
        EXPECT_GT(eol, at + std::string(c.shown).size() + 5) << r.err;
        EXPECT_EQ(r.err.find('\0'), std::string::npos);
        EXPECT_EQ(r.err.find("\xc2\x9b"), std::string::npos);
        EXPECT_EQ(r.err.find("\xe2\x80\xa8"), std::string::npos);
    }
}

TEST_F(LevelTool, LevelFilesThatAreNotRegularOrTooLargeAreRefusedAtOnce) {
    const fs::path big = dir_ / "big.txt";
    { std::ofstream(big) << "lot 6 4\n"; }
    fs::resize_file(big, file_caps::kLevel + 1);
    for (const auto& [path, reason] : std::vector<std::pair<std::string, std::string>>{
             {"/dev/zero", "not a regular file"}, {big.string(), "larger than its limit of 1 MiB"}}) {
        SCOPED_TRACE(path);
        BoundedRun r = Levels({"validate", path});
        EXPECT_FALSE(r.timedOut);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_NE(r.err.find(path + ": " + reason), std::string::npos) << r.err.substr(0, 500);
        EXPECT_LT(r.peakKiB, 512 * 1024);
    }
}

}  // namespace
}  // namespace clearlot
