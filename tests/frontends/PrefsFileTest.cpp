#include <gtest/gtest.h>

#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/prctl.h>
#endif

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>

#include "engine/Log.h"
#include "engine/Prefs.h"
#include "frontends/common/FilePrefsBackend.h"

using namespace clearlot;
namespace fs = std::filesystem;

namespace {

struct LogLines : ILogSink {
    std::vector<std::pair<LogLevel, std::string>> lines;
    void Write(LogLevel level, std::string_view line) override { lines.emplace_back(level, std::string(line)); }
};

std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void WriteFile(const fs::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << bytes;
}

class PrefsFile : public ::testing::Test {
protected:
    void SetUp() override {
        static int serial = 0;
        dir_ = fs::temp_directory_path() /
               ("clearlot-prefs-" + std::to_string(::getpid()) + "-" + std::to_string(++serial));
        fs::remove_all(dir_);
        ASSERT_TRUE(fs::create_directories(dir_));
        file_ = dir_ / "prefs.json";
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    fs::path dir_;
    fs::path file_;
};

}  // namespace

TEST_F(PrefsFile, StoreAndLoadRoundTripOnDisk) {
    FilePrefsBackend backend(file_);
    EXPECT_FALSE(backend.Load().has_value());

    const std::string first = std::string("first\0with a nul and a long tail ", 33) + std::string(5000, 'x');
    ASSERT_TRUE(backend.Store(first)) << backend.lastError();
    EXPECT_EQ(backend.Load(), first);
    EXPECT_EQ(ReadFile(file_), first);

    // A shorter write must leave nothing of the longer one behind.
    ASSERT_TRUE(backend.Store("second"));
    EXPECT_EQ(backend.Load(), "second");
    EXPECT_FALSE(fs::exists(backend.tempPath()));
}

TEST_F(PrefsFile, MissingFolderIsCreated) {
    FilePrefsBackend backend(dir_ / "user" / "data" / "prefs.json");
    ASSERT_TRUE(backend.Store("abc")) << backend.lastError();
    EXPECT_EQ(ReadFile(dir_ / "user" / "data" / "prefs.json"), "abc");
}

TEST_F(PrefsFile, FailuresReturnFalseAndLeaveTheOldFile) {
    // The folder cannot be created: a plain file is in the way.
    WriteFile(dir_ / "blocker", "not a folder");
    FilePrefsBackend blocked(dir_ / "blocker" / "prefs.json");
    EXPECT_FALSE(blocked.Store("abc"));
    EXPECT_NE(blocked.lastError().find("blocker"), std::string::npos) << blocked.lastError();

    // The target is a folder, so the rename over it fails after the temporary was written.
    fs::create_directories(dir_ / "taken" / "inside");
    FilePrefsBackend overFolder(dir_ / "taken");
    EXPECT_FALSE(overFolder.Store("abc"));
    EXPECT_TRUE(fs::is_directory(dir_ / "taken" / "inside"));
    EXPECT_FALSE(fs::exists(overFolder.tempPath())) << "a failed write cleans up its temporary";
}

TEST_F(PrefsFile, StaleTemporaryIsIgnoredAndOverwritten) {
    FilePrefsBackend backend(file_);
    WriteFile(backend.tempPath(), "{\"half\":");
    EXPECT_FALSE(backend.Load().has_value());
    ASSERT_TRUE(backend.Store("fresh"));
    EXPECT_EQ(backend.Load(), "fresh");
    EXPECT_FALSE(fs::exists(backend.tempPath()));
}

TEST_F(PrefsFile, SetAsideTakesTheFirstFreeName) {
    FilePrefsBackend backend(file_);
    WriteFile(dir_ / "prefs.json.corrupt-1", "older");
    WriteFile(file_, "garbage one");

    EXPECT_EQ(backend.SetAside(), (dir_ / "prefs.json.corrupt-2").string());
    EXPECT_FALSE(fs::exists(file_));
    EXPECT_EQ(ReadFile(dir_ / "prefs.json.corrupt-1"), "older");
    EXPECT_EQ(ReadFile(dir_ / "prefs.json.corrupt-2"), "garbage one");

    WriteFile(file_, "garbage two");
    EXPECT_EQ(backend.SetAside(), (dir_ / "prefs.json.corrupt-3").string());
    EXPECT_EQ(ReadFile(dir_ / "prefs.json.corrupt-3"), "garbage two");

    // Nothing to set aside: an empty name, no throw.
    EXPECT_EQ(backend.SetAside(), "");
}

TEST_F(PrefsFile, UnreadableFileIsKeptAndTheGameStartsOver) {
    WriteFile(file_, "{\"format\":1,\"ints\":{\"lev");
    FilePrefsBackend backend(file_);
    LogLines lines;
    Log log;
    log.SetSink(&lines);
    Prefs prefs;
    EXPECT_FALSE(prefs.Attach(&backend, &log));
    const fs::path keptAs = dir_ / "prefs.json.corrupt-1";
    ASSERT_EQ(lines.lines.size(), 1u);
    EXPECT_NE(lines.lines[0].second.find(keptAs.string()), std::string::npos) << lines.lines[0].second;
    EXPECT_EQ(ReadFile(keptAs), "{\"format\":1,\"ints\":{\"lev");

    prefs.SetInt("level", 3);
    prefs.Save();
    FilePrefsBackend again(file_);
    Prefs restarted;
    EXPECT_TRUE(restarted.Attach(&again, &log));
    EXPECT_EQ(restarted.GetInt("level"), 3);
}

namespace {

// Runs in a forked child until the parent kills it: every save adds one key
// k<n> = n and moves "count" to n + 1, so any complete state read back has
// exactly k0 .. k<count-1> and "last" naming the newest.
[[noreturn]] void WriteUntilKilled(const fs::path& file) {
#ifdef __linux__
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
#endif
    FilePrefsBackend backend(file);
    Prefs prefs;
    if (!prefs.Attach(&backend, nullptr)) ::_exit(3);
    for (int n = prefs.GetInt("count");; ++n) {
        if (n > 1000000) ::_exit(0);  // never reached in a healthy run; stops a child nobody kills
        prefs.SetInt("k" + std::to_string(n), n);
        prefs.SetString("last", "k" + std::to_string(n));
        prefs.SetInt("count", n + 1);
        prefs.Save();
        if (prefs.dirty()) ::_exit(4);
    }
}

}  // namespace

TEST_F(PrefsFile, KilledWriterAlwaysLeavesOneCompleteState) {
    std::minstd_rand delays(20240611);
    int previousCount = 0;
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) WriteUntilKilled(file_);

        std::this_thread::sleep_for(std::chrono::microseconds(delays() % 20000));
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
            << "the writer stopped by itself, exit status " << (WIFEXITED(status) ? WEXITSTATUS(status) : -1);

        FilePrefsBackend backend(file_);
        Prefs prefs;
        ASSERT_TRUE(prefs.Attach(&backend, nullptr)) << "the store was torn";
        const int count = prefs.GetInt("count");
        ASSERT_GE(count, previousCount) << "a rename went backwards";
        for (int k = 0; k < count; ++k) ASSERT_EQ(prefs.GetInt("k" + std::to_string(k), -1), k) << "k" << k;
        EXPECT_FALSE(prefs.HasKey("k" + std::to_string(count)));
        EXPECT_EQ(prefs.GetString("last"), count > 0 ? "k" + std::to_string(count - 1) : "");
        previousCount = count;
    }
    EXPECT_GT(previousCount, 0) << "the writer never got a save through, so nothing was tested";
    for (const auto& entry : fs::directory_iterator(dir_))
        EXPECT_EQ(entry.path().filename().string().find(".corrupt"), std::string::npos) << entry.path();
}
