#include <gtest/gtest.h>

#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/prctl.h>
#endif

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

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

namespace {

// The file's log: appends between snapshots, what a crash can leave behind at
// each step, and damage found on load.
class PrefsLog : public PrefsFile {
protected:
    void SetUp() override {
        PrefsFile::SetUp();
        log_ = dir_ / "prefs.json.log";
    }

    // Saves "n" = 0 .. count-1 one write at a time through one store, as a
    // running game does.
    void SaveCounts(int count, int from = 0) {
        FilePrefsBackend backend(file_);
        Prefs prefs;
        ASSERT_TRUE(prefs.Attach(&backend, nullptr));
        for (int n = from; n < from + count; ++n) {
            prefs.SetInt("n", n);
            prefs.Save();
            ASSERT_FALSE(prefs.dirty()) << backend.lastError();
        }
    }

    // What a fresh start finds: "n", or -1 when the store did not load; the
    // log lines of the load in `lines`.
    int LoadedCount(std::vector<std::string>* lines = nullptr) {
        FilePrefsBackend backend(file_);
        LogLines sink;
        Log log;
        log.SetSink(&sink);
        Prefs prefs;
        bool ok = prefs.Attach(&backend, &log);
        if (lines)
            for (auto& [level, line] : sink.lines) lines->push_back(line);
        return ok ? prefs.GetInt("n", -1) : -1;
    }

    // Offsets of the log's records of the current generation, oldest first,
    // for a log whose generation started on an empty (zeroed) file.
    std::vector<std::size_t> RecordOffsets() {
        std::string log = ReadFile(log_);
        std::vector<std::size_t> out;
        for (std::size_t p = log.find("PREC", FilePrefsBackend::kFirstRecord); p != std::string::npos;
             p = log.find("PREC", p + 1))
            out.push_back(p);
        return out;
    }

    void Damage(std::size_t offset, const std::string& bytes) {
        std::fstream f(log_, std::ios::binary | std::ios::in | std::ios::out);
        f.seekp(static_cast<std::streamoff>(offset));
        f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }

    fs::path log_;
};

}  // namespace

TEST_F(PrefsLog, WritesAppendBetweenSnapshotsAndEveryOneLoads) {
    // A file as the store kept it before it had a log: it loads, and the
    // first write starts the log on top of it.
    {
        FilePrefsBackend backend(file_);
        Prefs prefs;
        prefs.SetInt("n", 7);
        WriteFile(file_, prefs.Serialize());
    }
    const std::string before = ReadFile(file_);
    EXPECT_EQ(LoadedCount(), 7);
    EXPECT_FALSE(fs::exists(log_));

    // Large values fill the log within a few dozen writes, so several
    // snapshots are taken on the way.
    FilePrefsBackend backend(file_);
    Prefs prefs;
    ASSERT_TRUE(prefs.Attach(&backend, nullptr));
    const std::string filler(5000, 'f');
    int snapshots = 0;
    std::string snapshot = before;
    for (int n = 0; n < 150; ++n) {
        prefs.SetInt("n", n);
        prefs.SetString("filler", filler + std::to_string(n));
        prefs.Save();
        ASSERT_FALSE(prefs.dirty()) << backend.lastError();
        ASSERT_EQ(LoadedCount(), n) << "write " << n;
        ASSERT_EQ(fs::file_size(log_), FilePrefsBackend::kLogBytes);
        std::string now = ReadFile(file_);
        if (now != snapshot) {
            ++snapshots;
            snapshot = now;
            // A snapshot is the store as it stood at that write, in the same form as ever.
            std::map<std::string, int> ints;
            std::map<std::string, std::string> strings;
            ASSERT_TRUE(Prefs::Parse(now, ints, strings));
            EXPECT_EQ(ints["n"], n);
        }
    }
    // The first write after start-up and every full log take one.
    EXPECT_GE(snapshots, 150 * 5000 / static_cast<int>(FilePrefsBackend::kLogBytes));
    EXPECT_LT(snapshots, 150 / 10) << "most writes should have gone to the log";
}

TEST_F(PrefsLog, ATornOrDamagedRecordCostsOnlyItself) {
    struct Case {
        const char* what;
        int record;      // which of the five records (0 = oldest); -1: every one
        std::size_t at;  // offset into the record
        std::function<std::string(std::size_t recordSize)> bytes;
        int expected;                   // "n" loaded
        std::vector<const char*> note;  // fragments of the one log line; none: no line
    };
    auto zeros = [](std::size_t n) { return std::string(n, '\0'); };
    const std::vector<Case> cases = {
        {"last record's payload cut short",
         4,
         40,
         [&](std::size_t n) { return zeros(n / 2); },
         4,
         {"cut short", "newest complete"}},
        {"last record's checksum half written", 4, 28, [&](std::size_t) { return zeros(4); }, 4, {"cut short"}},
        {"last record never begun", 4, 0, zeros, 4, {}},
        {"a payload byte flipped in the middle",
         2,
         45,
         [](std::size_t) { return std::string("#"); },
         5,
         {"passed over 1 damaged record", "newest complete"}},
        {"the middle record's generation damaged",
         2,
         9,
         [](std::size_t) { return std::string("\x7f"); },
         5,
         {"passed over 1 damaged record"}},
        {"the middle record's length damaged",
         2,
         4,
         [](std::size_t) { return std::string("\xff\xff"); },
         5,
         {"passed over 1 damaged record"}},
        {"every record's sequence number damaged",
         -1,
         20,
         [](std::size_t) { return std::string("zz"); },
         0,
         {"cut short", "loaded the snapshot"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        // Write 0 is the snapshot of the first start; writes 1..5 are the log's five records.
        SaveCounts(6);
        std::vector<std::size_t> at = RecordOffsets();
        ASSERT_EQ(at.size(), 5u);
        const std::size_t size = at[1] - at[0];
        for (std::size_t r = 0; r < at.size(); ++r)
            if (c.record < 0 || r == static_cast<std::size_t>(c.record)) Damage(at[r] + c.at, c.bytes(size));
        std::vector<std::string> lines;
        EXPECT_EQ(LoadedCount(&lines), c.expected);
        if (c.note.empty()) {
            EXPECT_TRUE(lines.empty()) << lines[0];
        } else {
            ASSERT_EQ(lines.size(), 1u);
            for (const char* f : c.note) EXPECT_NE(lines[0].find(f), std::string::npos) << lines[0];
            EXPECT_NE(lines[0].find(log_.string()), std::string::npos) << lines[0];
        }
        // The store goes on from what it loaded, and the damage is not met again.
        SaveCounts(2, 100);
        lines.clear();
        EXPECT_EQ(LoadedCount(&lines), 101);
        EXPECT_TRUE(lines.empty()) << lines[0];
    }
}

TEST_F(PrefsLog, ACrashAtAnyStepOfASnapshotLeavesACompleteState) {
    // Writes 0..4: a snapshot (n = 0) and records 1..4. The log of that
    // moment is kept, then writes go on until the next snapshot is taken.
    SaveCounts(5);
    const std::string oldSnapshot = ReadFile(file_);
    const std::string oldLog = ReadFile(log_);
    ASSERT_EQ(LoadedCount(), 4);
    int n = 5;
    {
        FilePrefsBackend backend(file_);
        Prefs prefs;
        ASSERT_TRUE(prefs.Attach(&backend, nullptr));
        prefs.SetString("filler", std::string(20000, 'f'));
        while (ReadFile(file_) == oldSnapshot || n == 5) {
            prefs.SetInt("n", n++);
            prefs.Save();
            ASSERT_FALSE(prefs.dirty()) << backend.lastError();
            ASSERT_LT(n, 100);
        }
    }
    const int newest = n - 1;
    const std::string newSnapshot = ReadFile(file_);
    const std::string newLog = ReadFile(log_);

    struct Case {
        const char* what;
        std::string snapshot, log, temp;
        int expected;
    };
    std::string tornHeader = newLog;
    tornHeader[9] ^= 0x5a;
    std::string blankLog(FilePrefsBackend::kLogBytes, '\0');
    const std::vector<Case> cases = {
        {"temporary written, not yet renamed", oldSnapshot, oldLog, newSnapshot, 4},
        {"renamed, the log not yet moved on", newSnapshot, oldLog, "", newest},
        {"the log's new header half written", newSnapshot, tornHeader, "", newest},
        {"a fresh log zeroed, no header yet", newSnapshot, blankLog, "", newest},
        {"the log's new generation written", newSnapshot, newLog, "", newest},
        // Only the snapshot decides which log belongs to it: the same old
        // snapshot written back brings its own records back with it.
        {"the old snapshot renamed back", oldSnapshot, oldLog, "", 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFile(file_, c.snapshot);
        WriteFile(log_, c.log);
        fs::remove(dir_ / "prefs.json.tmp");
        if (!c.temp.empty()) WriteFile(dir_ / "prefs.json.tmp", c.temp);
        std::vector<std::string> lines;
        EXPECT_EQ(LoadedCount(&lines), c.expected);
        EXPECT_TRUE(lines.empty()) << lines[0];
        // And the next write lands on top of it.
        SaveCounts(2, 200);
        EXPECT_EQ(LoadedCount(), 201);
    }
}

TEST_F(PrefsLog, ASetAsideStoreTakesItsLogAlong) {
    SaveCounts(3);
    WriteFile(file_, "not a store");
    std::vector<std::string> lines;
    EXPECT_EQ(LoadedCount(&lines), -1);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("prefs.json.corrupt-1"), std::string::npos) << lines[0];
    EXPECT_EQ(ReadFile(dir_ / "prefs.json.corrupt-1"), "not a store");
    EXPECT_EQ(fs::file_size(dir_ / "prefs.json.corrupt-1.log"), FilePrefsBackend::kLogBytes);
    EXPECT_FALSE(fs::exists(log_));
    SaveCounts(2, 10);
    EXPECT_EQ(LoadedCount(), 11);
}

// A garbage log beside the store was replaced at the next write without a
// word; what a kill can leave (tested above) still passes in silence.
TEST_F(PrefsLog, ALogThatIsNoLogIsSetAsideAndSaidOnce) {
    const std::vector<std::pair<const char*, std::string>> garbage = {
        {"text", "this is no log"},
        {"a log's size of text", std::string(FilePrefsBackend::kLogBytes, 'x')},
        {"larger than a log", std::string(FilePrefsBackend::kLogBytes + 1, '\0')},
    };
    for (const auto& [what, bytes] : garbage) {
        SCOPED_TRACE(what);
        fs::remove_all(dir_);
        {
            FilePrefsBackend backend(file_);
            Prefs prefs;
            prefs.Attach(&backend, nullptr);
            prefs.SetInt("n", 5);
            prefs.Save();
        }
        WriteFile(log_, bytes);
        std::vector<std::string> lines;
        EXPECT_EQ(LoadedCount(&lines), 5);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find("set aside as " + log_.string() + ".unreadable"), std::string::npos) << lines[0];
        EXPECT_EQ(ReadFile(log_.string() + ".unreadable"), bytes);
        lines.clear();
        EXPECT_EQ(LoadedCount(&lines), 5);
        EXPECT_TRUE(lines.empty()) << lines[0];
    }
}
