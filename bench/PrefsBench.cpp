// A durable preference write: about 1 KB of state stored so that a power cut
// right after the call returns keeps it. The game's file store (its log, with
// the occasional snapshot a full log takes; and replacing the whole file, as
// without a log) side by side with SQLite in WAL mode with synchronous=FULL
// (one row replaced per write), all in a folder on the build tree's disk (not
// a memory file system, where a flush costs nothing).
#include <filesystem>
#include <string>

#include <benchmark/benchmark.h>

#include "frontends/common/FilePrefsBackend.h"

#ifdef CLEARLOT_BENCH_SQLITE
#include <sqlite3.h>
#endif

namespace clearlot {
namespace {

std::filesystem::path BenchFolder(const char* name) {
    std::filesystem::path dir = std::filesystem::path(CLEARLOT_BENCH_SCRATCH) / name;
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

// What the game stores: a JSON object of some dozens of keys, about 1 KB.
std::string PrefsText(int round) {
    std::string s = "{";
    for (int i = 0; i < 40; ++i) s += "\"Key_" + std::to_string(i) + "\":" + std::to_string(round * 40 + i) + ",";
    s += "\"Level\":" + std::to_string(round) + ",\"Name\":\"" + std::string(400, 'x') + "\"}";
    return s;
}

// One changed byte a write, so that every write stores new content. The
// store is written once first, as a running game's is: the first write after
// start-up takes a snapshot and sets the log up (SQLite's set-up is outside
// the loop too); the snapshots a full log takes later are inside it.
void WriteRounds(benchmark::State& state, FilePrefsBackend& prefs) {
    int round = 0;
    std::string text = PrefsText(0);
    if (!prefs.Store(text)) state.SkipWithError(prefs.lastError().c_str());
    for (auto _ : state) {
        text[text.size() - 3] = static_cast<char>('a' + (++round % 26));
        if (!prefs.Store(text)) state.SkipWithError(prefs.lastError().c_str());
    }
    state.counters["bytes"] = static_cast<double>(text.size());
}

void BM_PrefsDurableWrite_File(benchmark::State& state) {
    FilePrefsBackend prefs(BenchFolder("file") / "prefs.json");
    WriteRounds(state, prefs);
}
BENCHMARK(BM_PrefsDurableWrite_File)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The same store replacing its whole file on every write (as the browser's does).
void BM_PrefsDurableWrite_FileWhole(benchmark::State& state) {
    FilePrefsBackend prefs(BenchFolder("whole") / "prefs.json", FilePrefsBackend::Journal::Off);
    WriteRounds(state, prefs);
}
BENCHMARK(BM_PrefsDurableWrite_FileWhole)->Unit(benchmark::kMicrosecond)->UseRealTime();

#ifdef CLEARLOT_BENCH_SQLITE
void BM_PrefsDurableWrite_SqliteWalFull(benchmark::State& state) {
    std::string path = (BenchFolder("sqlite") / "prefs.db").string();
    sqlite3* db = nullptr;
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) {
        state.SkipWithError("sqlite3_open failed");
        return;
    }
    sqlite3_exec(db,
                 "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;"
                 "CREATE TABLE store(id INTEGER PRIMARY KEY, bytes BLOB);",
                 nullptr, nullptr, nullptr);
    sqlite3_stmt* put = nullptr;
    sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO store(id, bytes) VALUES(1, ?)", -1, &put, nullptr);
    int round = 0;
    std::string text = PrefsText(0);
    for (auto _ : state) {
        text[text.size() - 3] = static_cast<char>('a' + (++round % 26));
        sqlite3_bind_blob(put, 1, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
        if (sqlite3_step(put) != SQLITE_DONE) state.SkipWithError(sqlite3_errmsg(db));
        sqlite3_reset(put);
    }
    sqlite3_finalize(put);
    sqlite3_close(db);
    state.counters["bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_PrefsDurableWrite_SqliteWalFull)->Unit(benchmark::kMicrosecond)->UseRealTime();
#endif

}  // namespace
}  // namespace clearlot
