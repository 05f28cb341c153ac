// The headless start (`clearlot --headless --scene 2 --until 1`) with 0,
// 1,000 and 8,000 analytics records already queued beside the preference
// file, as a player's queue grows when nothing sends it (no collector
// address, or the headless program). The start reads none of them, so the
// three rows should match each other and BM_HeadlessStart_Game; the
// anchor is BM_HeadlessStart_EmptyProgram (ProcessBench.cpp).
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

extern char** environ;

namespace clearlot {
namespace {

// Records as the game queues them at each level start, a user property and
// then the event, about 245 bytes a record on average: 8,000 stay inside the
// queue's 2 MiB.
std::string QueueText(int records) {
    const std::string session = "0123456789abcdef0123456789abcdef";
    std::string text;
    for (int i = 0; i < records; ++i) {
        std::string name = "level_" + std::to_string(i / 2 % 50 + 1) + "started";
        nlohmann::json r{{"id", session + "-" + std::to_string(i)},
                         {"kind", i % 2 ? "event" : "user_property"},
                         {"name", name},
                         {"value", "started"},
                         {"session", session},
                         {"seq", i},
                         {"time_unix_nano", 1700000000000000000ull + static_cast<unsigned long long>(i)},
                         {"app_version", "1.0.0"}};
        if (i % 2) {
            r["parameter"] = name;
            r["user_properties"] = {{name, "started"}};
        }
        text += r.dump() + "\n";
    }
    return text;
}

bool RunOnce(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&files, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    int rc = posix_spawn(&pid, args[0], &files, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&files);
    int status = 0;
    return rc == 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void BM_HeadlessStart_QueuedRecords(benchmark::State& state) {
    namespace fs = std::filesystem;
    const int records = static_cast<int>(state.range(0));
    const fs::path dir = fs::path(CLEARLOT_BENCH_SCRATCH) / "queued" / std::to_string(records);
    const std::string text = QueueText(records);
    const std::vector<std::string> argv = {CLEARLOT_BINARY, "--headless", "--scene", "2",
                                           "--until",       "1",          "--prefs", (dir / "prefs.json").string()};
    fs::remove_all(dir);
    fs::create_directories(dir);
    for (auto _ : state) {
        // Each start appends one record: the queue is put back before the next.
        state.PauseTiming();
        std::ofstream(dir / "analytics-queue.jsonl", std::ios::binary | std::ios::trunc) << text;
        state.ResumeTiming();
        if (!RunOnce(argv)) {
            state.SkipWithError("the headless start failed");
            break;
        }
    }
    state.counters["queue_KiB"] = static_cast<double>(text.size()) / 1024.0;
    fs::remove_all(dir);
}
BENCHMARK(BM_HeadlessStart_QueuedRecords)->Arg(0)->Arg(1000)->Arg(8000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace clearlot
