#pragma once
// Sends the analytics queue to an OpenTelemetry collector (OTLP/HTTP, JSON)
// from a worker thread of the window front end, so that no frame ever waits
// for the network. The game and engine never see this thread: it only takes
// batches from the shared service and tells it which arrived.
//
// A 2xx answer removes the batch from the queue; any other answer, a dropped
// connection or no answer within the timeout keeps it, and the next try waits
// 2 s, doubling up to 5 min. Only http and https are spoken, redirects are not
// followed, and TLS peers and host names are verified.
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

#include "frontends/common/QueuedAnalytics.h"
#include "platform/Backends.h"

namespace clearlot::desktop {

class CurlUploader {
public:
    // `endpoint` is a base address that passed CheckAnalyticsEndpoint.
    CurlUploader(QueuedAnalytics& service, std::string endpoint, AnalyticsUploadPolicy policy = {},
                 ILogSink* log = nullptr);
    // Stops the thread; an upload on its way is abandoned (its batch stays queued).
    ~CurlUploader();
    CurlUploader(const CurlUploader&) = delete;
    CurlUploader& operator=(const CurlUploader&) = delete;

    struct Stats {
        int attempts = 0;
        int delivered = 0;
        int failed = 0;
    };
    Stats stats();

private:
    void Run();
    // True on a 2xx answer; otherwise `why` says what happened.
    bool Post(const std::string& body, std::uint64_t generation, std::string* why);
    void Note(LogLevel level, const std::string& line);
    bool WaitFor(double seconds);  // false when stopping

    QueuedAnalytics& service_;
    std::string url_;
    AnalyticsUploadPolicy policy_;
    ILogSink* log_;
    std::mutex mutex_;
    std::condition_variable cv_;
    bool stop_ = false;
    bool woken_ = true;  // a queue left by an earlier run is sent at once
    Stats stats_;
    std::thread thread_;
};

}  // namespace clearlot::desktop
