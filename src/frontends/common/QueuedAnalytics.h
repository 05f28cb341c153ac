#pragma once
// The analytics service every front end shares: each event and each change
// of a user property becomes one record (JSON: kind, name, parameter, value,
// user properties, session id, sequence number, time, app version) appended
// to a durable queue in the user's data folder. An uploader of the front end
// takes batches from here and sends them on (OTLP/HTTP JSON); without one,
// nothing ever leaves the machine.
//
// Two switches. The player's (SetPlayerConsent, from the "AnalyticsEnabled"
// preference) is above everything: off, nothing is recorded or sent, and the
// queue and the stored user properties are deleted. Collection
// (SetCollectionEnabled, switched on by the game once its start-up check has
// answered) only holds back sending: records that arrive before it are kept.
// Until the player's switch is known nothing is sent either.
//
// The game calls in on its main thread; an uploader may call NextUpload and
// Delivered from a thread of its own. One lock guards everything; the file
// work under it is one short append per record, or one rewrite of the queue
// after a delivery.
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "frontends/common/AnalyticsQueue.h"
#include "platform/Analytics.h"
#include "platform/Backends.h"

namespace clearlot {

struct AnalyticsServiceSetup {
    std::string queuePath;       // empty: there is no data folder
    std::string propertiesPath;  // the user properties between launches; empty: kept in memory only
    std::string appVersion;
    AnalyticsQueueLimits limits;
    std::function<std::uint64_t()> nowUnixNano;  // default: the system clock
    std::string sessionId;                       // default: 128 random bits in hex
    ILogSink* log = nullptr;                     // warnings about the queue; may be called from any thread
};

// One batch on its way.
struct AnalyticsUpload {
    AnalyticsQueue::Batch batch;
    std::string body;              // the OTLP/HTTP JSON request
    std::uint64_t generation = 0;  // the queue as it was; a deletion in between voids the delivery
    bool empty() const { return batch.empty(); }
};

// How an uploader sends: batches of at most `batchRecords` records and about
// `batchBytes`, gathered for `gatherSeconds` after the first new record; an
// answer within `timeoutSeconds` or the attempt failed; after a failure the
// next try waits `firstRetrySeconds`, doubling up to `maxRetrySeconds`.
struct AnalyticsUploadPolicy {
    std::size_t batchRecords = 100;
    std::size_t batchBytes = 512 * 1024;
    double gatherSeconds = 1;
    double timeoutSeconds = 10;
    double firstRetrySeconds = 2;
    double maxRetrySeconds = 300;
};

class UploadBackoff {
public:
    explicit UploadBackoff(const AnalyticsUploadPolicy& policy) : policy_(policy) {}
    // The wait before the next try after one more failure.
    double Failed() {
        double wait = next_ > 0 ? next_ : policy_.firstRetrySeconds;
        next_ = wait * 2 > policy_.maxRetrySeconds ? policy_.maxRetrySeconds : wait * 2;
        ++failures_;
        return wait > policy_.maxRetrySeconds ? policy_.maxRetrySeconds : wait;
    }
    void Succeeded() {
        next_ = 0;
        failures_ = 0;
    }
    int failures() const { return failures_; }

private:
    AnalyticsUploadPolicy policy_;
    double next_ = 0;
    int failures_ = 0;
};

class QueuedAnalytics final : public IAnalytics {
public:
    explicit QueuedAnalytics(AnalyticsServiceSetup setup);

    void CheckDependencies(std::function<void(AnalyticsDependencyStatus)> done) override;
    void SetCollectionEnabled(bool enabled) override;
    void SetUserProperty(const std::string& name, const std::string& value) override;
    void LogEvent(const std::string& name, const std::string& parameter, const std::string& value) override;
    void SetPlayerConsent(bool granted) override;

    // The next batch to send; empty when nothing may be sent now.
    AnalyticsUpload NextUpload(std::size_t maxRecords, std::size_t maxBytes);
    // The batch arrived (a 2xx answer): its records leave the queue.
    void Delivered(const AnalyticsUpload& upload);
    // Called, outside the lock, whenever something may have become sendable.
    void SetWake(std::function<void()> wake);
    // Changes whenever the queue is deleted, so an upload on its way can stop.
    std::uint64_t generation() const { return generation_.load(); }

    const std::string& sessionId() const { return setup_.sessionId; }
    std::size_t queuedRecords();
    std::uint64_t droppedRecords();

private:
    bool EnsureOpen();  // with the lock held
    void Record(std::string kind, const std::string& name, const std::string* parameter, const std::string& value);
    void SaveProperties();
    void Warn(const std::string& line);
    void WarnQueueNote();   // what the queue set aside, said once
    void LoadProperties();  // with the lock held
    bool SendableLocked() const;
    void Wake();

    AnalyticsServiceSetup setup_;
    std::mutex mutex_;
    AnalyticsQueue queue_;
    bool openTried_ = false;
    std::optional<bool> consent_;
    bool collection_ = false;
    std::map<std::string, std::string> properties_;
    std::uint64_t sequence_ = 0;
    std::atomic<std::uint64_t> generation_{1};
    std::function<void()> wake_;
    bool writeWarned_ = false;
};

}  // namespace clearlot
