// The real program killed (SIGKILL) at random moments of runs that write the
// preference file, again and again on the same file: each relaunch must find
// a file that loads, with progress never going back. The test command kills a
// few runs; CLEARLOT_KILL_ROUNDS=300 makes the full run.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "engine/Prefs.h"
#include "frontends/common/FilePrefsBackend.h"
#include "support/RunClearlot.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using clearlot::FilePrefsBackend;
using clearlot::Prefs;

// Starts the program on `prefs`; stdout and stderr go to files in `dir`.
pid_t Launch(const std::vector<std::string>& args, const fs::path& errFile) {
    std::vector<std::string> store{CLEARLOT_BINARY};
    store.insert(store.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : store) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = -1;
    int rc = posix_spawn(&pid, CLEARLOT_BINARY, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : -1;
}

int Wait(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    return status;
}

// The stored level number, or 0 when the file does not load.
int StoredLevel(const fs::path& file) {
    FilePrefsBackend backend(file);
    Prefs prefs;
    if (!prefs.Attach(&backend, nullptr)) return 0;
    return prefs.GetInt("LVLPRGRS", 1);
}

}  // namespace

TEST(PrefsKill, AKilledRunAlwaysLeavesAFileThatLoadsAndKeepsItsProgress) {
    int rounds = 10;
    if (const char* env = std::getenv("CLEARLOT_KILL_ROUNDS"); env && *env) rounds = std::atoi(env);
    ASSERT_GT(rounds, 0);
    const fs::path dir = fs::temp_directory_path() / ("clearlot-kill-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path prefs = dir / "prefs.json";
    const fs::path err = dir / "stderr.txt";

    // Each run plays the stored level by the solver's line and wins it, which
    // writes the next level number; the level scenes are 2 .. 51.
    auto args = [&](int level, int seed, const fs::path& file) {
        int scene = level + 1 <= 51 ? level + 1 : 2 + level % 50;
        return std::vector<std::string>{"--headless", "--autoplay",         "--scene", std::to_string(scene),
                                        "--seed",     std::to_string(seed), "--until", "150",
                                        "--prefs",    file.string()};
    };
    // How long an unkilled run of a level takes here, measured on a copy of
    // the file, so that the kills spread over the whole run, the win's write
    // at its end included.
    const fs::path scratch = dir / "scratch.json";
    auto runTime = [&](int level, int seed) {
        fs::remove(scratch);
        if (fs::exists(prefs)) fs::copy_file(prefs, scratch);
        auto t0 = std::chrono::steady_clock::now();
        pid_t pid = Launch(args(level, seed, scratch), err);
        int status = pid > 0 ? Wait(pid) : -1;
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << test_support::ReadAll(err);
        return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - t0).count();
    };
    ASSERT_GT(runTime(1, 2), 0);
    ASSERT_EQ(StoredLevel(scratch), 2) << "an unkilled run did not win level 1: " << test_support::ReadAll(err);

    std::mt19937 rng(16);
    std::uniform_real_distribution<double> share(0.3, 1.1);
    int level = 1, killed = 0, advanced = 0;
    // The measured time is only a guess at the next run's: under load the two
    // drift apart, and a guess that runs long lets every run end before its
    // kill. After each run that ended first the next kill comes twice as
    // early, so some runs are always killed, however the machine is loaded.
    double scale = 1.0;
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round) + ", level " + std::to_string(level));
        const int seed = round % 20 + 1;
        auto delay = static_cast<long long>(scale * share(rng) * static_cast<double>(runTime(level, seed)));
        pid_t pid = Launch(args(level, seed, prefs), err);
        ASSERT_GT(pid, 0);
        std::this_thread::sleep_for(std::chrono::microseconds(delay));
        ::kill(pid, SIGKILL);
        int status = Wait(pid);
        if (WIFSIGNALED(status)) {
            ++killed;
            scale = 1.0;
        } else {
            ASSERT_EQ(WEXITSTATUS(status), 0) << test_support::ReadAll(err);
            scale /= 2;
        }
        // The run found a file that loads: it would have said so otherwise.
        std::string lines = test_support::ReadAll(err);
        ASSERT_EQ(lines.find("unreadable"), std::string::npos) << lines;
        int now = fs::exists(prefs) ? StoredLevel(prefs) : 1;
        ASSERT_GE(now, level) << "the file does not load, or its progress went back";
        advanced += now > level;
        level = now;
    }
    for (const auto& entry : fs::directory_iterator(dir))
        EXPECT_EQ(entry.path().filename().string().find(".corrupt"), std::string::npos) << entry.path();
    std::printf("[ kill test ] %d rounds, %d killed, %d advanced the level; the file loaded after each\n", rounds,
                killed, advanced);
    EXPECT_GT(killed, 0);
    fs::remove_all(dir);
}
