/*
 * Runs the preference store against an in-memory backend and a log sink that keeps its lines.
 * Attach loads the stored text, setters mark the store dirty, and Save or FlushIfDirty hand the
 * serialized text to the backend. A second Prefs attached to the same backend plays the part of a
 * restart. Damaged texts go both straight to Parse and through Attach, and the last test leaves
 * the flushing to Engine::Step.
 */
#include <gtest/gtest.h>

#include <climits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Prefs.h"

using namespace clearlot;

namespace {

// Keeps the store in memory and records every call the preference store makes.
struct MemoryBackend : IPrefsBackend {
    std::optional<std::string> stored;
    std::vector<std::string> writes;
    int setAsideCalls = 0;
    bool failWrites = false;

    std::optional<std::string> Load() override { return stored; }
    bool Store(const std::string& bytes) override {
        // A refused write returns before anything is recorded, so stored keeps the previous text
        // and writes holds only successful stores.
        if (failWrites) return false;
        writes.push_back(bytes);
        stored = bytes;
        return true;
    }
    std::string SetAside() override {
        ++setAsideCalls;
        stored.reset();
        return "prefs.json.corrupt-1";
    }
};

struct LogLines : ILogSink {
    std::vector<std::pair<LogLevel, std::string>> lines;
    void Write(LogLevel level, std::string_view line) override { lines.emplace_back(level, std::string(line)); }
};

class PrefsTest : public ::testing::Test {
protected:
    void SetUp() override { log.SetSink(&sink); }
    bool AttachTo(Prefs& p) { return p.Attach(&backend, &log); }

    // Members are destroyed in reverse order, so prefs goes before the log and backend whose
    // addresses Attach was given, and log goes before its sink.
    MemoryBackend backend;
    LogLines sink;
    Log log;
    Prefs prefs;
};

}  // namespace

TEST_F(PrefsTest, EmptyBackendGivesDefaultsAndWritesNothing) {
    EXPECT_TRUE(AttachTo(prefs));
    EXPECT_EQ(prefs.GetInt("level", 7), 7);
    EXPECT_EQ(prefs.GetString("name", "guest"), "guest");
    // Reading with a default must not create the key: after GetInt returned 7, level is still
    // absent and the store still clean.
    EXPECT_FALSE(prefs.HasKey("level"));
    EXPECT_FALSE(prefs.dirty());
    prefs.FlushIfDirty();
    prefs.Save();
    EXPECT_TRUE(backend.writes.empty());
    EXPECT_EQ(backend.setAsideCalls, 0);
    EXPECT_TRUE(sink.lines.empty());
}

TEST_F(PrefsTest, ValuesSurviveSerializeAndParse) {
    AttachTo(prefs);
    prefs.SetInt("zero", 0);
    prefs.SetInt("min", INT_MIN);
    prefs.SetInt("max", INT_MAX);
    prefs.SetInt("", -5);
    prefs.SetString("empty", "");
    prefs.SetString("quoted", "say \"hi\"\\ \n\t end");
    // The length is passed because the constructor from a plain literal would stop at the NUL and
    // keep only "a".
    prefs.SetString("nul", std::string("a\0b", 3));
    prefs.SetString("unicode key \xC3\xA9", "\xE2\x82\xAC \xF0\x9F\x9A\x97");

    std::map<std::string, int> ints;
    std::map<std::string, std::string> strings;
    ASSERT_TRUE(Prefs::Parse(prefs.Serialize(), ints, strings));
    EXPECT_EQ(ints, (std::map<std::string, int>{{"", -5}, {"max", INT_MAX}, {"min", INT_MIN}, {"zero", 0}}));
    EXPECT_EQ(strings, (std::map<std::string, std::string>{{"empty", ""},
                                                           {"nul", std::string("a\0b", 3)},
                                                           {"quoted", "say \"hi\"\\ \n\t end"},
                                                           {"unicode key \xC3\xA9", "\xE2\x82\xAC \xF0\x9F\x9A\x97"}}));

    // And through a backend, as a restart would see it.
    prefs.Save();
    Prefs restarted;
    EXPECT_TRUE(AttachTo(restarted));
    EXPECT_EQ(restarted.GetInt("min", 1), INT_MIN);
    EXPECT_EQ(restarted.GetString("nul"), std::string("a\0b", 3));
    EXPECT_EQ(restarted.Serialize(), prefs.Serialize());
}

TEST_F(PrefsTest, EmptyStoreRoundTrips) {
    // Parse must replace the contents of both maps, not merge into them; the stale entries would
    // survive a merge. Serialize is called here without any backend attached.
    std::map<std::string, int> ints{{"stale", 1}};
    std::map<std::string, std::string> strings{{"stale", "x"}};
    ASSERT_TRUE(Prefs::Parse(prefs.Serialize(), ints, strings));
    EXPECT_TRUE(ints.empty());
    EXPECT_TRUE(strings.empty());
}

TEST_F(PrefsTest, SerializeIsSortedAndIndependentOfInsertionOrder) {
    Prefs a, b;
    a.SetInt("b", 2);
    a.SetString("z", "last");
    a.SetInt("a", 1);
    b.SetInt("a", 1);
    b.SetInt("b", 2);
    b.SetString("z", "last");
    EXPECT_EQ(a.Serialize(), b.Serialize());
    const std::string text = a.Serialize();
    EXPECT_LT(text.find("\"a\""), text.find("\"b\""));
}

TEST_F(PrefsTest, SettingOneKindReplacesTheOther) {
    AttachTo(prefs);
    prefs.SetInt("k", 3);
    prefs.SetString("k", "three");
    // A key has one kind at a time and is not converted: once k holds text, GetInt falls back to
    // its default, here -1.
    EXPECT_EQ(prefs.GetInt("k", -1), -1);
    EXPECT_EQ(prefs.GetString("k"), "three");

    prefs.SetInt("k", 4);
    EXPECT_EQ(prefs.GetString("k", "none"), "none");
    EXPECT_EQ(prefs.GetInt("k"), 4);

    std::map<std::string, int> ints;
    std::map<std::string, std::string> strings;
    ASSERT_TRUE(Prefs::Parse(prefs.Serialize(), ints, strings));
    EXPECT_EQ(ints.count("k"), 1u);
    EXPECT_EQ(strings.count("k"), 0u);
}

TEST_F(PrefsTest, DeleteKeyAndDeleteAll) {
    AttachTo(prefs);
    prefs.SetInt("a", 1);
    prefs.SetString("b", "x");
    prefs.DeleteKey("a");
    EXPECT_FALSE(prefs.HasKey("a"));
    EXPECT_TRUE(prefs.HasKey("b"));
    prefs.DeleteAll();
    EXPECT_FALSE(prefs.HasKey("b"));
    prefs.Save();
    Prefs restarted;
    AttachTo(restarted);
    EXPECT_FALSE(restarted.HasKey("a"));
    EXPECT_FALSE(restarted.HasKey("b"));
}

TEST_F(PrefsTest, InvalidUtf8IsRepairedTheSameWayOnEveryPath) {
    AttachTo(prefs);
    const std::string badKey = "coins\xFF";
    // Byte FF cannot occur in UTF-8, so the key needs repair. The lookups below pass the raw key
    // again and succeed only if they treat it the same way as the setter.
    prefs.SetInt(badKey, 12);
    // The literal is split because c is a hex digit and would otherwise be read as part of the
    // \xAF escape. C0 and AF are replaced one by one, so the result holds U+FFFD twice between ab
    // and c.
    prefs.SetString("name",
                    "ab\xC0\xAF"
                    "c");  // an overlong '/', never valid
    EXPECT_EQ(prefs.GetInt(badKey), 12);
    EXPECT_TRUE(prefs.HasKey(badKey));
    EXPECT_EQ(prefs.GetString("name"),
              "ab\xEF\xBF\xBD\xEF\xBF\xBD"
              "c");

    prefs.Save();
    Prefs restarted;
    ASSERT_TRUE(AttachTo(restarted));
    EXPECT_EQ(restarted.GetInt(badKey), 12);
    EXPECT_EQ(restarted.GetString("name"), prefs.GetString("name"));
}

TEST_F(PrefsTest, OnlyRealChangesDirtyTheStore) {
    AttachTo(prefs);
    prefs.SetInt("i", 1);
    prefs.SetString("s", "x");
    EXPECT_TRUE(prefs.dirty());
    prefs.Save();
    EXPECT_FALSE(prefs.dirty());

    // Setting an equal value or deleting an absent key is no change, so it must not lead to
    // another write.
    prefs.SetInt("i", 1);
    prefs.SetString("s", "x");
    prefs.DeleteKey("missing");
    EXPECT_FALSE(prefs.dirty());

    // Same spelling, other kind: a change.
    prefs.SetString("i", "1");
    EXPECT_TRUE(prefs.dirty());
    prefs.Save();

    prefs.DeleteKey("i");
    EXPECT_TRUE(prefs.dirty());
    prefs.Save();

    // The key s is still there, so this DeleteAll is a real change; the second one finds an empty
    // store and must leave it clean.
    prefs.DeleteAll();
    EXPECT_TRUE(prefs.dirty());
    prefs.Save();
    prefs.DeleteAll();
    EXPECT_FALSE(prefs.dirty());
}

TEST_F(PrefsTest, FlushWritesOncePerBatchOfChanges) {
    AttachTo(prefs);
    prefs.SetInt("a", 1);
    prefs.SetInt("b", 2);
    prefs.SetString("c", "3");
    // The first flush writes all three changes as one text and clears the dirty flag, which leaves
    // nothing to do for the second flush and the Save.
    prefs.FlushIfDirty();
    prefs.FlushIfDirty();
    prefs.Save();
    ASSERT_EQ(backend.writes.size(), 1u);
    EXPECT_EQ(backend.writes[0], prefs.Serialize());

    prefs.SetInt("a", 10);
    prefs.FlushIfDirty();
    EXPECT_EQ(backend.writes.size(), 2u);
}

TEST_F(PrefsTest, SuspendedWritesNothingAndResumesLater) {
    AttachTo(prefs);
    prefs.SetWritesSuspended(true);
    prefs.SetInt("a", 1);
    // Suspension holds back an explicit Save as well as FlushIfDirty. The change stays in memory
    // and dirty, so the first flush after resuming writes it.
    prefs.FlushIfDirty();
    prefs.Save();
    EXPECT_TRUE(backend.writes.empty());
    EXPECT_FALSE(backend.stored.has_value());
    EXPECT_TRUE(prefs.dirty());

    prefs.SetWritesSuspended(false);
    prefs.FlushIfDirty();
    ASSERT_EQ(backend.writes.size(), 1u);
    EXPECT_FALSE(prefs.dirty());
}

TEST_F(PrefsTest, FailedWriteKeepsChangesAndReportsOnce) {
    AttachTo(prefs);
    backend.failWrites = true;
    prefs.SetInt("a", 1);
    // Two flushes against a failing backend must give a single Error line, not one per attempt.
    // The store stays dirty, so the first flush after the backend recovers delivers the change.
    prefs.FlushIfDirty();
    prefs.FlushIfDirty();
    EXPECT_TRUE(prefs.dirty());
    ASSERT_EQ(sink.lines.size(), 1u);
    EXPECT_EQ(sink.lines[0].first, LogLevel::Error);

    backend.failWrites = false;
    prefs.FlushIfDirty();
    EXPECT_FALSE(prefs.dirty());
    ASSERT_EQ(backend.writes.size(), 1u);
    Prefs restarted;
    AttachTo(restarted);
    EXPECT_EQ(restarted.GetInt("a"), 1);
}

namespace {
struct BrokenCase {
    const char* name;
    std::string text;
};

// A valid store with a=1 and s="x"; each broken text below changes one thing
// in it, so a reader that skipped just that one validation would accept it.
std::string ValidText() {
    Prefs p;
    p.SetInt("a", 1);
    p.SetInt("big", INT_MAX);
    p.SetString("s", "x");
    return p.Serialize();
}

// Swaps the first match only. A missing match is reported as a failure, because the case would
// otherwise run on the intact text; replace itself would throw if given npos.
std::string Replace(std::string text, const std::string& from, const std::string& to) {
    auto at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

// The edits rely on the exact layout Serialize writes, without spaces and with the check first.
// The quoted check value starts at offset 9 and takes 18 characters, so substr(9, 18) covers it
// with its quotes and substr(10, 16) just the 16 characters between them.
std::vector<BrokenCase> BrokenTexts() {
    const std::string valid = ValidText();
    // Among the cases, 2147483648 is one more than INT_MAX and must be refused, not wrapped. The
    // 20000 nested brackets must make the parser return false without exhausting the stack.
    return {
        {"empty", ""},
        {"whitespace", "  \n"},
        {"truncated in half", valid.substr(0, valid.size() / 2)},
        {"last brace missing", valid.substr(0, valid.size() - 1)},
        {"not JSON", "level=3"},
        {"binary", std::string("\x00\xFF\x10\x80", 4)},
        {"array", "[1,2,3]"},
        {"number", "42"},
        {"null", "null"},
        {"trailing garbage", valid + "x"},
        {"trailing second document", valid + "{}"},
        {"deep nesting", std::string(20000, '[') + std::string(20000, ']')},
        {"float for an int, check still matching", Replace(valid, "\"a\":1", "\"a\":1.0")},
        {"string for an int", Replace(valid, "\"a\":1", "\"a\":\"1\"")},
        {"bool for an int", Replace(valid, "\"a\":1", "\"a\":true")},
        {"int out of range", Replace(valid, "2147483647", "2147483648")},
        {"number for a string", Replace(valid, "\"s\":\"x\"", "\"s\":7")},
        {"ints not an object", Replace(valid, "{\"a\":1,\"big\":2147483647}", "[1,2147483647]")},
        {"format as text", Replace(valid, "\"format\":1", "\"format\":\"1\"")},
        {"unknown format", Replace(valid, "\"format\":1", "\"format\":2")},
        {"extra field", Replace(valid, "\"format\":1", "\"format\":1,\"extra\":0")},
        {"missing check", Replace(valid, valid.substr(0, valid.find("\"format\"")), "{")},
        {"check not text", Replace(valid, valid.substr(9, 18), "12345")},
        {"value edited", Replace(valid, "\"s\":\"x\"", "\"s\":\"y\"")},
        {"key renamed", Replace(valid, "\"a\":1", "\"b\":1")},
        {"check zeroed", Replace(valid, valid.substr(10, 16), std::string(16, '0'))},
    };
}
}  // namespace

TEST_F(PrefsTest, BrokenStoresAreSetAsideAndReported) {
    // The untouched text must load, or every case below passes for the wrong reason.
    backend.stored = ValidText();
    ASSERT_TRUE(AttachTo(prefs));
    ASSERT_EQ(prefs.GetInt("a"), 1);

    for (const BrokenCase& c : BrokenTexts()) {
        SCOPED_TRACE(c.name);
        MemoryBackend broken;
        broken.stored = c.text;
        LogLines lines;
        Log caseLog;
        caseLog.SetSink(&lines);
        Prefs p;
        // Set before Attach, to show that a failed load also drops what was in memory.
        p.SetInt("before", 1);

        std::map<std::string, int> ints{{"untouched", 1}};
        std::map<std::string, std::string> strings;
        EXPECT_FALSE(Prefs::Parse(c.text, ints, strings));
        EXPECT_EQ(ints.count("untouched"), 1u) << "a failed parse must leave the output alone";

        EXPECT_FALSE(p.Attach(&broken, &caseLog));
        EXPECT_EQ(broken.setAsideCalls, 1);
        EXPECT_EQ(lines.lines.size(), 1u);
        if (!lines.lines.empty()) {
            EXPECT_GE(lines.lines[0].first, LogLevel::Warning);
            EXPECT_NE(lines.lines[0].second.find("prefs.json.corrupt-1"), std::string::npos) << lines.lines[0].second;
        }
        EXPECT_FALSE(p.HasKey("a"));
        EXPECT_FALSE(p.HasKey("before"));
        EXPECT_FALSE(p.dirty());
        EXPECT_TRUE(broken.writes.empty());
    }
}

TEST_F(PrefsTest, AttachReplacesWhatWasInMemory) {
    Prefs source;
    source.SetInt("stored", 5);
    backend.stored = source.Serialize();
    // Memory and backend are not merged: Attach drops the unsaved key, takes over stored=5 and
    // starts clean.
    prefs.SetInt("unsaved", 1);
    EXPECT_TRUE(AttachTo(prefs));
    EXPECT_FALSE(prefs.HasKey("unsaved"));
    EXPECT_EQ(prefs.GetInt("stored"), 5);
    EXPECT_FALSE(prefs.dirty());
}

namespace {
struct CountFrames : Component {
    CLEARLOT_COMPONENT(CountFrames)
public:
    int frames = 0;
    void OnFrame() override {
        ++frames;
        engine().prefs().SetInt("frames", frames);
        engine().prefs().SetString("last", "frame " + std::to_string(frames));
        // Changes the store on the first frame only; later frames set the same 1, leaving two real
        // changes, frames and last.
        engine().prefs().SetInt("constant", 1);
    }
};

int StoredInt(const MemoryBackend& b, const std::string& key) {
    std::map<std::string, int> ints;
    std::map<std::string, std::string> strings;
    // The test on stored comes first because an empty optional must not be dereferenced. No store,
    // unreadable text and a missing key all give -1, so a stored -1 could not be told apart from
    // them.
    if (!b.stored || !Prefs::Parse(*b.stored, ints, strings)) return -1;
    auto it = ints.find(key);
    return it == ints.end() ? -1 : it->second;
}
}  // namespace

TEST_F(PrefsTest, EngineWritesEachFramesChangesByTheEndOfThatStep) {
    Engine engine;
    MemoryBackend store;
    ASSERT_TRUE(engine.prefs().Attach(&store, &engine.log()));

    engine.prefs().SetInt("before", 9);
    auto& counter = engine.CreateObject("counter").AddComponent<CountFrames>();
    // Disabled before the first step, so OnFrame adds nothing and the single write comes from the
    // SetInt above.
    counter.SetEnabled(false);
    engine.Step();
    ASSERT_EQ(store.writes.size(), 1u);
    EXPECT_EQ(StoredInt(store, "before"), 9);

    engine.Step();  // nothing changed
    EXPECT_EQ(store.writes.size(), 1u);

    counter.SetEnabled(true);
    engine.Step();
    ASSERT_GE(counter.frames, 1);
    EXPECT_EQ(store.writes.size(), 2u) << "three changes in one frame make one write";
    // Comparing with the counter after the step shows that the write follows OnFrame; a flush
    // earlier in the step would have missed this frame's number.
    EXPECT_EQ(StoredInt(store, "frames"), counter.frames);

    engine.Step();
    EXPECT_EQ(store.writes.size(), 3u);
    EXPECT_EQ(StoredInt(store, "frames"), counter.frames);
    EXPECT_FALSE(engine.prefs().dirty());
}
