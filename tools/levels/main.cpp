// clearlot-levels: builds level files into scenes, checks them, measures how
// often each level can be won with perfect play, and draws previews.
#include <poll.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdint>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <new>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "game/FixedStepRunner.h"
#include "core/Numbers.h"
#include "frontends/common/CappedFile.h"
#include "frontends/common/DataPaths.h"
#include "frontends/common/StdSinks.h"
#include "engine/EventLog.h"
#include "frontends/common/OverlayAssets.h"
#include "levels/DifficultyPlot.h"
#include "levels/GenerateTarget.h"
#include "levels/Generator.h"
#include "levels/LevelFile.h"
#include "levels/LevelLikeness.h"
#include "levels/LevelSet.h"
#include "levels/LevelPreview.h"
#include "levels/PlayerModels.h"
#include "levels/Png.h"
#include "levels/SceneBuilder.h"
#include "levels/Solver.h"

using namespace clearlot;
using namespace clearlot::levels;

namespace {

// Goes to stdout with exit code 0 when help is asked for, and to stderr with exit code 2 on
// misuse. The options named here and the chain of tests in main are kept in step by hand.
const char* kUsage =
    "usage: clearlot-levels COMMAND [options] [LEVEL_FILE...]\n"
    "  build                 level files -> scenes/levels/*.json and build.json\n"
    "  validate              check level files: format, lot, that the scene loads, and no two alike\n"
    "  solve                 win rates over seeds: perfect play, a lookahead, a greedy and a random player\n"
    "      --seeds N         seeds 1..N per level (default 200)\n"
    "      --json            one JSON object per level on stdout\n"
    "      --jobs N          worker processes (default: the CPUs this process may use)\n"
    "      --seed S          solve one seed and print its winning taps as a tap script\n"
    "      --events          with --seed: the game's events of the replay on stdout\n"
    "      --plot FILE.png   also draw the four win rates over the level number\n"
    "  render --out FILE.png [--seed S] LEVEL_FILE\n"
    "  generate --seed S [--out FILE] TARGET_FILE\n"
    "                        a level for the target (lot, vehicles, garages, slots, shuffle, win rates asked)\n"
    "common: --assets DIR (default: the installed asset folder, else the source tree's); no LEVEL_FILE: every shipped "
    "level\n";

// Error lines on stderr, escaped (an id with a NUL or an escape sequence in
// it prints whole and harmless) and at most a screenful of them: a level of
// 10,000 broken vehicles would otherwise bury the first, useful lines.
constexpr std::size_t kErrorScreenful = 40;
// Both counts run over the whole process: PrintError raises one or the other for each line, and
// WithErrorCount reads the held count at the end.
std::size_t errorsPrinted = 0;
std::size_t errorsHeld = 0;

// Prints the first 40 lines and only counts the rest: with 45 errors, 40 are shown and 5 are held.
// Lines written with fprintf directly are not part of this count.
void PrintError(const std::string& line) {
    if (errorsPrinted >= kErrorScreenful) {
        ++errorsHeld;
        return;
    }
    ++errorsPrinted;
    std::string text = MessageLine(line) + "\n";
    std::fwrite(text.data(), 1, text.size(), stderr);
}

// Said once at the end, so that the count is the whole count.
int WithErrorCount(int rc) {
    if (errorsHeld > 0)
        std::fprintf(stderr, "clearlot-levels: %zu more error line%s not shown (the first %zu are above)\n", errorsHeld,
                     errorsHeld == 1 ? "" : "s", kErrorScreenful);
    // The command's exit code passes through unchanged, so main can wrap each command in this
    // call.
    return rc;
}

// A level file, read no larger than its cap and only from a regular file.
ParseResult ReadLevel(const std::string& path) {
    // A file that cannot be read becomes a ParseResult with one error and no level, so callers
    // treat it just like a file that does not parse.
    CappedRead file = ReadCappedFile(path, file_caps::kLevel);
    if (file.bytes) return ParseLevel(*file.bytes, path);
    ParseResult r;
    r.errors.push_back(file.error);
    return r;
}

struct Args {
    std::string command;
    std::string assets = InstalledOrBuildData().assets;
    // `solve` runs seeds 1 to this number for each level; `generate` passes the same number on to
    // the generator as its seed count.
    int seeds = 200;
    // 0 means not given; Solve then takes the CPU count.
    int jobs = 0;
    bool json = false;
    bool events = false;
    // -1 means not given, since 0 is a valid seed. The commands test for `seed >= 0`.
    long long seed = -1;
    std::string out;
    std::string plot;
    std::vector<std::string> files;
};

// Returns the exit code for misuse, so that a caller can write `return Usage(...)`.
int Usage(const std::string& why) {
    std::fprintf(stderr, "clearlot-levels: %s\n%s", MessageLine(why).c_str(), kUsage);
    return 2;
}

// Files named on the command line replace the shipped set and keep the order they were given in.
std::vector<LevelEntry> Levels(const Args& a) {
    if (a.files.empty()) return ShippedLevels(a.assets);
    std::vector<LevelEntry> out;
    for (const std::string& f : a.files) out.push_back(EntryFor(f));
    return out;
}

// Parses every level; prints the errors; false if any.
bool ParseAll(const std::vector<LevelEntry>& levels, std::vector<LevelDef>& defs) {
    // Goes on after a bad file so that one run reports the errors of them all. Bad files are left
    // out of `defs`, so defs[i] belongs to levels[i] only when this returns true; Build and Solve
    // stop on false for that reason, and Validate uses only what is in `defs`.
    bool ok = true;
    for (const LevelEntry& e : levels) {
        ParseResult r = ReadLevel(e.file);
        for (const std::string& err : r.errors) PrintError(err);
        if (r.ok()) defs.push_back(*r.level);
        else ok = false;
    }
    return ok;
}

// Parses the whole list before it writes anything, so one broken level file leaves the existing
// scenes as they were.
int Build(const Args& a) {
    auto levels = Levels(a);
    if (levels.empty()) return Usage("no level files found under " + a.assets + "/levels");
    std::vector<LevelDef> defs;
    if (!ParseAll(levels, defs)) return 1;
    std::filesystem::create_directories(std::filesystem::path(a.assets) / "scenes/levels");
    for (std::size_t i = 0; i < defs.size(); ++i) {
        std::string path = (std::filesystem::path(a.assets) / levels[i].scene).string();
        std::ofstream(path, std::ios::binary) << BuildSceneText(defs[i]);
    }
    // The build list is written only for the full shipped set; building a few named files must not
    // shrink it to those.
    if (a.files.empty())
        std::ofstream(std::filesystem::path(a.assets) / "build.json", std::ios::binary) << BuildListText(levels);
    std::fprintf(stderr, "built %zu level scenes\n", defs.size());
    return 0;
}

// Unlike Build, carries on with the levels that did parse, so a format error in one file does not
// hide a loading error in another. The exit code is 1 if any step found something.
int Validate(const Args& a) {
    auto levels = Levels(a);
    std::vector<LevelDef> defs;
    bool ok = ParseAll(levels, defs);
    OverlayAssets assets(a.assets);
    for (const LevelDef& d : defs) {
        // A new runner for each level, so that nothing loaded for one is present for the next. The
        // scene text is built in memory, so no built scene file has to exist.
        FixedStepRunner runner(1);
        std::string error;
        // The two checks run in order and share `error`: the model is read only from a scene that
        // loaded, and the message comes from the check that failed.
        if (!LoadLevelScene(runner, assets, BuildSceneText(d), d.file, &error) || !ReadModel(runner.engine(), &error)) {
            PrintError(d.file + ": " + error);
            ok = false;
        }
    }
    // A set of levels is also checked for copies among them.
    if (defs.size() > 1)
        for (const std::string& alike : AlikePairs(defs)) {
            std::fprintf(stderr, "%s\n", alike.c_str());
            ok = false;
        }
    if (ok) std::fprintf(stderr, "%zu level files are fine\n", defs.size());
    return ok ? 0 : 1;
}

// Draws one level. Without a seed the level file alone is enough; with one, the level is loaded
// into the game first to learn which colours that seed draws.
int Render(const Args& a) {
    if (a.files.size() != 1 || a.out.empty()) return Usage("render takes one level file and --out FILE.png");
    ParseResult r = ReadLevel(a.files[0]);
    for (const std::string& err : r.errors) PrintError(err);
    if (!r.ok()) return 1;
    // Stays empty without --seed, and RenderLevel then gets a null pointer in place of a colour
    // list.
    std::vector<ColorEnum> colors;
    if (a.seed >= 0) {
        // The drawn colours in file order: the lot's vehicles, then each garage's queue.
        OverlayAssets assets(a.assets);
        FixedStepRunner runner(static_cast<std::uint64_t>(a.seed));
        std::string error;
        if (!LoadLevelScene(runner, assets, BuildSceneText(*r.level), a.files[0], &error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 1;
        }
        auto model = ReadModel(runner.engine(), &error);
        if (!model) return std::fprintf(stderr, "%s\n", error.c_str()), 1;
        // The list for the drawing must follow the level file's order, not the model's, so colours
        // are first gathered by scene path and then looked up in file order.
        std::map<std::string, ColorEnum> byPath;
        for (auto& v : model->vehicles) byPath[v.path] = v.color;
        for (auto& v : r.level->vehicles) colors.push_back(byPath[VehiclePath(v.id)]);
        // Garage vehicle paths count from 1 while the queue is indexed from 0, so the first in a
        // queue, i = 0, is looked up as number 1.
        for (auto& g : r.level->garages)
            for (std::size_t i = 0; i < g.queue.size(); ++i)
                colors.push_back(byPath[GarageVehiclePath(g.id, static_cast<int>(i) + 1)]);
    }
    std::string error;
    if (!WritePng(RenderLevel(*r.level, colors.empty() ? nullptr : &colors), a.out, &error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    return 0;
}

// Takes a share from 0 to 1: 0.875 gives "87.5%".
std::string Percent(double r) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f%%", r * 100);
    return buf;
}

// Reads a target, searches for a level that meets it, and writes the best it was handed back. A
// level that falls short is still written, but the exit code is then 1, so a script can tell the
// two apart.
int GenerateLevel(const Args& a) {
    if (a.files.size() != 1 || a.seed < 0) return Usage("generate takes --seed S and one target file");
    // A target is a few lines; it is held to a level file's cap.
    CappedRead file = ReadCappedFile(a.files[0], file_caps::kLevel);
    if (!file.bytes) return PrintError(file.error), 1;
    TargetParse t = ParseTarget(*file.bytes, a.files[0]);
    for (const std::string& err : t.errors) PrintError(err);
    if (!t.ok()) return 1;
    OverlayAssets assets(a.assets);
    GenerateOptions options;
    options.seeds = a.seeds;
    GenerateResult r = Generate(assets, *t.target, static_cast<std::uint64_t>(a.seed), options);
    // Only an error that comes without any vehicles ends the command here; a result that has
    // vehicles goes on to be written.
    if (!r.error.empty() && r.level.vehicles.empty()) return std::fprintf(stderr, "%s\n", r.error.c_str()), 1;
    const std::string header = GeneratedHeader(*t.target, r, static_cast<std::uint64_t>(a.seed),
                                               std::filesystem::path(a.files[0]).filename().string());
    const std::string level = LevelFileText(r.level, header);
    if (a.out.empty()) {
        std::fputs(level.c_str(), stdout);
    } else if (!(std::ofstream(a.out, std::ios::binary) << level)) {
        return std::fprintf(stderr, "%s: cannot write the level file\n", a.out.c_str()), 1;
    }
    // The summary goes to stderr because stdout may be carrying the level file itself, when --out
    // is not given.
    std::fprintf(stderr, "%s after %d layouts: perfect play %s, lookahead %s, greedy %s, random %s\n",
                 r.met ? "met" : "not met", r.layoutsTried, Percent(r.rates.perfect).c_str(),
                 Percent(r.rates.lookahead).c_str(), Percent(r.rates.greedy).c_str(), Percent(r.rates.random).c_str());
    if (!r.met) std::fprintf(stderr, "%s: not met: %s\n", a.files[0].c_str(), r.why.c_str());
    return r.met ? 0 : 1;
}

// ---------------------------------------------------------------------------

struct TaskResult {
    int level = 0;  // index into the level list
    int seed = 0;
    // The won and decided fields hold 0 or 1 so that they can be summed. `decided` starts at 1
    // because an error line carries no such field, and a seed that failed to load should not count
    // as an undecided search.
    int won = 0, decided = 1, taps = 0;
    int randomWon = 0, greedyWon = 0, lookaheadWon = 0;
    long long nodes = 0;
    bool error = false;
};

// A worker's levels: each set up once, on its first seed; every later seed
// of it only draws what the seed decides.
struct LevelCache {
    // -1 matches no index, so the first task always reads its level.
    int level = -1;
    std::optional<LevelModels> models;
    std::string error;
};

// Runs one seed in a worker and returns its result as one line of text for the parent. "R 3 17 1 1
// 42 9000 0 1 1" says: level index 3, seed 17, won, decided, 42 taps, 9000 states, random player
// lost, greedy won, lookahead won. "E 3 17 reason" says the level could not be set up.
std::string RunTask(const std::vector<std::string>& scenes, const std::vector<LevelEntry>& levels,
                    OverlayAssets& assets, LevelCache& cache, int level, int seed) {
    // A failed setup is remembered as well: `models` stays empty and `error` stays set, so later
    // seeds of that level report the same error without another try.
    if (cache.level != level) {
        cache.level = level;
        cache.error.clear();
        cache.models = LevelModels::Read(assets, scenes[level], levels[level].file, &cache.error);
    }
    std::ostringstream line;
    if (!cache.models) {
        line << "E " << level << " " << seed << " " << cache.error << "\n";
    } else {
        SeedRun run = SolveSeed(*cache.models, static_cast<std::uint64_t>(seed));
        const auto s = static_cast<std::uint64_t>(seed);
        // The order of these fields is the format that Solve reads back; a change here needs the
        // same change there.
        line << "R " << level << " " << seed << " " << (run.solution.won ? 1 : 0) << " "
             << (run.solution.decided ? 1 : 0) << " " << run.solution.taps.size() << " " << run.solution.nodes << " "
             << (PlayAs(PlayerKind::Random, run.model, s).won ? 1 : 0) << " "
             << (PlayAs(PlayerKind::Greedy, run.model, s).won ? 1 : 0) << " "
             << (PlayAs(PlayerKind::Lookahead, run.model, s).won ? 1 : 0) << "\n";
    }
    return line.str();
}

// Counts the CPUs in this process's affinity mask, not those of the machine, so a run confined to
// 2 CPUs starts 2 workers. Falls back to 1 when the mask cannot be read.
int CpuCount() {
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
    return 1;
}

// Redraws one line in place by starting with a carriage return. With 50 of 200 done the bar has 40
// * 50 / 200 = 10 marks and 30 dots; a total of 0 shows a full bar.
void Progress(std::size_t done, std::size_t total, double seconds) {
    const int width = 40;
    int filled = total ? static_cast<int>(width * done / total) : width;
    std::fprintf(stderr, "\r[%s%s] %zu/%zu seeds %.1fs", std::string(filled, '#').c_str(),
                 std::string(width - filled, '.').c_str(), done, total, seconds);
    // The line is ended only when the work is done, so that the next message does not run into the
    // bar.
    if (done == total) std::fputc('\n', stderr);
    std::fflush(stderr);
}

// For each level, solves the one seed, lets the greedy and random players try it too, then replays
// the found taps in the real game and prints them as a tap script. The verdict goes to stderr and
// the script to stdout.
int SolveOne(const Args& a, const std::vector<LevelEntry>& levels, const std::vector<std::string>& scenes) {
    OverlayAssets assets(a.assets);
    for (std::size_t i = 0; i < levels.size(); ++i) {
        SeedRun run = SolveSeed(assets, scenes[i], levels[i].file, static_cast<std::uint64_t>(a.seed));
        if (!run.ok) return std::fprintf(stderr, "%s\n", run.error.c_str()), 1;
        const auto seed = static_cast<std::uint64_t>(a.seed);
        std::fprintf(stderr, "%s seed %lld: %s in %zu taps (%lld states); greedy player %s, random player %s\n",
                     levels[i].file.c_str(), a.seed,
                     run.solution.won ? "won" : (run.solution.decided ? "no win" : "undecided"),
                     run.solution.taps.size(), static_cast<long long>(run.solution.nodes),
                     PlayAs(PlayerKind::Greedy, run.model, seed).won ? "won" : "lost",
                     PlayAs(PlayerKind::Random, run.model, seed).won ? "won" : "lost");
        // A replay in the game with the taps at their real times, as a tap script.
        FixedStepRunner runner(static_cast<std::uint64_t>(a.seed));
        StdoutEventSink events;
        // The sink is set before the scene loads, so that events sent during loading are printed
        // too.
        if (a.events) runner.engine().events().SetSink(&events);
        std::string error;
        if (!LoadLevelScene(runner, assets, scenes[i], levels[i].file, &error)) return 1;
        ReplayResult rr = Replay(runner, TapTargets(run.model, run.solution.taps));
        // This line reports what the game did with the taps, which is a check on the solver's own
        // verdict above.
        std::printf("# %s seed %lld: %s in the game\n%s", levels[i].file.c_str(), a.seed, rr.won ? "won" : "not won",
                    TapScriptText(rr.timeline).c_str());
    }
    return 0;
}

// Solves every level over seeds 1 to N in worker processes. Workers take runs of seeds from a
// shared counter and send one text line per seed through their own pipe; the parent gathers the
// lines, then prints the rates per level and draws the plot if asked.
int Solve(const Args& a) {
    if (a.seed >= 0 && !a.plot.empty()) return Usage("--plot draws win rates over --seeds; it does not go with --seed");
    auto levels = Levels(a);
    if (levels.empty()) return Usage("no level files found");
    std::vector<LevelDef> defs;
    if (!ParseAll(levels, defs)) return 1;
    std::vector<std::string> scenes;
    // The scene texts are made before any fork, so each worker has them in its copy of memory and
    // only numbers have to be shared.
    for (const LevelDef& d : defs) scenes.push_back(BuildSceneText(d));
    if (a.seed >= 0) return SolveOne(a, levels, scenes);

    const int seeds = a.seeds;
    const std::size_t total = levels.size() * static_cast<std::size_t>(seeds);
    int jobs = a.jobs > 0 ? a.jobs : CpuCount();
    // No more workers than seeds to solve, and at least one: 1 level with 3 seeds on 16 CPUs gets
    // 3 workers.
    jobs = static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(jobs), std::max<std::size_t>(total, 1)));
    auto start = std::chrono::steady_clock::now();
    auto elapsed = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(); };

    // The work in runs of seeds of one level, the last levels (the largest
    // searches) first; a run is a whole level unless that leaves too few runs
    // to keep every worker busy to the end. A worker sets a level up once for
    // all its runs of that level.
    struct Chunk {
        // `level` is an index into the level list, not the level's number; `first` is a seed,
        // counted from 1.
        int level, first, count;
    };
    // About four runs for each worker, so that one who finishes early finds more to take.
    const std::size_t wanted = static_cast<std::size_t>(jobs) * 4;
    // Rounded up, then held between 1 and a whole level. 20 levels of 200 seeds on 8 workers: 32
    // runs wanted, (4000 + 31) / 32 = 125 seeds a run. With 100 levels the same sum gives 625,
    // which is cut to 200, a whole level.
    const int runSeeds =
        static_cast<int>(std::clamp<std::size_t>((total + wanted - 1) / wanted, 1, static_cast<std::size_t>(seeds)));
    std::vector<Chunk> chunks;
    // The level counter is signed so that the countdown can pass 0 and end. The last run of a
    // level takes what is left: with 200 seeds in runs of 125, seeds 1-125 and then 126-200, which
    // is 75.
    for (int l = static_cast<int>(levels.size()) - 1; l >= 0; --l)
        for (int first = 1; first <= seeds; first += runSeeds)
            chunks.push_back({l, first, std::min(runSeeds, seeds - first + 1)});
    // The next run to take, shared by the workers.
    void* shared =
        mmap(nullptr, sizeof(std::atomic<std::size_t>), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    // The mapping must be shared and made before the forks: ordinary memory would be copied, and
    // each worker would count for itself and solve all the runs.
    if (shared == MAP_FAILED) return std::fprintf(stderr, "clearlot-levels: cannot map the shared run counter\n"), 1;
    // An atomic that needs a lock could keep it in memory private to each process, where it would
    // not hold the others back.
    static_assert(std::atomic<std::size_t>::is_always_lock_free, "the run counter is shared between processes");
    auto* nextChunk = new (shared) std::atomic<std::size_t>(0);

    // Worker processes: the engine keeps shared instances in statics, so one
    // game per process.
    std::vector<int> fds;
    std::vector<pid_t> pids;
    for (int w = 0; w < jobs; ++w) {
        int p[2];
        if (pipe(p) != 0) return std::fprintf(stderr, "clearlot-levels: pipe failed\n"), 1;
        // Empties the stdio buffers before the fork; otherwise the child would start with a copy
        // of any waiting text and could print it a second time.
        std::fflush(nullptr);
        pid_t pid = fork();
        if (pid < 0) return std::fprintf(stderr, "clearlot-levels: fork failed\n"), 1;
        if (pid == 0) {
            close(p[0]);
            OverlayAssets assets(a.assets);
            LevelCache cache;
            // fetch_add hands back the value before the addition, so each index goes to exactly
            // one worker. A value past the end means that no runs are left.
            for (std::size_t c = nextChunk->fetch_add(1); c < chunks.size(); c = nextChunk->fetch_add(1)) {
                for (int seed = chunks[c].first; seed < chunks[c].first + chunks[c].count; ++seed) {
                    std::string line = RunTask(scenes, levels, assets, cache, chunks[c].level, seed);
                    // A write to a pipe may take only part of the line, so the rest is sent until
                    // none is left.
                    for (std::size_t off = 0; off < line.size();) {
                        ssize_t n = write(p[1], line.data() + off, line.size() - off);
                        // The parent sees this exit code after the loop and makes the whole
                        // command return 1.
                        if (n <= 0) _exit(1);
                        off += static_cast<std::size_t>(n);
                    }
                }
            }
            close(p[1]);
            // _exit, not return or exit: the child must not run the parent's exit handlers and
            // static destructors on its copy of the process.
            _exit(0);
        }
        // The parent must let go of the write end before the next fork. The pipe reports its end
        // only when no process holds that end open, and later workers would otherwise inherit a
        // copy of it.
        close(p[1]);
        fds.push_back(p[0]);
        pids.push_back(pid);
    }
    std::vector<std::vector<TaskResult>> results(levels.size());
    // One buffer per worker, since a read can stop in the middle of a line and the rest must not
    // be joined to another worker's text.
    std::vector<std::string> buffers(fds.size());
    std::vector<std::string> errors;
    std::size_t done = 0, open = fds.size();
    Progress(0, total, 0);
    while (open > 0) {
        // Built anew each round from the pipes still open; a closed one is marked -1 in `fds`,
        // which keeps the worker's index fixed.
        std::vector<pollfd> pf;
        for (int fd : fds)
            if (fd >= 0) pf.push_back({fd, POLLIN, 0});
        if (poll(pf.data(), pf.size(), -1) < 0) break;
        for (const pollfd& p : pf) {
            // POLLHUP counts as readable: the worker has gone, but its last lines may still be in
            // the pipe. They are read first, and the read that then returns 0 closes it.
            if (!(p.revents & (POLLIN | POLLHUP))) continue;
            std::size_t w = static_cast<std::size_t>(std::find(fds.begin(), fds.end(), p.fd) - fds.begin());
            char buf[4096];
            ssize_t n = read(p.fd, buf, sizeof buf);
            if (n <= 0) {
                close(p.fd);
                fds[w] = -1;
                --open;
                continue;
            }
            buffers[w].append(buf, static_cast<std::size_t>(n));
            std::size_t nl;
            // One read can bring several lines or a part of one. From "R 0 1 ...\nR 0 2" the first
            // line is taken as a result, and "R 0 2" waits for the next read.
            while ((nl = buffers[w].find('\n')) != std::string::npos) {
                std::istringstream ls(buffers[w].substr(0, nl));
                buffers[w].erase(0, nl + 1);
                std::string tag;
                TaskResult r;
                ls >> tag >> r.level >> r.seed;
                if (tag == "E") {
                    std::string why;
                    std::getline(ls, why);
                    // getline keeps the space before the reason, so the ":" here needs none after
                    // it.
                    errors.push_back(levels[r.level].file + " seed " + std::to_string(r.seed) + ":" + why);
                    r.error = true;
                } else {
                    ls >> r.won >> r.decided >> r.taps >> r.nodes >> r.randomWon >> r.greedyWon >> r.lookaheadWon;
                }
                results[r.level].push_back(r);
                ++done;
                if (done % 20 == 0 || done == total) Progress(done, total, elapsed());
            }
        }
    }
    int status = 0;
    for (pid_t pid : pids) {
        int st = 0;
        waitpid(pid, &st, 0);
        // A worker killed by a signal counts as failed just like one that returned an error code.
        if (!WIFEXITED(st) || WEXITSTATUS(st) != 0) status = 1;
    }
    for (const std::string& e : errors) PrintError(e);
    // Each seed sends one line, an error line included, so a smaller count means that results were
    // lost on the way.
    if (done != total) {
        std::fprintf(stderr, "clearlot-levels: %zu of %zu seeds came back\n", done, total);
        status = 1;
    }

    std::vector<DifficultyPoint> points;
    for (std::size_t l = 0; l < levels.size(); ++l) {
        auto& rs = results[l];
        // Results come in the order the workers finish. Sorting by seed first gives the later sort
        // the same input on each run, so that ties among the hardest seeds do not change with the
        // timing.
        std::sort(rs.begin(), rs.end(), [](const TaskResult& x, const TaskResult& y) { return x.seed < y.seed; });
        int won = 0, undecided = 0, randomWon = 0, greedyWon = 0, lookaheadWon = 0;
        std::vector<int> taps;
        for (auto& r : rs) {
            won += r.won;
            randomWon += r.randomWon;
            greedyWon += r.greedyWon;
            lookaheadWon += r.lookaheadWon;
            undecided += r.decided ? 0 : 1;
            // Only won seeds have a count of taps that means anything for the median.
            if (r.won) taps.push_back(r.taps);
        }
        std::sort(taps.begin(), taps.end());
        // With an even count this is the upper of the two middle values: 10, 12, 14, 20 gives
        // index 2, which is 14. A level with no win shows 0.
        int median = taps.empty() ? 0 : taps[taps.size() / 2];
        // Hardest: seeds with no win first, then the ones whose search took longest.
        std::vector<TaskResult> hard = rs;
        std::sort(hard.begin(), hard.end(), [](const TaskResult& x, const TaskResult& y) {
            // 0 sorts before 1, so the seeds without a win lead the list whatever their search
            // cost.
            if (x.won != y.won) return x.won < y.won;
            return x.nodes > y.nodes;
        });
        if (hard.size() > 5) hard.resize(5);
        // The divisor is the number of seeds that came back for this level, not the number asked
        // for; with none back the share is 0 rather than a division by zero.
        auto share = [&](int n) { return rs.empty() ? 0.0 : static_cast<double>(n) / static_cast<double>(rs.size()); };
        const double rate = share(won), randomRate = share(randomWon), greedyRate = share(greedyWon),
                     lookaheadRate = share(lookaheadWon);
        // The values go in by position, and greedy comes before random and lookahead here, unlike
        // in the printed table.
        points.push_back({levels[l].number, rate, greedyRate, randomRate, lookaheadRate});
        if (a.json) {
            nlohmann::json h = nlohmann::json::array();
            for (auto& r : hard) h.push_back({{"seed", r.seed}, {"won", r.won == 1}, {"states", r.nodes}});
            nlohmann::json j = {{"level", levels[l].number},
                                {"scene", levels[l].scene},
                                {"seeds", rs.size()},
                                {"win_rate", rate},
                                {"greedy_win_rate", greedyRate},
                                {"random_win_rate", randomRate},
                                {"lookahead_win_rate", lookaheadRate},
                                {"median_taps", median},
                                {"undecided", undecided},
                                {"hardest", h}};
            std::printf("%s\n", j.dump().c_str());
        } else {
            std::string hs;
            // Seeds without a win are marked, as in " 17(lost) 4", so that one can be looked at
            // again with --seed.
            for (auto& r : hard) hs += " " + std::to_string(r.seed) + (r.won ? "" : "(lost)");
            std::printf(
                "level %3d  win %5.1f%%  lookahead %5.1f%%  greedy %5.1f%%  random %5.1f%%  median taps %3d  undecided "
                "%d  "
                "hardest:%s\n",
                levels[l].number, rate * 100, lookaheadRate * 100, greedyRate * 100, randomRate * 100, median,
                undecided, hs.c_str());
        }
    }
    std::fprintf(stderr, "%zu seeds in %.1f s on %d workers\n", done, elapsed(), jobs);
    // How steadily the levels from 6 on get harder for a player who only looks at the head of the queue.
    std::vector<double> number, greedy, lookahead;
    // The three lists grow together, so that entry i of each belongs to the same level, as a rank
    // correlation needs.
    for (const DifficultyPoint& p : points)
        if (p.level >= 6) number.push_back(p.level), greedy.push_back(p.greedy), lookahead.push_back(p.lookahead);
    // A correlation needs at least two levels to compare.
    if (number.size() >= 2)
        std::fprintf(
            stderr,
            "against level number from level 6: greedy win rate Spearman %.3f, lookahead win rate Spearman %.3f\n",
            RankCorrelation(number, greedy), RankCorrelation(number, lookahead));
    if (!a.plot.empty()) {
        std::string error;
        std::string caption = "WIN RATES OVER SEEDS 1-" + std::to_string(seeds) + ", NO POWER-UPS";
        if (!WritePng(PlotDifficulty(points, caption), a.plot, &error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 1;
        }
    }
    // 1 when a worker failed or seeds went missing; the win rates themselves do not change it.
    return status;
}

}  // namespace

// Reads the command, then the options and files in any order, and hands over to one function per
// command. Options are not checked against the command here; the commands refuse the combinations
// they cannot use.
int main(int argc, char** argv) {
    Args a;
    std::vector<std::string> args(argv + 1, argv + argc);
    // Help is recognised only in the place of the command. No arguments at all counts as misuse,
    // hence stderr and exit code 2.
    if (args.empty() || args[0] == "--help" || args[0] == "-h") {
        std::fputs(kUsage, args.empty() ? stderr : stdout);
        return args.empty() ? 2 : 0;
    }
    a.command = args[0];
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& s = args[i];
        // Takes the next argument as the option's value and moves `i` past it, so that the loop
        // does not read it as an option or a file. It is taken as it stands: after `--out`, even
        // "--json" is a file name.
        auto value = [&](const char* name) -> std::optional<std::string> {
            if (i + 1 >= args.size()) return std::nullopt;
            (void)name;
            return args[++i];
        };
        // Leaves `out` alone on failure. The INT_MAX bound is what lets the seed and job counts be
        // cast to int below.
        auto number = [&](const char* name, long long min, long long& out) {
            auto v = value(name);
            std::uint64_t n = 0;
            // Decimal digits only, as every other numeric option of the project.
            if (!v || !clearlot::ParseDecimalUnsigned(*v, INT_MAX, n) || static_cast<long long>(n) < min) return false;
            out = static_cast<long long>(n);
            return true;
        };
        long long n = 0;
        if (s == "--json") a.json = true;
        else if (s == "--events") a.events = true;
        else if (s == "--seeds") {
            if (!number("--seeds", 1, n)) return Usage("--seeds takes a number from 1");
            a.seeds = static_cast<int>(n);
        } else if (s == "--jobs") {
            if (!number("--jobs", 1, n)) return Usage("--jobs takes a number from 1");
            a.jobs = static_cast<int>(n);
        } else if (s == "--seed") {
            if (!number("--seed", 0, n)) return Usage("--seed takes a number from 0");
            a.seed = n;
        } else if (s == "--assets") {
            auto v = value("--assets");
            if (!v) return Usage("--assets takes a folder");
            a.assets = *v;
        } else if (s == "--out") {
            auto v = value("--out");
            if (!v) return Usage("--out takes a file");
            a.out = *v;
        } else if (s == "--plot") {
            auto v = value("--plot");
            if (!v) return Usage("--plot takes a file");
            a.plot = *v;
        } else if (s.rfind("--", 0) == 0) return Usage("unknown option " + s);
        else a.files.push_back(s);
    }
    // Each command goes through WithErrorCount so that its held error lines are reported however
    // it ends.
    if (a.command == "build") return WithErrorCount(Build(a));
    if (a.command == "validate") return WithErrorCount(Validate(a));
    if (a.command == "solve") return WithErrorCount(Solve(a));
    if (a.command == "render") return WithErrorCount(Render(a));
    if (a.command == "generate") return WithErrorCount(GenerateLevel(a));
    return Usage("unknown command \"" + a.command + "\"");
}
