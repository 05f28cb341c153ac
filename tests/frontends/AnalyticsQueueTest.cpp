// The analytics queue on disk (a kill while writing, the bound and its drop
// count across relaunches), the service's switches, the OTLP encoding, the
// endpoint rule and the retry schedule.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "frontends/common/AnalyticsQueue.h"
#include "frontends/common/OtlpLogs.h"
#include "frontends/common/QueuedAnalytics.h"
#include "platform/testing/Recording.h"

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;
using namespace clearlot;

std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::string Record(int seq, std::size_t padding = 0) {
    return Json{{"kind", "event"}, {"name", "e"}, {"seq", seq}, {"pad", std::string(padding, 'x')}}.dump();
}

int SeqOf(const std::string& line) { return Json::parse(line)["seq"].get<int>(); }

class AnalyticsQueueTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("clearlot-queue-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        path_ = (dir_ / "data" / "analytics-queue.jsonl").string();
    }
    void TearDown() override { fs::remove_all(dir_); }
    fs::path dir_;
    std::string path_;
    clearlot::testing::RecordingLog testing_log_;
};

TEST_F(AnalyticsQueueTest, AKillWhileWritingKeepsEveryCompleteLine) {
    // A real process appending as fast as it can, killed at some moment.
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        AnalyticsQueue q(path_, {1000000, 1u << 30});
        if (!q.Open(nullptr)) ::_exit(3);
        for (int i = 0;; ++i) q.Append(Record(i, static_cast<std::size_t>(i % 97) * 40));
    }
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    std::error_code ec;
    while (std::chrono::steady_clock::now() < deadline && fs::file_size(path_, ec) < 200000)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writer ended by itself";

    std::string before = ReadFile(path_);
    std::size_t complete = static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n'));
    bool torn = !before.empty() && before.back() != '\n';
    AnalyticsQueue q(path_);
    ASSERT_TRUE(q.Open(nullptr)) << q.lastError();
    std::vector<std::string> lines = q.Lines();
    ASSERT_EQ(lines.size(), complete);
    for (std::size_t i = 0; i < lines.size(); ++i) ASSERT_EQ(SeqOf(lines[i]), static_cast<int>(i));
    EXPECT_EQ(q.dropped(), torn ? 1u : 0u);
    // Whatever the moment of the kill, the file is whole again and takes the next record cleanly.
    ASSERT_TRUE(q.Append(Record(999999)));
    AnalyticsQueue again(path_);
    ASSERT_TRUE(again.Open(nullptr));
    EXPECT_EQ(again.size(), complete + 1);
    EXPECT_EQ(SeqOf(again.Lines().back()), 999999);
}

TEST_F(AnalyticsQueueTest, ATornLastLineIsDroppedAndCountedAndTheFileMended) {
    struct Row {
        const char* name;
        std::string tail;  // what follows three complete records
        std::size_t kept;
        std::uint64_t dropped;
    };
    const Row rows[] = {
        {"cut inside a record", R"({"kind":"event","na)", 3, 1},
        {"cut right after the brace", "{", 3, 1},
        {"a complete last line", Record(3) + "\n", 4, 0},
        {"a garbled line between", "not json\n" + Record(3) + "\n", 4, 1},
    };
    for (const Row& r : rows) {
        fs::remove_all(dir_);
        fs::create_directories(fs::path(path_).parent_path());
        std::ofstream(path_, std::ios::binary) << Record(0) + "\n" + Record(1) + "\n" + Record(2) + "\n" + r.tail;
        AnalyticsQueue q(path_);
        ASSERT_TRUE(q.Open(nullptr)) << r.name;
        EXPECT_EQ(q.size(), r.kept) << r.name;
        EXPECT_EQ(q.dropped(), r.dropped) << r.name;
        ASSERT_TRUE(q.Append(Record(7))) << r.name;
        // The next run sees the same records and the same count: nothing glued onto a fragment.
        AnalyticsQueue next(path_);
        ASSERT_TRUE(next.Open(nullptr)) << r.name;
        EXPECT_EQ(next.size(), r.kept + 1) << r.name;
        EXPECT_EQ(next.dropped(), r.dropped) << r.name;
        EXPECT_EQ(SeqOf(next.Lines().back()), 7) << r.name;
    }
}

TEST_F(AnalyticsQueueTest, TheBoundDropsTheOldestAndTheCountSurvivesUntilABatchReportsIt) {
    struct Row {
        const char* name;
        AnalyticsQueueLimits limits;
        std::size_t padding;
        int appended;
        std::vector<int> kept;
    };
    // Each record of padding 100 is a line of 145 bytes with its line break.
    const Row rows[] = {
        {"by count", {5, 1u << 20}, 0, 8, {3, 4, 5, 6, 7}},
        {"by bytes", {100, 3 * 145 + 10}, 100, 6, {3, 4, 5}},
        {"over and over (dead lines rewritten)", {10, 1u << 20}, 0, 57, {47, 48, 49, 50, 51, 52, 53, 54, 55, 56}},
    };
    for (const Row& r : rows) {
        fs::remove_all(dir_);
        AnalyticsQueue q(path_, r.limits);
        ASSERT_TRUE(q.Open(nullptr)) << r.name;
        for (int i = 0; i < r.appended; ++i) ASSERT_TRUE(q.Append(Record(i, r.padding))) << r.name;
        auto seqs = [](const AnalyticsQueue& queue) {
            std::vector<int> v;
            for (auto& l : queue.Lines()) v.push_back(SeqOf(l));
            return v;
        };
        const std::uint64_t lost = static_cast<std::uint64_t>(r.appended) - r.kept.size();
        EXPECT_EQ(seqs(q), r.kept) << r.name;
        EXPECT_EQ(q.dropped(), lost) << r.name;
        EXPECT_LE(q.bytes(), r.limits.maxBytes) << r.name;

        // A relaunch keeps the same records and the same count.
        AnalyticsQueue relaunched(path_, r.limits);
        ASSERT_TRUE(relaunched.Open(nullptr)) << r.name;
        EXPECT_EQ(seqs(relaunched), r.kept) << r.name;
        EXPECT_EQ(relaunched.dropped(), lost) << r.name;

        // The next batch carries the count; once it is delivered the count is settled, also on disk.
        AnalyticsQueue::Batch b = relaunched.Peek(2, 1u << 20);
        EXPECT_EQ(b.dropped, lost) << r.name;
        ASSERT_EQ(b.lines.size(), 2u) << r.name;
        ASSERT_TRUE(relaunched.Remove(b)) << r.name;
        EXPECT_EQ(relaunched.dropped(), 0u) << r.name;
        AnalyticsQueue after(path_, r.limits);
        ASSERT_TRUE(after.Open(nullptr)) << r.name;
        EXPECT_EQ(after.dropped(), 0u) << r.name;
        EXPECT_EQ(seqs(after), std::vector<int>(r.kept.begin() + 2, r.kept.end())) << r.name;
    }
}

TEST_F(AnalyticsQueueTest, RecordsDroppedWhileTheirBatchTravelledAreNotCountedLost) {
    AnalyticsQueue q(path_, {3, 1u << 20});
    ASSERT_TRUE(q.Open(nullptr));
    for (int i = 0; i < 3; ++i) q.Append(Record(i));
    AnalyticsQueue::Batch b = q.Peek(10, 1u << 20);
    ASSERT_EQ(b.lines.size(), 3u);
    // Two more arrive while the batch is on its way: 0 and 1 fall out of the bound.
    q.Append(Record(3));
    q.Append(Record(4));
    EXPECT_EQ(q.dropped(), 2u);
    ASSERT_TRUE(q.Remove(b));
    EXPECT_EQ(q.dropped(), 0u) << "0 and 1 were delivered";
    ASSERT_EQ(q.size(), 2u);
    EXPECT_EQ(SeqOf(q.Lines()[0]), 3);
}

TEST_F(AnalyticsQueueTest, AnUnwritablePlaceIsReportedByTheCheck) {
    fs::create_directories(dir_);
    std::ofstream(dir_ / "a-file") << "x";
    struct Row {
        const char* name;
        std::string queuePath;
        AnalyticsDependencyStatus expected;
    };
    const Row rows[] = {
        {"a writable folder", path_, AnalyticsDependencyStatus::Available},
        {"no data folder", "", AnalyticsDependencyStatus::NoDataFolder},
        {"a folder that is a file", (dir_ / "a-file" / "analytics-queue.jsonl").string(),
         AnalyticsDependencyStatus::QueueNotWritable},
    };
    for (const Row& r : rows) {
        testing_log_.lines.clear();
        AnalyticsServiceSetup setup;
        setup.queuePath = r.queuePath;
        setup.log = &testing_log_;
        QueuedAnalytics service(setup);
        std::optional<AnalyticsDependencyStatus> got;
        service.CheckDependencies([&](AnalyticsDependencyStatus s) { got = s; });
        ASSERT_TRUE(got.has_value()) << r.name;
        EXPECT_EQ(*got, r.expected) << r.name;
        if (r.expected == AnalyticsDependencyStatus::QueueNotWritable) {
            EXPECT_TRUE(testing_log_.Contains("a-file")) << r.name;
        }
    }
}

TEST_F(AnalyticsQueueTest, ThePlayersSwitchKeepsNothingAndDeletesWhatWasKept) {
    AnalyticsServiceSetup setup;
    setup.queuePath = path_;
    setup.propertiesPath = (dir_ / "data" / "analytics-properties.json").string();
    setup.appVersion = "9.9";
    setup.nowUnixNano = [] { return std::uint64_t{1700000000000000000}; };
    {
        QueuedAnalytics service(setup);
        service.SetPlayerConsent(true);
        service.SetUserProperty("level_3started", "started");
        service.LogEvent("level_3started", "level_3started", "started");
        EXPECT_EQ(service.queuedRecords(), 2u);
        EXPECT_TRUE(service.NextUpload(10, 1u << 20).empty()) << "collection is not on yet";
        service.SetCollectionEnabled(true);
        EXPECT_EQ(service.NextUpload(10, 1u << 20).batch.lines.size(), 2u);
        ASSERT_TRUE(fs::exists(path_));
        ASSERT_TRUE(fs::exists(setup.propertiesPath));
    }
    {
        // A relaunch finds both, and the switch turned off deletes both.
        QueuedAnalytics service(setup);
        service.SetPlayerConsent(true);
        service.SetCollectionEnabled(true);
        AnalyticsUpload before = service.NextUpload(10, 1u << 20);
        ASSERT_EQ(before.batch.lines.size(), 2u);
        service.SetPlayerConsent(false);
        EXPECT_FALSE(fs::exists(path_));
        EXPECT_FALSE(fs::exists(setup.propertiesPath));
        service.SetUserProperty("level_4started", "started");
        service.LogEvent("level_4started", "level_4started", "started");
        EXPECT_EQ(service.queuedRecords(), 0u);
        EXPECT_TRUE(service.NextUpload(10, 1u << 20).empty());
        EXPECT_NE(service.generation(), before.generation);
        // A batch that was on its way when the player switched off brings nothing back.
        service.Delivered(before);
        EXPECT_FALSE(fs::exists(path_));
        // Switched on again: recorded afresh, with no memory of the old properties.
        service.SetPlayerConsent(true);
        service.LogEvent("level_5started", "level_5started", "started");
        AnalyticsUpload u = service.NextUpload(10, 1u << 20);
        ASSERT_EQ(u.batch.lines.size(), 1u);
        Json r = Json::parse(u.batch.lines[0]);
        EXPECT_TRUE(r["user_properties"].empty()) << r;
    }
}

TEST_F(AnalyticsQueueTest, RecordsCarryWhatAStoreNeeds) {
    AnalyticsServiceSetup setup;
    setup.queuePath = path_;
    setup.appVersion = "1.2";
    setup.sessionId = "abc123";
    std::uint64_t clock = 1700000000000000000;
    setup.nowUnixNano = [&] { return clock += 1000; };
    QueuedAnalytics service(setup);
    service.SetPlayerConsent(true);
    service.SetUserProperty("level_3started", "started");
    service.LogEvent("level_3started", "level_3started", "started");
    service.SetUserProperty("level_3started", "started");  // not a change: no record
    service.SetUserProperty("level_4started", "started");
    service.LogEvent("level_4started", "level_4started", "started");
    AnalyticsQueue q(path_);
    ASSERT_TRUE(q.Open(nullptr));
    ASSERT_EQ(q.size(), 4u);
    std::vector<Json> r;
    for (auto& l : q.Lines()) r.push_back(Json::parse(l));
    EXPECT_EQ(r[0]["kind"], "user_property");
    EXPECT_EQ(r[1]["kind"], "event");
    EXPECT_EQ(r[1]["name"], "level_3started");
    EXPECT_EQ(r[1]["parameter"], "level_3started");
    EXPECT_EQ(r[1]["value"], "started");
    EXPECT_EQ(r[1]["user_properties"], Json({{"level_3started", "started"}}));
    EXPECT_EQ(r[3]["user_properties"].size(), 2u);
    for (std::size_t i = 0; i < r.size(); ++i) {
        EXPECT_EQ(r[i]["seq"], i);
        EXPECT_EQ(r[i]["session"], "abc123");
        EXPECT_EQ(r[i]["app_version"], "1.2");
        EXPECT_GT(r[i]["time_unix_nano"].get<std::uint64_t>(), 1700000000000000000u);
    }
}

// One attribute of an OTLP log record by key.
Json Attribute(const Json& record, const std::string& key) {
    for (auto& a : record["attributes"])
        if (a["key"] == key) return a["value"];
    return Json();
}

TEST(OtlpLogs, ABatchIsOneRequestOfLogRecordsInQueueOrder) {
    AnalyticsQueue::Batch b;
    b.dropped = 4;
    b.lines = {Json{{"kind", "user_property"},
                    {"name", "level_3started"},
                    {"value", "started"},
                    {"session", "s1"},
                    {"seq", 0},
                    {"time_unix_nano", 1700000000123456789ull},
                    {"app_version", "0.1"}}
                   .dump(),
               Json{{"kind", "event"},
                    {"name", "level_3started"},
                    {"parameter", "level_3started"},
                    {"value", "started"},
                    {"user_properties", {{"level_3started", "started"}}},
                    {"session", "s1"},
                    {"seq", 1},
                    {"time_unix_nano", 1700000000223456789ull},
                    {"app_version", "0.1"}}
                   .dump()};
    Json body = Json::parse(EncodeOtlpLogs(b, {"clearlot", "0.1"}, 1800000000000000000ull));
    ASSERT_EQ(body["resourceLogs"].size(), 1u);
    const Json& res = body["resourceLogs"][0];
    EXPECT_EQ(Attribute(res["resource"], "service.name"), Json({{"stringValue", "clearlot"}}));
    EXPECT_EQ(Attribute(res["resource"], "service.version"), Json({{"stringValue", "0.1"}}));
    const Json& records = res["scopeLogs"][0]["logRecords"];
    ASSERT_EQ(records.size(), 3u);
    // The loss comes first, as a count.
    EXPECT_EQ(records[0]["eventName"], "clearlot.analytics.dropped");
    EXPECT_EQ(Attribute(records[0], "clearlot.dropped_records"), Json({{"intValue", "4"}}));
    // 64-bit integers travel as decimal strings in OTLP's JSON.
    EXPECT_EQ(records[1]["timeUnixNano"], "1700000000123456789");
    EXPECT_EQ(records[2]["timeUnixNano"], "1700000000223456789");
    EXPECT_EQ(records[2]["observedTimeUnixNano"], "1800000000000000000");
    EXPECT_EQ(records[2]["eventName"], "level_3started");
    EXPECT_EQ(records[2]["body"], Json({{"stringValue", "level_3started"}}));
    EXPECT_EQ(records[2]["severityNumber"], 9);
    EXPECT_EQ(Attribute(records[2], "session.id"), Json({{"stringValue", "s1"}}));
    EXPECT_EQ(Attribute(records[2], "clearlot.sequence"), Json({{"intValue", "1"}}));
    EXPECT_EQ(Attribute(records[2], "clearlot.parameter.name"), Json({{"stringValue", "level_3started"}}));
    EXPECT_EQ(Attribute(records[2], "clearlot.parameter.value"), Json({{"stringValue", "started"}}));
    Json props = Attribute(records[2], "clearlot.user_properties")["kvlistValue"]["values"];
    ASSERT_EQ(props.size(), 1u);
    EXPECT_EQ(props[0]["key"], "level_3started");
    EXPECT_EQ(Attribute(records[1], "clearlot.kind"), Json({{"stringValue", "user_property"}}));
    EXPECT_EQ(Attribute(records[1], "clearlot.property.name"), Json({{"stringValue", "level_3started"}}));
}

TEST(OtlpLogs, EndpointsMustBeWebAddressesAndPlainHttpStaysOnThisMachine) {
    struct Row {
        const char* endpoint;
        bool ok;
    };
    const Row rows[] = {
        {"https://collector.example.com", true},
        {"https://collector.example.com:4318/otlp/", true},
        {"HTTPS://Collector.Example.com", true},
        {"http://127.0.0.1:4318", true},
        {"http://localhost:4318", true},
        {"http://[::1]:4318", true},
        {"http://collector.example.com:4318", false},  // records would cross the network unencrypted
        {"http://10.0.0.5:4318", false},
        {"http://127.0.0.1.example.com", false},
        {"ftp://127.0.0.1", false},
        {"file:///tmp/x", false},
        {"collector.example.com", false},
        {"", false},
        {"https://", false},
        {"https:///v1", false},
        {"https://user:secret@collector.example.com", false},
        {"https://collector.example.com/?x=1", false},
        {"https://collector.example.com:99999", false},
        {"https://collector.example.com:", false},
        {"https://collector .example.com", false},
        {"https://collector.example.com\n", false},
    };
    for (const Row& r : rows) EXPECT_EQ(CheckAnalyticsEndpoint(r.endpoint).empty(), r.ok) << "\"" << r.endpoint << "\"";
    EXPECT_EQ(OtlpLogsUrl("https://c.example.com/otlp//"), "https://c.example.com/otlp/v1/logs");
    EXPECT_EQ(OtlpLogsUrl("http://127.0.0.1:4318"), "http://127.0.0.1:4318/v1/logs");
}

TEST(UploadBackoff, TwoSecondsDoublingToFiveMinutesAndBackAfterASuccess) {
    UploadBackoff b{AnalyticsUploadPolicy{}};
    std::vector<double> waits;
    for (int i = 0; i < 10; ++i) waits.push_back(b.Failed());
    EXPECT_EQ(waits, (std::vector<double>{2, 4, 8, 16, 32, 64, 128, 256, 300, 300}));
    b.Succeeded();
    EXPECT_EQ(b.Failed(), 2);
}

}  // namespace

namespace {

// --- a start that does not read the queue, and what it sets aside -----------------

// Every start parsed the whole queue (22 ms at 8,561 records). Open reads
// nothing now: a damaged line is found, and said, only when the records are
// needed, and the bound holds all the same.
TEST_F(AnalyticsQueueTest, OpenReadsNothingAndTheFileIsReadWhenItsRecordsAreNeeded) {
    fs::create_directories(fs::path(path_).parent_path());
    const std::string text = Record(0) + "\n" + "not a record\n" + Record(1) + "\n";
    { std::ofstream(path_, std::ios::binary) << text; }
    AnalyticsQueue q(path_);
    ASSERT_TRUE(q.Open(nullptr));
    EXPECT_EQ(q.TakeNote(), "") << "read at Open";
    EXPECT_TRUE(q.mayHoldRecords());
    ASSERT_EQ(q.size(), 2u);
    EXPECT_EQ(q.dropped(), 1u);
    // The damaged file is kept whole beside the queue, and said once.
    std::string note = q.TakeNote();
    EXPECT_NE(note.find("1 line that is no record"), std::string::npos) << note;
    EXPECT_NE(note.find("set aside as " + path_ + ".unreadable"), std::string::npos) << note;
    EXPECT_EQ(ReadFile(path_ + ".unreadable"), text);
    EXPECT_EQ(q.TakeNote(), "");
    AnalyticsQueue again(path_);
    ASSERT_TRUE(again.Open(nullptr));
    EXPECT_EQ(again.size(), 2u);
    EXPECT_EQ(again.TakeNote(), "") << "the rewritten file has nothing to set aside";
}

TEST_F(AnalyticsQueueTest, TheBoundHoldsForRecordsAppendedWithoutEverTakingABatch) {
    for (AnalyticsQueueLimits limits : {AnalyticsQueueLimits{50, 1 << 20}, AnalyticsQueueLimits{10000, 2000}}) {
        fs::remove_all(dir_);
        for (int run = 0; run < 4; ++run) {  // four starts, 60 records each
            AnalyticsQueue q(path_, limits);
            ASSERT_TRUE(q.Open(nullptr));
            for (int i = 0; i < 60; ++i) ASSERT_TRUE(q.Append(Record(run * 60 + i, 20)));
        }
        AnalyticsQueue q(path_, limits);
        ASSERT_TRUE(q.Open(nullptr));
        std::vector<std::string> lines = q.Lines();
        ASSERT_FALSE(lines.empty());
        EXPECT_LE(lines.size(), limits.maxRecords);
        EXPECT_LE(q.bytes(), limits.maxBytes);
        EXPECT_EQ(SeqOf(lines.back()), 239);
        EXPECT_EQ(SeqOf(lines.front()), 240 - static_cast<int>(lines.size()));  // the newest kept, in order
        EXPECT_EQ(q.dropped(), 240 - lines.size());
        // The file itself never holds more than a tenth over the bound.
        EXPECT_LE(fs::file_size(path_), limits.maxBytes + limits.maxBytes / 10 + 200);
    }
}

TEST_F(AnalyticsQueueTest, ALineCutShortByAKillNeverSwallowsTheNextRecord) {
    fs::create_directories(fs::path(path_).parent_path());
    { std::ofstream(path_, std::ios::binary) << Record(0) << "\n{\"kind\":\"ev"; }
    AnalyticsQueue q(path_);
    ASSERT_TRUE(q.Open(nullptr));
    ASSERT_TRUE(q.Append(Record(1)));
    AnalyticsQueue again(path_);
    ASSERT_TRUE(again.Open(nullptr));
    std::vector<std::string> lines = again.Lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(SeqOf(lines[1]), 1);
    EXPECT_EQ(again.dropped(), 1u);
}

// Delivery is at least once: a batch sent again after a kill must carry the
// same ids, so that a collector can drop the copies.
TEST_F(AnalyticsQueueTest, EveryRecordCarriesAStableIdThatEveryCopyOfItsBatchRepeats) {
    AnalyticsServiceSetup setup;
    setup.queuePath = path_;
    setup.sessionId = "5e55";
    {
        QueuedAnalytics service(setup);
        service.SetPlayerConsent(true);
        service.SetCollectionEnabled(true);
        service.LogEvent("level_1started", "level_1started", "started");
        service.LogEvent("level_1started", "level_1started", "started");
    }
    std::vector<std::string> ids;
    for (int launch = 0; launch < 2; ++launch) {  // the batch never acknowledged: sent again by the next launch
        setup.sessionId = "launch" + std::to_string(launch);
        QueuedAnalytics service(setup);
        service.SetPlayerConsent(true);
        service.SetCollectionEnabled(true);
        AnalyticsUpload u = service.NextUpload(100, 1 << 20);
        ASSERT_EQ(u.batch.lines.size(), 2u);
        Json body = Json::parse(u.body);
        std::vector<std::string> seen;
        for (auto& r : body["resourceLogs"][0]["scopeLogs"][0]["logRecords"])
            for (auto& a : r["attributes"])
                if (a["key"] == "log.record.uid") seen.push_back(a["value"]["stringValue"]);
        EXPECT_EQ(seen, (std::vector<std::string>{"5e55-0", "5e55-1"}));
        if (launch == 0) ids = seen;
        else EXPECT_EQ(seen, ids);
    }
}

TEST_F(AnalyticsQueueTest, UnreadableUserPropertiesAreSetAsideAndSaidOnce) {
    AnalyticsServiceSetup setup;
    setup.queuePath = path_;
    setup.propertiesPath = (dir_ / "data" / "analytics-properties.json").string();
    setup.log = &testing_log_;
    fs::create_directories(dir_ / "data");
    { std::ofstream(setup.propertiesPath) << "{\"a\": 1, garbage"; }
    {
        QueuedAnalytics service(setup);
        service.SetPlayerConsent(true);
        service.SetUserProperty("k", "v");
    }
    EXPECT_TRUE(testing_log_.Contains("set aside as " + setup.propertiesPath + ".unreadable"));
    EXPECT_EQ(ReadFile(setup.propertiesPath + ".unreadable"), "{\"a\": 1, garbage");
    testing_log_.lines.clear();
    QueuedAnalytics service(setup);
    service.SetPlayerConsent(true);
    service.SetUserProperty("k", "w");
    EXPECT_TRUE(testing_log_.lines.empty()) << testing_log_.lines[0].second;
}

}  // namespace
