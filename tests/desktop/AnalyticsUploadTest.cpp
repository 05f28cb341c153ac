// The window's analytics upload against a real HTTP server on 127.0.0.1:
// batches in order as OTLP JSON, failures and dropped connections retried
// without loss, each record delivered once, and the whole game sending its
// level start from the real binary.
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <thread>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "frontends/common/QueuedAnalytics.h"
#include "frontends/desktop/CurlUploader.h"
#include "platform/testing/Recording.h"
#include "support/LocalHttpServer.h"
#include "support/RunClearlot.h"

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;
using namespace clearlot;
using clearlot::desktop::CurlUploader;
using test_support::LocalHttpServer;

// The records of one OTLP request as (kind, sequence), in order; empty when the body is not OTLP logs JSON.
std::vector<std::pair<std::string, int>> Records(const std::string& body, std::uint64_t* dropped = nullptr) {
    std::vector<std::pair<std::string, int>> out;
    Json j = Json::parse(body, nullptr, false);
    if (j.is_discarded()) return out;
    for (auto& rl : j.at("resourceLogs"))
        for (auto& sl : rl.at("scopeLogs"))
            for (auto& r : sl.at("logRecords")) {
                std::string kind, seq;
                for (auto& a : r.at("attributes")) {
                    if (a["key"] == "clearlot.kind") kind = a["value"]["stringValue"];
                    if (a["key"] == "clearlot.sequence") seq = a["value"]["intValue"];
                    if (a["key"] == "clearlot.dropped_records" && dropped)
                        *dropped += std::stoull(a["value"]["intValue"].get<std::string>());
                }
                if (!kind.empty()) out.emplace_back(kind, std::stoi(seq));
            }
    return out;
}

class AnalyticsUploadTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("clearlot-upload-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        setup_.queuePath = (dir_ / "analytics-queue.jsonl").string();
        setup_.appVersion = "0.1";
        setup_.log = &log_;
        ASSERT_TRUE(server_.ok());
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Fast retries so a test takes seconds, not minutes; the schedule itself is tested on its own.
    static AnalyticsUploadPolicy Quick(std::size_t batch) {
        AnalyticsUploadPolicy p;
        p.batchRecords = batch;
        p.gatherSeconds = 0.05;
        p.timeoutSeconds = 1;
        p.firstRetrySeconds = 0.05;
        p.maxRetrySeconds = 0.2;
        return p;
    }
    static void Play(QueuedAnalytics& service, int levels) {
        for (int n = 1; n <= levels; ++n) {
            std::string name = "level_" + std::to_string(n) + "started";
            service.SetUserProperty(name, "started");
            service.LogEvent(name, name, "started");
        }
    }
    // Every record of the requests answered 2xx, in arrival order.
    static std::vector<std::pair<std::string, int>> Delivered(const std::vector<LocalHttpServer::Request>& reqs) {
        std::vector<std::pair<std::string, int>> out;
        for (auto& r : reqs)
            if (r.answeredWith / 100 == 2)
                for (auto& rec : Records(r.body)) out.push_back(rec);
        return out;
    }
    static std::vector<std::pair<std::string, int>> Expected(int levels) {
        std::vector<std::pair<std::string, int>> v;
        for (int i = 0; i < levels; ++i) {
            v.emplace_back("user_property", 2 * i);
            v.emplace_back("event", 2 * i + 1);
        }
        return v;
    }

    // The collector has answered before the uploader hears it: wait for the queue to learn of it.
    static bool QueueEmpties(QueuedAnalytics& service) {
        for (int i = 0; i < 1000 && service.queuedRecords() > 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return service.queuedRecords() == 0;
    }

    fs::path dir_;
    AnalyticsServiceSetup setup_;
    clearlot::testing::RecordingLog log_;
    LocalHttpServer server_;
};

TEST_F(AnalyticsUploadTest, BatchesArriveInOrderAsOtlpJsonAndLeaveTheQueue) {
    QueuedAnalytics service(setup_);
    service.SetPlayerConsent(true);
    Play(service, 7);  // 14 records, before the uploader even exists
    CurlUploader uploader(service, server_.url(), Quick(4));
    // Nothing goes before collection is switched on.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_TRUE(server_.requests().empty());
    service.SetCollectionEnabled(true);
    ASSERT_TRUE(server_.WaitFor([](const auto& reqs) { return Delivered(reqs).size() >= 14; }));
    auto reqs = server_.requests();
    ASSERT_EQ(reqs.size(), 4u) << "14 records in batches of 4";
    for (auto& r : reqs) {
        EXPECT_EQ(r.method, "POST");
        EXPECT_EQ(r.path, "/v1/logs");
        EXPECT_EQ(r.contentType, "application/json");
        EXPECT_LE(Records(r.body).size(), 4u);
    }
    EXPECT_EQ(Delivered(reqs), Expected(7));
    EXPECT_TRUE(QueueEmpties(service));
    // Later records follow on their own.
    service.LogEvent("level_1started", "level_1started", "started");
    ASSERT_TRUE(server_.WaitFor([](const auto& reqs) { return Delivered(reqs).size() >= 15; }));
    auto all = Delivered(server_.requests());
    EXPECT_EQ(all.back(), (std::pair<std::string, int>{"event", 14}));
    EXPECT_EQ(uploader.stats().failed, 0);
}

TEST_F(AnalyticsUploadTest, FailuresAndDroppedConnectionsAreRetriedWithoutLossOrRepeats) {
    struct Row {
        const char* name;
        std::vector<LocalHttpServer::Step> script;
        int failures;
    };
    using S = LocalHttpServer::Step;
    using R = LocalHttpServer::Reply;
    const Row rows[] = {
        {"a 500", {S{R::Status, 500}}, 1},
        {"a dropped connection", {S{R::Drop, 0}}, 1},
        {"no answer in time", {S{R::Silence, 0}}, 1},
        {"a 404, a 503 and a redirect", {S{R::Status, 404}, S{R::Status, 503}, S{R::Status, 307}}, 3},
        {"failures between successes", {S{R::Status, 200}, S{R::Status, 500}, S{R::Drop, 0}, S{R::Status, 200}}, 2},
    };
    for (const Row& r : rows) {
        fs::remove_all(dir_);
        LocalHttpServer server;
        ASSERT_TRUE(server.ok());
        server.Script(r.script);
        QueuedAnalytics service(setup_);
        service.SetPlayerConsent(true);
        service.SetCollectionEnabled(true);
        Play(service, 5);
        CurlUploader uploader(service, server.url(), Quick(3));
        ASSERT_TRUE(server.WaitFor([](const auto& reqs) { return Delivered(reqs).size() >= 10; })) << r.name;
        // Each record arrived exactly once in an accepted batch, in order.
        EXPECT_EQ(Delivered(server.requests()), Expected(5)) << r.name;
        EXPECT_EQ(uploader.stats().failed, r.failures) << r.name;
        EXPECT_TRUE(QueueEmpties(service)) << r.name;
        // A failed batch was sent again as it was: nothing in it got lost.
        auto reqs = server.requests();
        for (std::size_t i = 0; i + 1 < reqs.size(); ++i) {
            if (reqs[i].answeredWith / 100 != 2) {
                EXPECT_EQ(Records(reqs[i].body), Records(reqs[i + 1].body)) << r.name << " request " << i;
            }
        }
    }
}

TEST_F(AnalyticsUploadTest, WhatIsNotDeliveredWaitsInTheQueueForTheNextLaunch) {
    server_.Script(std::vector<LocalHttpServer::Step>(1000, {LocalHttpServer::Reply::Status, 500}));
    {
        QueuedAnalytics service(setup_);
        service.SetPlayerConsent(true);
        service.SetCollectionEnabled(true);
        Play(service, 3);
        CurlUploader uploader(service, server_.url(), Quick(10), &log_);
        ASSERT_TRUE(server_.WaitFor([](const auto& reqs) { return reqs.size() >= 2; }));
    }
    // Read once the uploader has stopped writing to it: one line for the whole streak.
    int lines = 0;
    for (auto& [level, line] : log_.lines)
        if (line.find("failed (HTTP 500)") != std::string::npos) ++lines;
    EXPECT_EQ(lines, 1);
    // The next launch: a collector that answers, and the same records reach it once.
    server_.Script({});
    QueuedAnalytics service(setup_);
    service.SetPlayerConsent(true);
    service.SetCollectionEnabled(true);
    CurlUploader uploader(service, server_.url(), Quick(10));
    ASSERT_TRUE(server_.WaitFor([](const auto& reqs) { return Delivered(reqs).size() >= 6; }));
    EXPECT_EQ(Delivered(server_.requests()), Expected(3));
}

TEST_F(AnalyticsUploadTest, TheGameInAWindowSendsItsLevelStartToTheCollector) {
    fs::create_directories(dir_);
    std::vector<std::string> args{
        "--assets", CLEARLOT_ASSET_DIR, "--prefs",    (dir_ / "prefs.json").string(), "--until", "6", "--size",
        "360x640",  "--analytics-url",  server_.url()};
    auto run = [&](const std::vector<std::string>& a, const std::vector<std::string>& env) {
        std::vector<std::string> set{"SDL_AUDIODRIVER=dummy", "SDL_VIDEODRIVER=offscreen", "HOME=" + dir_.string(),
                                     "ASAN_OPTIONS=detect_leaks=0"};
        set.insert(set.end(), env.begin(), env.end());
        return test_support::RunClearlot(
            a,
            {"DISPLAY=", "WAYLAND_DISPLAY=", "SDL_VIDEODRIVER=", "SDL_AUDIODRIVER=", "HOME=", "XDG_DATA_HOME=",
             "ASAN_OPTIONS=", "CLEARLOT_ASSETS=", "CLEARLOT_ANALYTICS_URL="},
            set, dir_ / "runs");
    };
    test_support::RunResult r = run(args, {});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    auto reqs = server_.requests();
    std::set<std::string> names;
    for (auto& q : reqs) {
        Json j = Json::parse(q.body, nullptr, false);
        ASSERT_FALSE(j.is_discarded()) << q.body;
        for (auto& rec : j["resourceLogs"][0]["scopeLogs"][0]["logRecords"]) names.insert(rec["eventName"]);
    }
    EXPECT_TRUE(names.count("level_1started")) << r.err;
    // Once delivered, nothing of it is left in the queue beside the preferences.
    std::ifstream queue(dir_ / "analytics-queue.jsonl");
    std::string line, records;
    while (std::getline(queue, line))
        if (line.find("\"kind\"") != std::string::npos) records += line;
    EXPECT_EQ(records, "");

    // Headless runs never upload, whatever the environment says; a bad address is refused at the start.
    std::size_t before = server_.requests().size();
    r = run({"--headless", "--assets", CLEARLOT_ASSET_DIR, "--prefs", (dir_ / "prefs2.json").string(), "--until", "4"},
            {"CLEARLOT_ANALYTICS_URL=" + server_.url()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(server_.requests().size(), before);
    r = run({"--assets", CLEARLOT_ASSET_DIR, "--prefs", (dir_ / "prefs3.json").string(), "--until", "1"},
            {"CLEARLOT_ANALYTICS_URL=http://collector.example.com"});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find("CLEARLOT_ANALYTICS_URL http://collector.example.com: plain http only"), std::string::npos)
        << r.err;
}

}  // namespace
