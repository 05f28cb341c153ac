// Whole processes timed from spawn to exit, each beside its anchor:
//   - a headless start (`clearlot --headless --scene 2 --until 1`, level 1,
//     and the same on the largest shipped level) against a C++ program that
//     does nothing, linked as the game is (a static PIE where the game is one);
//   - the window's start to its first frame, off-screen (SDL's offscreen
//     driver, `--until 0`: that one frame, finished) against the least
//     SDL2 + GL 3.3 program that shows a cleared frame. A scene's first frame
//     lies under the fade it comes in from; `BM_WindowFirstFrame_GameToTheLevel`
//     runs one step more, to the first frame that draws the level.
// Peak memory (the largest resident size of the child) is a counter of each.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

extern char** environ;

namespace clearlot {
namespace {

struct Child {
    bool ok = false;
    long maxRssKiB = 0;
    double cpuSeconds = 0;  // the child's user and system time
};

Child Run(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv) {
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    std::vector<std::string> envText;
    for (char** e = environ; *e; ++e) envText.emplace_back(*e);
    for (const std::string& e : extraEnv) envText.push_back(e);
    std::vector<char*> env;
    for (std::string& e : envText) env.push_back(e.data());
    env.push_back(nullptr);

    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&files, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    Child out;
    int rc = posix_spawn(&pid, args[0], &files, nullptr, args.data(), env.data());
    posix_spawn_file_actions_destroy(&files);
    if (rc != 0) return out;
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid) return out;
    out.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    out.maxRssKiB = usage.ru_maxrss;
    auto seconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6;
    };
    out.cpuSeconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
    return out;
}

// A program just linked sits in the page cache as its linker wrote it: lld
// writes through a mapping and leaves it in single pages, which the kernel
// then maps one by one at every start, while a program read back from disk
// comes in large pieces that map many pages at a time. Each program is put
// back in that state, the one it is in once installed, before it is timed:
// written out, dropped from the cache and run once to read it back.
void AsInstalled(const std::vector<std::string>& argv, const std::vector<std::string>& env) {
    int fd = open(argv[0].c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    fdatasync(fd);
    posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    close(fd);
    Run(argv, env);
}

// `fresh`, when given, is a new folder at each run: the game keeps its
// preference file and analytics queue there, and a queue that grew over the
// earlier runs would make each start read more than the one before. The last
// run's folder is moved aside and deleted only after the last run: deleting
// the files a run had just written, right before the next start, held that
// start up by about 1.3 ms on ext4 (1.1 ms of it as its own CPU time), a
// wait no player's start meets.
void RunProcess(benchmark::State& state, const std::vector<std::string>& argv, const std::vector<std::string>& env,
                const std::string& fresh = {}) {
    long peak = 0;
    double cpu = 0;
    AsInstalled(argv, env);
    const std::string spent = fresh + ".spent";
    if (!fresh.empty()) std::filesystem::remove_all(spent);
    std::size_t runs = 0;
    for (auto _ : state) {
        if (!fresh.empty()) {
            state.PauseTiming();
            if (std::filesystem::exists(fresh)) {
                std::filesystem::create_directories(spent);
                std::filesystem::rename(fresh, spent + "/" + std::to_string(runs++));
            }
            std::filesystem::create_directories(fresh);
            state.ResumeTiming();
        }
        Child c = Run(argv, env);
        if (!c.ok) {
            state.SkipWithError(("failed: " + argv[0]).c_str());
            break;
        }
        peak = std::max(peak, c.maxRssKiB);
        cpu += c.cpuSeconds;
    }
    if (!fresh.empty()) std::filesystem::remove_all(spent);
    // Linux carries a process's high-water mark across exec, so a child
    // spawned from here starts from this program's own resident size: peaks
    // below that (about 9 MiB) read as that.
    state.counters["peak_MiB"] = static_cast<double>(peak) / 1024.0;
    // What the child itself computed, which a busy machine does not inflate
    // as it does the wall-clock time.
    state.counters["child_cpu_ms"] = benchmark::Counter(cpu * 1e3 / static_cast<double>(state.iterations()));
}

std::string ScratchDir(const char* run) {
    return (std::filesystem::path(CLEARLOT_BENCH_SCRATCH) / "process" / run).string();
}

void BM_HeadlessStart_Game(benchmark::State& state) {
    std::string dir = ScratchDir("headless");
    RunProcess(state, {CLEARLOT_BINARY, "--headless", "--scene", "2", "--until", "1", "--prefs", dir + "/prefs.json"},
               {}, dir);
}
BENCHMARK(BM_HeadlessStart_Game)->Unit(benchmark::kMillisecond)->UseRealTime();

// The scene of the largest shipped level (the longest level scene file in
// the build list), so that the figure follows the levels as they change.
std::string LargestLevelScene() {
    std::ifstream in(std::filesystem::path(CLEARLOT_ASSET_DIR) / "build.json");
    nlohmann::json list = nlohmann::json::parse(in, nullptr, false);
    std::uintmax_t largest = 0;
    std::size_t index = 2;
    if (list.is_object() && list["scenes"].is_array())
        for (std::size_t i = 0; i < list["scenes"].size(); ++i) {
            std::string scene = list["scenes"][i].is_string() ? list["scenes"][i].get<std::string>() : "";
            if (scene.find("levels/") == std::string::npos) continue;
            std::error_code ec;
            std::uintmax_t size = std::filesystem::file_size(std::filesystem::path(CLEARLOT_ASSET_DIR) / scene, ec);
            if (!ec && size > largest) largest = size, index = i;
        }
    return std::to_string(index);
}

void BM_HeadlessStart_LargestLevel(benchmark::State& state) {
    std::string dir = ScratchDir("headless-largest");
    static const std::string scene = LargestLevelScene();
    state.SetLabel("scene " + scene);
    RunProcess(state, {CLEARLOT_BINARY, "--headless", "--scene", scene, "--until", "1", "--prefs", dir + "/prefs.json"},
               {}, dir);
}
BENCHMARK(BM_HeadlessStart_LargestLevel)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_HeadlessStart_EmptyProgram(benchmark::State& state) { RunProcess(state, {CLEARLOT_BENCH_EMPTY}, {}); }
BENCHMARK(BM_HeadlessStart_EmptyProgram)->Unit(benchmark::kMillisecond)->UseRealTime();

const std::vector<std::string> kOffscreen = {"SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=dummy"};

void WindowRun(benchmark::State& state, const char* until) {
    std::string dir = ScratchDir("window");
    RunProcess(
        state,
        {CLEARLOT_BINARY, "--scene", "2", "--size", "720x1280", "--until", until, "--prefs", dir + "/prefs.json"},
        kOffscreen, dir);
}

void BM_WindowFirstFrame_Game(benchmark::State& state) { WindowRun(state, "0"); }
BENCHMARK(BM_WindowFirstFrame_Game)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

void BM_WindowFirstFrame_GameToTheLevel(benchmark::State& state) { WindowRun(state, "0.008"); }
BENCHMARK(BM_WindowFirstFrame_GameToTheLevel)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

#ifdef CLEARLOT_BENCH_MINIMAL_WINDOW
void BM_WindowFirstFrame_MinimalSdlGl(benchmark::State& state) {
    RunProcess(state, {CLEARLOT_BENCH_MINIMAL_WINDOW}, kOffscreen);
}
BENCHMARK(BM_WindowFirstFrame_MinimalSdlGl)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
#endif

}  // namespace
}  // namespace clearlot
